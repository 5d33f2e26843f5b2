// The entry's arguments as the host and the host's command line may pass
// them: left- and right-hand counts, inputs of every array kind (flag input,
// host structure reference, stand-alone dialog parameters), flag calls with
// any flag and call argument on a host block.
//
// Input (text; see corpus/entry for examples):
//   line 1   NLHS NRHS [CALLARG [MASKTYPE [SYSTYPE [OPTIONS]]]]
//            OPTIONS letters: r size the host block first, f flag calls 101
//            and 119 on it afterwards
//   then one line per input, in order (a missing line: an empty double):
//     d V...        a column of doubles ("nan", "inf" allowed); "d" alone is 0x0
//     r ROWS COLS   a zero-filled double matrix
//     s TEXT        a character array
//     l 0|1         a logical scalar
//     z RE IM       a complex scalar
//     m F=V|F=V...  a one-element structure of text fields
//     e             a structure without elements
//     h [NAME]      a reference to the host block, whose structure carries NAME
//     H V [ROWS]    a reference whose third element is V, with ROWS rows
#include "block_function.h"
#include "dravent/host.h"
#include "fuzz_support.h"
#include "quillon/host.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

using zelmar_fuzz::Check;

constexpr double kHostHandle = 1.5;

double Real(std::string_view word)
{
    const std::string text(word);
    if (text == "nan") return std::nan("");
    if (text == "inf") return HUGE_VAL;
    if (text == "-inf") return -HUGE_VAL;
    return std::strtod(text.c_str(), nullptr);
}

struct Arrays {
    std::vector<dqvArray*> owned;
    ~Arrays()
    {
        for (dqvArray* a : owned) dqvDestroyArray(a);
    }
    dqvArray* Keep(dqvArray* a)
    {
        owned.push_back(a);
        return a;
    }
};

dqvArray* Column(const std::vector<double>& values)
{
    dqvArray* a = dqvCreateDoubleMatrix(values.size(), values.empty() ? 0 : 1, dqvREAL);
    if (!values.empty()) std::copy(values.begin(), values.end(), static_cast<double*>(a->get_pdata()));
    return a;
}

// The array a spec line stands for; the host block supplies references.
dqvArray* MakeArray(std::string_view line, const dravent::HostBlock* host)
{
    const auto words = zelmar_fuzz::Words(line);
    const std::string_view kind = words.empty() ? std::string_view("d") : words[0];
    const std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
    if (kind == "r") {
        const auto rows = zelmar_fuzz::Number(words.size() > 1 ? words[1] : "", 0, 0, 8);
        const auto cols = zelmar_fuzz::Number(words.size() > 2 ? words[2] : "", 0, 0, 8);
        return dqvCreateDoubleMatrix(static_cast<std::size_t>(rows), static_cast<std::size_t>(cols), dqvREAL);
    }
    if (kind == "s") return quillon::CreateString(zelmar_fuzz::Unescape(rest));
    if (kind == "l") return quillon::CreateLogicalScalar(words.size() > 1 && words[1] != "0");
    if (kind == "z")
        return quillon::CreateComplexScalar(words.size() > 1 ? Real(words[1]) : 0.0, words.size() > 2 ? Real(words[2]) : 0.0);
    if (kind == "e") return quillon::CreateEmptyStruct();
    if (kind == "m") {
        std::vector<std::pair<std::string, std::string>> fields;
        std::vector<std::string> names;
        for (std::string_view field : zelmar_fuzz::Split(rest, '|')) {
            const std::size_t eq = field.find('=');
            std::string name(field.substr(0, eq));
            if (name.empty()) continue;
            names.push_back(name);
            fields.emplace_back(std::move(name), eq == std::string_view::npos ? "" : zelmar_fuzz::Unescape(field.substr(eq + 1)));
        }
        dqvArray* s = quillon::CreateStruct(names);
        for (const auto& [name, value] : fields) quillon::SetField(s, name, quillon::CreateString(value));
        return s;
    }
    if (kind == "h" && host) return quillon::CopyArray(host->StructureReference());
    if (kind == "H" && host) {
        // The host's reference with another third element or row count.
        const auto rows = zelmar_fuzz::Number(words.size() > 2 ? words[2] : "", 3, 0, 6);
        dqvArray* a = dqvCreateDoubleMatrix(static_cast<std::size_t>(rows), rows > 0 ? 1 : 0, dqvREAL);
        auto* d = static_cast<double*>(a->get_pdata());
        const auto* real = static_cast<const double*>(host->StructureReference()->get_pdata());
        for (long long i = 0; i < rows; ++i) d[i] = i < 3 ? real[i] : 0.0;
        const double third = words.size() > 1 ? Real(words[1]) : 0.0;
        if (rows >= 3) d[2] = third;
        return a;
    }
    std::vector<double> values;
    for (std::size_t i = 1; i < words.size() && values.size() < 64; ++i) values.push_back(Real(words[i]));
    return Column(values);
}

quillon::ExecSystem ExecSystemOf(std::string_view word)
{
    return {"", "fr_sys", std::string(word)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool bound = (BindBlockRegistry(), true);
    (void)bound;
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
    DeleteAllBlockObjects();

    zelmar_fuzz::Input in(data, size);
    const auto head = zelmar_fuzz::Words(in.Line());
    const int nlhs = static_cast<int>(zelmar_fuzz::Number(head.size() > 0 ? head[0] : "", 1, -3, 3));
    const int nrhs = static_cast<int>(zelmar_fuzz::Number(head.size() > 1 ? head[1] : "", 4, 0, 9));
    const int callArgument = static_cast<int>(zelmar_fuzz::Number(head.size() > 2 ? head[2] : "", 0, -1000000, 1000000));
    const std::string maskType = head.size() > 3 ? zelmar_fuzz::Unescape(head[3]) : "ZELMARConfig";
    const quillon::ExecSystem exec = ExecSystemOf(head.size() > 4 ? head[4] : "kel");
    const std::string options = head.size() > 5 ? std::string(head[5]) : std::string();

    // The command line's block (handle 0) and the host block answer alike.
    quillon::SetBlock(0.0, {maskType, "cli", exec});
    quillon::SetBlock(kHostHandle, {maskType, "host", exec});

    std::vector<std::string> lines;
    while (!in.Empty() && lines.size() < 9) lines.emplace_back(in.Line());

    // The host block carries the structure name of an "h NAME" input and the
    // inputs from the fifth on as its dialog parameters.
    std::string structureName = dravent::kPluginName;
    dravent::HostBlockOptions hostOptions;
    hostOptions.handle = kHostHandle;
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < nrhs; ++i) {
        const auto words = zelmar_fuzz::Words(lines[i]);
        if (words.size() > 1 && words[0] == "h") structureName = zelmar_fuzz::Unescape(words[1]);
        if (i >= 4) hostOptions.dialogParams.push_back(MakeArray(lines[i], nullptr));
    }
    hostOptions.structureName = structureName;
    dravent::HostBlock host(std::move(hostOptions));

    if (options.find('r') != std::string::npos) {
        const auto sized = dravent::RegisterSizes(hvxFunction, host);
        if (sized.hostError) Check(sized.hostError->size() <= 255, "argument text past 255 characters");
    }

    Arrays arrays;
    std::vector<const dqvArray*> prhs;
    for (int i = 0; i < nrhs; ++i) {
        const std::string_view line = static_cast<std::size_t>(i) < lines.size() ? lines[i] : std::string_view("d");
        dqvArray* a = arrays.Keep(MakeArray(line, &host));
        // Only the host forms a structure reference: any other second input
        // that would pass for one names no structure and is made to fail.
        const bool reference = zelmar_fuzz::Words(line).size() > 0 && zelmar_fuzz::Words(line)[0] == "h";
        if (i == 1 && !reference && dqvGetClassID(a) == dqvDOUBLE_CLASS && a->get_dimensions()[0] == 3 &&
            a->get_pdata() && static_cast<double*>(a->get_pdata())[2] == 8480229.0)
            static_cast<double*>(a->get_pdata())[2] = 8480229.5;
        prhs.push_back(a);
    }

    host.ClearErrorStatus();
    host.S()->sizes[dravent::kSizeCallArgument] = callArgument;
    dqvArray* plhs[2] = {nullptr, nlhs < 0 ? reinterpret_cast<dqvArray*>(host.S()) : nullptr};
    const auto error = quillon::CallEntry(hvxFunction, nlhs, plhs, nrhs, prhs.data());
    if (error) Check(error->size() <= 255, "argument text past 255 characters", *error);
    if (nlhs >= 0 && plhs[0]) {
        const dqvArray* sizes = plhs[0];
        Check(sizes->get_dimensions()[0] == 40 && dqvGetN(sizes) == 1, "sizes vector is not 40 by 1");
        const auto* d = static_cast<const double*>(sizes->get_pdata());
        Check(d[19] == 8480229.0, "sizes entry 19 is not the version");
        Check((static_cast<std::uint32_t>(d[23]) & 0x2000u) != 0, "sizes entry 23 lacks bit 0x2000");
        for (int i : {15, 16, 17, 18, 23}) Check(d[i] >= 0.0 && d[i] <= 4294967295.0, "unsigned size entry");
        dqvDestroyArray(plhs[0]);
    }
    if (const auto status = host.ErrorStatus()) Check(status->size() <= 1023, "block message past 1023 characters");

    if (options.find('f') != std::string::npos && structureName == dravent::kPluginName) {
        for (int flag : {101, 119, 117, 104, 107}) {
            const auto flagError = dravent::CallFlag(hvxFunction, host, flag);
            Check(!flagError, "a flag call raised a host error");
            if (const auto status = host.ErrorStatus())
                Check(status->size() <= 1023, "block message past 1023 characters");
        }
    }

    DeleteAllBlockObjects();
    quillon::ClearBlocks();
    quillon::ClearWorkspaces();
    return 0;
}
