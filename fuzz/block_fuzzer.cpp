// Whole blocks through the stand-in host, in process: the driver sizes the
// block, sets its sample times, generates its code and runs it, with mask
// texts, dialog-parameter counts, sample times and system types taken from
// the input. Every mask type of the factory table is reachable, so each
// block class is fuzzed as soon as it is in the table.
//
// Input (text; see corpus/block for examples):
//   line 1   MASKTYPE [PARAMCOUNT [SAMPLETIME [SYSTYPE [OPTIONS]]]]
//            MASKTYPE "-": get_param fails; "#N": entry N of the factory table
//            SYSTYPE "fail": the script fails; "err:TEXT": the script's error text
//            OPTIONS letters: s sizes only, r records refused, c no count
//            registration, n mask without data, t a second block of the same
//            mask, x explicit steps (sizing and code generation twice),
//            d the first block is deleted before the second is sized,
//            p the host refuses more than 3 ports (else more than 4096)
//   then     Field=Value   a text field ("\n", "\t", "\xHH" escapes)
//            Field#        a field that holds a number, not text
//            Field!        a field without a value
//            Value         a value kept for the next field the block asks for
//                          and does not find; the block runs again with it
#include "block_function.h"
#include "dravent/driver.h"
#include "fuzz_support.h"

#include <deque>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using zelmar_fuzz::Check;

constexpr int kMaxRounds = 64;
constexpr std::size_t kMessageLimit = 1023;
constexpr std::size_t kRecordLimit = 8191;

struct BlockInput {
    json maskType;       // text, or null
    int paramCount = 2;
    json sampleTime = -1.0;
    json execSystem;
    std::string options;
    json mask = json::object();
    std::deque<std::string> spare;  // values for fields the block asks for
};

bool Has(const std::string& options, char letter)
{
    return options.find(letter) != std::string::npos;
}

json SampleTime(std::string_view word)
{
    const std::string text(word);
    if (text == "nan" || text == "NaN") return "NaN";
    if (text == "inf" || text == "Inf") return "Inf";
    if (text == "-inf" || text == "-Inf") return "-Inf";
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value)) return -1.0;
    return value;
}

json MaskType(std::string_view word)
{
    if (word == "-") return nullptr;
    if (word.size() > 1 && word[0] == '#') {
        std::size_t count = 0;
        const MaskTypeEntry* table = MaskTypeTable(count);
        const auto index = zelmar_fuzz::Number(word.substr(1), 0, 0, 1 << 20);
        return table[static_cast<std::size_t>(index) % count].name;
    }
    return zelmar_fuzz::Unescape(word);
}

json ExecSystem(std::string_view word)
{
    if (word == "fail") return "fail";
    if (word.substr(0, 4) == "err:")
        return {{"error", zelmar_fuzz::Unescape(word.substr(4))}, {"execSys", "fr_kel"}, {"sysType", "kel"}};
    return {{"error", ""}, {"execSys", "fr_sys"}, {"sysType", zelmar_fuzz::Unescape(word)}};
}

BlockInput Parse(zelmar_fuzz::Input& in)
{
    BlockInput b;
    const auto words = zelmar_fuzz::Words(in.Line());
    b.maskType = words.size() > 0 ? MaskType(words[0]) : json("ZELMARConfig");
    b.paramCount = static_cast<int>(words.size() > 1 ? zelmar_fuzz::Number(words[1], 2, 0, 6) : 2);
    b.sampleTime = words.size() > 2 ? SampleTime(words[2]) : json(-1.0);
    b.execSystem = ExecSystem(words.size() > 3 ? words[3] : "kel");
    b.options = words.size() > 4 ? std::string(words[4]) : std::string();
    while (!in.Empty()) {
        const std::string_view line = in.Line();
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            b.mask[std::string(line.substr(0, eq))] = zelmar_fuzz::Unescape(line.substr(eq + 1));
        } else if (line.size() > 1 && line.back() == '#') {
            b.mask[std::string(line.substr(0, line.size() - 1))] = 7.0;
        } else if (line.size() > 1 && line.back() == '!') {
            b.mask[std::string(line.substr(0, line.size() - 1))] = nullptr;
        } else {
            b.spare.push_back(zelmar_fuzz::Unescape(line));
        }
    }
    return b;
}

json Model(const BlockInput& b)
{
    json block = {{"maskType", b.maskType},
                  {"mask", Has(b.options, 'n') ? json(nullptr) : b.mask},
                  {"sampleTime", b.sampleTime},
                  {"dialogParamCount", b.paramCount},
                  {"acceptRecords", !Has(b.options, 'r')}};
    json first = block;
    first["name"] = "B";
    json blocks = json::array({first});
    const bool two = Has(b.options, 't') || Has(b.options, 'd');
    if (two) {
        json second = block;
        second["name"] = "C";
        blocks.push_back(second);
    }
    json model = {{"sizesOnly", Has(b.options, 's')},
                  {"registerCount", !Has(b.options, 'c')},
                  {"execSystem", b.execSystem},
                  {"blocks", blocks}};
    // The host's limit: 3 with the option, else low enough that a block of
    // thousands of ports, sized once per round, stays quick to report.
    model["maxPortCount"] = Has(b.options, 'p') ? 3 : 4096;
    if (Has(b.options, 'x') || Has(b.options, 'd')) {
        json steps = json::array();
        auto step = [&](const char* op, const char* name) { steps.push_back({{"op", op}, {"block", name}}); };
        step("size", "B");
        step("sampleTimes", "B");
        step("vgn", "B");
        if (Has(b.options, 'd')) step("delete", "B");
        if (two) {
            step("size", "C");
            step("vgn", "C");
        }
        step("size", "B");
        step("vgn", "B");
        step("start", "B");
        step("outputs", "B");
        model["steps"] = steps;
    }
    return model;
}

// The field named by a not-found message of the first block, if that is its error.
std::string MissingField(const dravent::RunResult& result)
{
    static const std::string kStart = "Unable to find variable or field \"";
    static const std::string kEnd = "\" in the k-function parameters";
    const auto& error = result.report["blocks"][0]["error"];
    if (!error.is_string()) return {};
    const std::string text = error.get<std::string>();
    if (text.size() <= kStart.size() + kEnd.size() || text.compare(0, kStart.size(), kStart) != 0 ||
        text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return {};
    return text.substr(kStart.size(), text.size() - kStart.size() - kEnd.size());
}

// What must hold for every block after any run.
void CheckReport(const dravent::RunResult& result)
{
    Check(result.exitCode == 0 || result.exitCode == 1, "the driver refused the model", result.error);
    for (const auto& block : result.report["blocks"]) {
        if (block["error"].is_string())
            Check(block["error"].get<std::string>().size() <= kMessageLimit, "block message past 1023 characters");
        for (const auto& record : block["records"])
            if (record.contains("text"))
                Check(record["text"].get<std::string>().size() <= kRecordLimit, "record past 8191 characters");
        if (block["sizes"].is_array()) {
            const auto& sizes = block["sizes"];
            Check(sizes[2].get<double>() == static_cast<double>(block["outputs"].size()), "output port count");
            Check(sizes[3].get<double>() == static_cast<double>(block["inputs"].size()), "input port count");
            for (int i : {8, 9, 10}) Check(sizes[i].get<double>() >= 0, "negative work-vector length");
        }
        for (const char* side : {"inputs", "outputs"}) {
            for (const auto& port : block[side]) {
                Check(port["width"].get<int>() >= -1, "negative port width (a wrapped count)");
                const int type = port["dataType"].get<int>();
                Check(type >= -1 && type <= 8, "port data type outside the host's identifiers");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool bound = (BindBlockRegistry(), true);
    (void)bound;

    zelmar_fuzz::Input in(data, size);
    BlockInput input = Parse(in);
    dravent::DriverOptions options;
    options.entry = &hvxFunction;

    for (int round = 0; round < kMaxRounds; ++round) {
        DeleteAllBlockObjects();
        const dravent::RunResult result = dravent::RunModel(Model(input), options);
        CheckReport(result);
        // A field the block asked for and did not find gets the next spare value.
        const std::string missing = MissingField(result);
        if (missing.empty() || input.spare.empty() || Has(input.options, 'n') || input.mask.contains(missing)) break;
        input.mask[missing] = input.spare.front();
        input.spare.pop_front();
    }
    DeleteAllBlockObjects();
    return 0;
}
