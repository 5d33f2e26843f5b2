// The entry: argument checks, the host structure reference, the sizes
// vector, the stand-alone structure and the flag table.
#include "plugin_fixture.h"

#include "dravent/block_structure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <sys/mman.h>
#endif

namespace zelmar_test {
namespace {

const std::string kDescription = "HVX level2 K-function \"zelmar_blocks\"";
const std::string kFlagText = "The 4th right hand argument, FLAG, passed to " + kDescription + " must be an integer";

// Owns the arrays of one entry call.
struct Inputs {
    std::vector<dqvArray*> arrays;
    ~Inputs()
    {
        for (dqvArray* a : arrays) dqvDestroyArray(a);
    }
    std::vector<const dqvArray*> View() const { return {arrays.begin(), arrays.end()}; }
};

dqvArray* Column(std::vector<double> values)
{
    dqvArray* a = dqvCreateDoubleMatrix(values.size(), 1, dqvREAL);
    std::copy(values.begin(), values.end(), static_cast<double*>(a->get_pdata()));
    return a;
}

using ArrayMaker = std::function<dqvArray*()>;

using OwnedArray = std::unique_ptr<dqvArray, decltype(&dqvDestroyArray)>;

// What a size registration gives back: the host's error text, if any, and
// the sizes vector, if one came back.
struct Registration {
    std::optional<std::string> error;
    OwnedArray sizes;
};

// A size registration through the entry with four inputs: `second` (taken
// over) as the second, the flag 0 as the fourth, empty doubles for the rest.
Registration RegisterWithSecondInput(dqvArray* second)
{
    Inputs in;
    in.arrays = {dqvCreateDoubleMatrix(0, 0, dqvREAL), second, dqvCreateDoubleMatrix(0, 0, dqvREAL),
                 dqvCreateDoubleScalar(0)};
    auto view = in.View();
    dqvArray* out[1] = {nullptr};
    auto error = quillon::CallEntry(hvxFunction, 1, out, 4, view.data());
    return {std::move(error), OwnedArray(out[0], dqvDestroyArray)};
}

class EntryTest : public PluginTest {
protected:
    // Calls the entry with `nrhs` inputs: [1] an empty double, [3] `flag`,
    // the rest empty doubles. Returns hvxErrMsgTxt's text, if any; notes in
    // sizesReturned_ whether a sizes vector came back.
    std::optional<std::string> Call(int nlhs, int nrhs, const ArrayMaker& flag)
    {
        Inputs in;
        for (int i = 0; i < nrhs; ++i)
            in.arrays.push_back(i == 3 ? flag() : dqvCreateDoubleMatrix(0, 0, dqvREAL));
        auto view = in.View();
        dqvArray* out[2] = {nullptr, nullptr};
        auto error = quillon::CallEntry(hvxFunction, nlhs, out, nrhs, view.data());
        sizesReturned_ = out[0] != nullptr;
        if (out[0]) dqvDestroyArray(out[0]);
        return error;
    }

    bool sizesReturned_ = false;
};

TEST_F(EntryTest, ArgumentErrorsCarryTheirExactText)
{
    struct Case {
        const char* what;
        int nlhs;
        int nrhs;
        ArrayMaker flag;
        std::optional<std::string> error;
    };
    const auto scalar = [](double v) { return [v] { return dqvCreateDoubleScalar(v); }; };
    const Case cases[] = {
        {"three inputs, also too many outputs", 2, 3, scalar(0),
         kDescription + " must be called with at least 4 right hand arguments"},
        {"two outputs", 2, 4, scalar(0), kDescription + " called with too many left hand arguments"},
        {"flag 2.5", 1, 4, scalar(2.5), kFlagText},
        {"flag NaN", 1, 4, scalar(std::nan("")), kFlagText},
        {"flag 3e9", 1, 4, scalar(3e9), kFlagText},
        {"flag -3e9", 1, 4, scalar(-3e9), kFlagText},
        // The ends of the signed 32-bit range are integers, one past them not.
        {"flag 2^31", 1, 4, scalar(2147483648.0), kFlagText},
        {"flag -2^31 - 1", 1, 4, scalar(-2147483649.0), kFlagText},
        {"flag 2^31 - 1", 1, 4, scalar(2147483647.0), "Invalid flag passed to " + kDescription},
        {"flag -2^31", 1, 4, scalar(-2147483648.0), "Invalid flag passed to " + kDescription},
        {"flag 1-by-2", 1, 4, [] { return dqvCreateDoubleMatrix(1, 2, dqvREAL); }, kFlagText},
        {"flag empty", 1, 4, [] { return dqvCreateDoubleMatrix(0, 0, dqvREAL); }, kFlagText},
        {"flag complex", 1, 4, [] { return quillon::CreateComplexScalar(0, 1); }, kFlagText},
        {"flag text", 1, 4, [] { return quillon::CreateString("0"); }, kFlagText},
        {"flag logical", 1, 4, [] { return quillon::CreateLogicalScalar(false); }, kFlagText},
        {"flag 1", 1, 4, scalar(1), "Invalid flag passed to " + kDescription},
        {"flag -1", 1, 4, scalar(-1), "Invalid flag passed to " + kDescription},
        {"flag 0.0", 1, 4, scalar(0.0), std::nullopt},
        {"flag -0.0, no outputs", 0, 4, scalar(-0.0), std::nullopt},
    };
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.nlhs, c.nrhs, c.flag), c.error) << c.what;
        EXPECT_EQ(sizesReturned_, !c.error) << c.what;
        DeleteAllBlockObjects();
    }
}

TEST_F(EntryTest, NameMismatchIsRaisedBeforeAnySlotIsFilled)
{
    struct Case {
        std::optional<std::string> structureName;  // nullopt: the structure has no name
        std::string expected;
    };
    const std::string longName(300, 'x');
    const std::string fullText = "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", "
                                 "whereas name of the K-function HVX file is \"" +
                                 longName + "\". The source needs to be updated";
    const Case cases[] = {
        {"zelmar_block",
         "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", whereas name of "
         "the K-function HVX file is \"zelmar_block\". The source needs to be updated"},
        // The whole name is compared, not only its beginning.
        {"zelmar_blocks_v2",
         "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", whereas name of "
         "the K-function HVX file is \"zelmar_blocks_v2\". The source needs to be updated"},
        // Cut to the 256-character buffer.
        {longName, fullText.substr(0, 255)},
        // No name is compared as the empty one.
        {"",
         "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", whereas name of "
         "the K-function HVX file is \"\". The source needs to be updated"},
        {std::nullopt,
         "K-function name mismatch. Name in source is \"#define K_FUNCTION_NAME zelmar_blocks\", whereas name of "
         "the K-function HVX file is \"\". The source needs to be updated"},
    };
    for (const Case& c : cases) {
        dravent::HostBlockOptions options;
        options.structureName = c.structureName.value_or("");
        dravent::HostBlock block(std::move(options));
        if (!c.structureName) block.S()->name = nullptr;
        const auto result = dravent::RegisterSizes(hvxFunction, block);
        EXPECT_EQ(result.hostError, c.expected);
        EXPECT_EQ(block.S()->slots.mdlInitializeSizes, nullptr);
        EXPECT_EQ(block.S()->slots.mdlOutputs, nullptr);
        EXPECT_TRUE(block.GenericCalls().empty());
    }
}

TEST_F(EntryTest, HostStructureGetsCallbacksVersionAndRegistrationCall)
{
    auto& block = AddBlock(1.5, "ZELMARConfig");
    block.S()->sizes[15] = -1;
    block.S()->sizes[16] = -2147483647 - 1;
    block.S()->sizes[17] = 7;
    block.S()->sizes[18] = -5;
    block.S()->sizes[30] = -3;  // other fields are copied as signed values
    block.S()->sizes[14] = -4;
    block.S()->sizes[24] = -5;

    const auto result = dravent::RegisterSizes(hvxFunction, block);
    ASSERT_FALSE(result.hostError);
    ASSERT_EQ(result.sizes.size(), 40u);
    EXPECT_EQ(result.sizes[19], 8480229.0);
    EXPECT_EQ(result.sizes[15], 4294967295.0);
    EXPECT_EQ(result.sizes[16], 2147483648.0);
    EXPECT_EQ(result.sizes[17], 7.0);
    EXPECT_EQ(result.sizes[18], 4294967291.0);
    EXPECT_EQ(result.sizes[30], -3.0);
    EXPECT_EQ(result.sizes[14], -4.0);
    EXPECT_EQ(result.sizes[24], -5.0);
    EXPECT_EQ(static_cast<std::uint32_t>(result.sizes[23]) & 0x2000u, 0x2000u);
    EXPECT_EQ(GetOptions(block.S()) & 0x2000u, 0x2000u);
    EXPECT_EQ(block.S()->sizes[19], 8480229);

    const auto& slots = block.S()->slots;
    EXPECT_EQ(slots.mdlInitializeSizes, &mdlInitializeSizes);
    EXPECT_EQ(slots.mdlInitializeSampleTimes, &mdlInitializeSampleTimes);
    EXPECT_EQ(slots.mdlVGN, &mdlVGN);
    EXPECT_EQ(slots.mdlStart, &mdlStart);
    EXPECT_EQ(slots.mdlGetTimeOfNextVarHit, &VarHitStub);
    EXPECT_EQ(slots.mdlOutputs, &mdlOutputs);
    EXPECT_EQ(slots.mdlZeroCrossings, &ZeroCrossingsStub);
    EXPECT_EQ(slots.mdlTerminate, &mdlTerminate);
    EXPECT_EQ(slots.mdlSetWorkWidths, nullptr);
    EXPECT_EQ(block.GenericCalls(), (std::vector<std::pair<int, int>>{{280, 1}}));

    // Without the host entry the registration call is skipped.
    dravent::HostBlockOptions options;
    options.hostEntry = false;
    auto& noEntry = AddBlock(2.5, "ZELMARConfig", "kel", std::move(options));
    ASSERT_FALSE(dravent::RegisterSizes(hvxFunction, noEntry).hostError);
    EXPECT_EQ(noEntry.S()->slots.mdlInitializeSizes, &mdlInitializeSizes);
    EXPECT_TRUE(noEntry.GenericCalls().empty());
}

// Every one of the 40 size fields reaches the sizes vector, as a signed
// value but for the four host fields and the option word. Every field holds
// a value of its own first; the block's sizing stops at its mask type, so
// it sets only its defaults.
TEST_F(EntryTest, SizesVectorHoldsEveryField)
{
    auto& block = AddBlock(2.5, "ZELMARModelUpdate");
    for (int i = 0; i < dravent::kNumSizes; ++i) block.S()->sizes[i] = (i % 2 ? -1 : 1) * (1000 + i);
    const auto result = dravent::RegisterSizes(hvxFunction, block);
    ASSERT_FALSE(result.hostError);
    ASSERT_EQ(result.sizes.size(), static_cast<std::size_t>(dravent::kNumSizes));
    EXPECT_EQ(result.sizes[0], 1000.0);
    EXPECT_EQ(result.sizes[39], -1039.0);
    for (int i = 0; i < dravent::kNumSizes; ++i) {
        const bool asUnsigned = (i >= 15 && i <= 18) || i == 23;
        const std::int32_t field = block.S()->sizes[i];
        const double expected = asUnsigned ? static_cast<double>(static_cast<std::uint32_t>(field)) : field;
        EXPECT_EQ(result.sizes[static_cast<std::size_t>(i)], expected) << "entry " << i;
    }
    // What the sizing and the entry set there.
    EXPECT_EQ(result.sizes[6], 1.0);
    EXPECT_EQ(result.sizes[8], 0.0);
    EXPECT_EQ(result.sizes[19], 8480229.0);
    EXPECT_EQ(result.sizes[15], 4294966281.0);  // -1015
    EXPECT_EQ(result.sizes[23], static_cast<double>(static_cast<std::uint32_t>(-1023) | 0x2000u));
}

TEST_F(EntryTest, SizesOfInitializeSizesReachTheSizesVector)
{
    // A block without a served class keeps the defaults of the sizing.
    auto& block = AddBlock(2.5, "ZELMARModelUpdate");
    block.S()->sizes[8] = 9;
    const auto result = dravent::RegisterSizes(hvxFunction, block);
    EXPECT_EQ(block.ErrorStatus(), "Invalid ZELMAR MaskType found");
    EXPECT_EQ(result.sizes[6], 1.0);
    EXPECT_EQ(result.sizes[8], 0.0);
}

TEST_F(EntryTest, SecondInputThatIsNoReferenceMakesAStandaloneCall)
{
    // The block at handle 0 answers for a command-line call; the host block
    // "host" answers when a reference reaches its structure.
    Register(0.0, "cli");
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    auto& host = AddBlock(7.5, "ZELMARConfig");
    Register(7.5, "host");
    const auto* reference = static_cast<const double*>(host.StructureReference()->get_pdata());
    struct Case {
        const char* what;
        std::function<dqvArray*()> second;
    };
    const Case cases[] = {
        {"null", [] { return nullptr; }},
        {"third element 8480229.5", [] { return Column({1, 2, 8480229.5}); }},
        {"no data", [] { return dqvCreateDoubleMatrix(3, 0, dqvREAL); }},
        {"two rows", [] { return Column({1, 8480229}); }},
        {"text of three characters", [] { return quillon::CreateString("abc"); }},
        {"a reference with a fourth row", [&] { return Column({reference[0], reference[1], reference[2], 0}); }},
        // Address halves that no 64-bit integer holds are taken as 0: a null
        // address, which is no structure.
        {"address halves NaN", [] { return Column({std::nan(""), std::nan(""), 8480229}); }},
        {"address halves beyond 64 bits", [] { return Column({1e19, -1e19, 8480229}); }},
        {"address halves infinite",
         [] {
             const double inf = std::numeric_limits<double>::infinity();
             return Column({inf, -inf, 8480229});
         }},
    };
    for (const Case& c : cases) {
        RecorderBlock::Log().clear();
        const Registration registration = RegisterWithSecondInput(c.second());
        EXPECT_EQ(registration.error, std::nullopt) << c.what;
        ASSERT_NE(registration.sizes, nullptr);
        const auto* sizes = static_cast<const double*>(registration.sizes->get_pdata());
        EXPECT_EQ(sizes[19], 8480229.0) << c.what;
        EXPECT_EQ(static_cast<std::uint32_t>(sizes[23]), 0x2000u) << c.what;
        EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"cli InitializeSizes"}) << c.what;
    }
}

// Address space of more than 4 GiB, reserved without memory behind it, in
// which a page is made usable at an address whose low 32 bits a test chooses.
class AddressWindow {
public:
    AddressWindow()
    {
#if defined(_WIN32)
        base_ = static_cast<char*>(VirtualAlloc(nullptr, kSpan, MEM_RESERVE, PAGE_NOACCESS));
#else
        void* base = mmap(nullptr, kSpan, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base_ = base == MAP_FAILED ? nullptr : static_cast<char*>(base);
#endif
    }
    ~AddressWindow()
    {
        if (!base_) return;
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, kSpan);
#endif
    }
    AddressWindow(const AddressWindow&) = delete;
    AddressWindow& operator=(const AddressWindow&) = delete;

    // Usable, zero-filled memory of `bytes` at the window's first address
    // whose low 32 bits are `lowHalf`; null when the window or its pages
    // cannot be had.
    void* At(std::uint32_t lowHalf, std::size_t bytes)
    {
        if (!base_ || bytes > kSpan - (std::uint64_t{1} << 32)) return nullptr;
        const auto base = reinterpret_cast<std::uintptr_t>(base_);
        std::uintptr_t address = (base & ~std::uintptr_t{0xFFFFFFFFu}) | lowHalf;
        if (address < base) address += std::uintptr_t{1} << 32;
        const std::uintptr_t first = address & ~(kPage - 1);
        const std::uintptr_t end = (address + bytes + kPage - 1) & ~(kPage - 1);
        auto* pages = reinterpret_cast<char*>(first);
#if defined(_WIN32)
        if (!VirtualAlloc(pages, end - first, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
#else
        if (mprotect(pages, end - first, PROT_READ | PROT_WRITE) != 0) return nullptr;
#endif
        std::memset(pages, 0, end - first);
        return reinterpret_cast<void*>(address);
    }

private:
    static constexpr std::uint64_t kSpan = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 20);
    static constexpr std::uintptr_t kPage = 4096;
    char* base_ = nullptr;
};

// A host hands over each half of the structure's address as its 32 bits,
// and a half from 2^31 up may come as the unsigned value or as the signed
// one; a real address has such a low half about half the time. Either form
// reaches the structure, placed here at such an address: the entry fills its
// slots and version and sizes it. (A structure cannot start at 2^32 - 1; the
// highest aligned start, 2^32 - 8, stands for the top of the range.)
TEST_F(EntryTest, AddressHalvesFromTwoToThe31ReachTheStructure)
{
    Register(0.0, "placed");
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "placed", quillon::ExecSystem{"", "fr_kel", "kel"}});
    AddressWindow window;
    struct Case {
        std::uint32_t lowHalf;
        bool asSigned;  // the half as a signed 32-bit value
    };
    const Case cases[] = {{0x80000000u, false}, {0xFFFFFFF8u, false}, {0x80000000u, true}, {0xFFFFFFF8u, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowHalf) + (c.asSigned ? " as signed" : " as unsigned"));
        void* memory = window.At(c.lowHalf, sizeof(BlockStructure));
        ASSERT_NE(memory, nullptr);
        dravent::ModelInfo info{};
        auto* S = new (memory) BlockStructure{};
        S->name = "zelmar_blocks";
        S->path = "model/placed";
        S->root = S;
        S->modelInfo = &info;
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(S));
        const auto half = [&](std::uint32_t bits) {
            return c.asSigned ? static_cast<double>(static_cast<std::int32_t>(bits)) : static_cast<double>(bits);
        };
        RecorderBlock::Log().clear();
        dqvArray* reference =
            Column({half(static_cast<std::uint32_t>(address)), half(static_cast<std::uint32_t>(address >> 32)), 8480229});
        EXPECT_EQ(RegisterWithSecondInput(reference).error, std::nullopt);
        EXPECT_EQ(S->slots.mdlInitializeSizes, &mdlInitializeSizes);
        EXPECT_EQ(S->slots.mdlTerminate, &mdlTerminate);
        EXPECT_EQ(S->sizes[dravent::kSizeVersion], 8480229);
        EXPECT_EQ(S->sizes[dravent::kSizeSampleTimes], 1);
        EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{"placed InitializeSizes"});
    }
}

// The sizes vector that the host gets is a real 40-by-1 double array, on
// the host's structure and on the stand-alone one alike.
TEST_F(EntryTest, SizesVectorIsARealColumnOfFortyDoubles)
{
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    auto& block = AddBlock(7.5, "ZELMARConfig");
    for (const bool host : {true, false}) {
        const Registration registration = RegisterWithSecondInput(
            host ? quillon::CopyArray(block.StructureReference()) : dqvCreateDoubleMatrix(0, 0, dqvREAL));
        ASSERT_EQ(registration.error, std::nullopt) << host;
        const dqvArray* sizes = registration.sizes.get();
        ASSERT_NE(sizes, nullptr) << host;
        EXPECT_EQ(dqvGetClassID(sizes), dqvDOUBLE_CLASS) << host;
        EXPECT_FALSE(dqvIsComplex(sizes)) << host;
        EXPECT_EQ(sizes->get_dimensions()[0], 40u) << host;
        EXPECT_EQ(dqvGetN(sizes), 1u) << host;
    }
}

// A command-line size query of a block without inputs: its input count 0 is
// accepted, so the sizing goes on to the outputs, the parameter count and
// the option word, and the count marks the structure stand-alone.
TEST_F(EntryTest, CommandLineSizeQueryOfABlockWithoutInputs)
{
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    Inputs in;
    in.arrays = {dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleMatrix(0, 0, dqvREAL),
                 dqvCreateDoubleMatrix(0, 0, dqvREAL), dqvCreateDoubleScalar(0),
                 MakeMask(DemoMask("ZELMARConfig", {{"ErrorOut", "on"}})), dqvCreateDoubleScalar(0.001)};
    auto view = in.View();
    dqvArray* out[1] = {nullptr};
    ASSERT_EQ(quillon::CallEntry(hvxFunction, 1, out, 6, view.data()), std::nullopt);
    ASSERT_NE(out[0], nullptr);
    const auto* sizes = static_cast<const double*>(out[0]->get_pdata());
    EXPECT_EQ(sizes[2], 1.0);
    EXPECT_EQ(sizes[3], 0.0);
    EXPECT_EQ(sizes[7], 2.0);
    EXPECT_EQ(static_cast<std::uint32_t>(sizes[23]), 0x282020u);
    EXPECT_EQ(static_cast<std::uint32_t>(sizes[31]) & 0x2u, 0x2u);
    dqvDestroyArray(out[0]);
}

TEST_F(EntryTest, StandaloneStructureHoldsTheExtraInputsAsDialogParameters)
{
    struct Case {
        int nrhs;
        int params;
    };
    for (const Case c : {Case{4, 0}, Case{5, 1}, Case{7, 3}}) {
        Inputs in;
        for (int i = 0; i < c.nrhs; ++i) in.arrays.push_back(dqvCreateDoubleScalar(i));
        auto view = in.View();
        BlockStructure* S = CreateStandaloneStructure(c.nrhs, view.data());
        EXPECT_EQ(GetNumDialogParams(S), c.params);
        EXPECT_EQ(S->dialogParams == nullptr, c.params == 0);  // no array for no parameters
        for (int i = 0; i < c.params; ++i) EXPECT_EQ(GetDialogParam(S, i), view[4 + i]);
        EXPECT_STREQ(GetStructureName(S), "zelmar_blocks");
        EXPECT_STREQ(GetBlockPath(S), "zelmar_blocks");
        EXPECT_EQ(S->root, S);
        EXPECT_EQ(GetBlockHandle(S), 0.0);
        EXPECT_EQ(GetSimulationMode(S), 1);
        EXPECT_FALSE(HasHostEntry(S));
        EXPECT_EQ(S->dialogParamAttributes, nullptr);
        // Tunability has no attribute words to change here.
        SetDialogParamTunable(S, 0, false);
        quillon::ReclaimCallMemory();
    }
}

TEST_F(EntryTest, StandalonePortCounts)
{
    struct Side {
        const char* what;
        int (*set)(BlockStructure*, int);
        int sizeField;
        const void* (*records)(const BlockStructure*);
    };
    const Side sides[] = {
        {"inputs", StandaloneSetInputPortCount, 3, [](const BlockStructure* S) -> const void* { return S->inputPorts; }},
        {"outputs", StandaloneSetOutputPortCount, 2,
         [](const BlockStructure* S) -> const void* { return S->outputPorts; }},
    };
    for (const Side& side : sides) {
        BlockStructure* S = CreateStandaloneStructure(4, nullptr);
        SetFlags(S, 0x40);
        S->sizes[side.sizeField] = 5;
        EXPECT_EQ(side.set(S, -1), 0) << side.what;
        EXPECT_EQ(S->sizes[side.sizeField], 5) << side.what;
        EXPECT_EQ(GetFlags(S), 0x40u) << side.what;

        EXPECT_EQ(side.set(S, 0), 1) << side.what;
        EXPECT_EQ(S->sizes[side.sizeField], 0) << side.what;
        EXPECT_EQ(GetFlags(S), 0x42u) << side.what;
        EXPECT_EQ(side.records(S), nullptr) << side.what;

        EXPECT_EQ(side.set(S, 1), 1) << side.what;
        EXPECT_EQ(S->sizes[side.sizeField], 1) << side.what;
        EXPECT_NE(side.records(S), nullptr) << side.what;
        quillon::ReclaimCallMemory();
    }

    BlockStructure* S = CreateStandaloneStructure(4, nullptr);
    EXPECT_EQ(StandaloneSetInputPortCount(S, 2), 1);
    EXPECT_EQ(S->sizes[3], 2);
    ASSERT_NE(S->inputPorts, nullptr);
    EXPECT_EQ(S->inputPorts[1].width, 0);
    EXPECT_EQ(S->inputPorts[1].dataType, 0);
    EXPECT_TRUE(SetInputPortCount(S, 1));
    EXPECT_FALSE(SetInputPortCount(S, -3));
    EXPECT_EQ(S->sizes[3], 1);
    quillon::ReclaimCallMemory();
}

// ---- flag table -------------------------------------------------------------

std::vector<std::string> gSlotCalls;

// Slot functions that log the name of the slot they were put in, then
// their arguments, so that a flag that reaches the wrong slot shows.
std::string PortCall(const char* slot, int port)
{
    return std::string(slot) + " port " + std::to_string(port);
}
template <const char* Slot>
void RecordBlock(BlockStructure*)
{
    gSlotCalls.push_back(Slot);
}
template <const char* Slot>
void RecordPortValue(BlockStructure*, int port, int value)
{
    gSlotCalls.push_back(PortCall(Slot, port) + " value " + std::to_string(value));
}
template <const char* Slot>
void RecordPortTime(BlockStructure*, int port, double t, double o)
{
    gSlotCalls.push_back(PortCall(Slot, port) + " time " + std::to_string(t) + " " + std::to_string(o));
}
template <const char* Slot>
void RecordPortDims(BlockStructure*, int port, const dravent::DimsInfo* info)
{
    gSlotCalls.push_back(PortCall(Slot, port) + " dims " + std::to_string(info ? info->width : -1));
}
template <const char* Slot>
void RecordPort(BlockStructure*, int port)
{
    gSlotCalls.push_back(PortCall(Slot, port));
}
constexpr char kWorkWidths[] = "mdlSetWorkWidths";
constexpr char kCheckParameters[] = "mdlCheckParameters";
constexpr char kInputDataType[] = "mdlSetInputPortDataType";
constexpr char kOutputDataType[] = "mdlSetOutputPortDataType";
constexpr char kInputWidth[] = "mdlSetInputPortWidth";
constexpr char kOutputWidth[] = "mdlSetOutputPortWidth";
constexpr char kInputComplex[] = "mdlSetInputPortComplexSignal";
constexpr char kOutputComplex[] = "mdlSetOutputPortComplexSignal";
constexpr char kInputSampleTime[] = "mdlSetInputPortSampleTime";
constexpr char kOutputSampleTime[] = "mdlSetOutputPortSampleTime";
constexpr char kFrameData[] = "mdlSetInputPortFrameData";
constexpr char kDefaultDims[] = "mdlSetDefaultPortDimensionInfo";
constexpr char kDefaultTypes[] = "mdlSetDefaultPortDataTypes";
constexpr char kDefaultComplex[] = "mdlSetDefaultPortComplexSignals";
constexpr char kPropagationPass[] = "mdlInitializePropagationPass";
constexpr char kOtherStart[] = "another mdlStart";
constexpr char kOtherVgn[] = "another mdlVGN";
// The symbolic-dimension functions also log whether they got the pair that
// the structure holds.
std::string SymbolicCall(const char* side, BlockStructure* S, int port, int value,
                         const dravent::SymbolicDimsPair* pair)
{
    return std::string("symbolic ") + side + " " + std::to_string(port) + " " + std::to_string(value) +
           (pair == S->aux.symbolicDims ? " installed pair" : " other pair");
}
void RecordSymbolicIn(BlockStructure* S, int port, int value, const dravent::SymbolicDimsPair* pair)
{
    gSlotCalls.push_back(SymbolicCall("in", S, port, value, pair));
}
void RecordSymbolicOut(BlockStructure* S, int port, int value, const dravent::SymbolicDimsPair* pair)
{
    gSlotCalls.push_back(SymbolicCall("out", S, port, value, pair));
}

const dravent::SymbolicDimsPair kSymbolicPair{RecordSymbolicIn, RecordSymbolicOut};
const dravent::SymbolicDimsPair kInputOnlyPair{RecordSymbolicIn, nullptr};
const dravent::DimsInfo kDims{6, 0, nullptr};

// Empty: the slots the entry leaves empty; Cleared: every slot empty, also
// those the entry installed; Filled: every slot filled; AuxOnly: only the
// auxiliary table filled; InputPair: every slot filled, but the symbolic
// pair holds only its input function; NoPair: every slot filled, but no
// symbolic pair installed; NoStart, NoVgn: the slots the entry installed,
// but for mdlStart or mdlVGN; OtherStart, OtherVgn: the slots the entry
// installed, with another function in mdlStart or mdlVGN.
enum class Slots { Empty, Cleared, Filled, AuxOnly, InputPair, NoPair, NoStart, NoVgn, OtherStart, OtherVgn };

class FlagTableTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        gSlotCalls.clear();
        block_ = &AddBlock(3.5, "ZELMARCommitFrame");
        ASSERT_FALSE(dravent::RegisterSizes(hvxFunction, *block_).hostError);
        block_->ClearErrorStatus();
        DeleteAllBlockObjects();
        RecorderBlock::Log().clear();
        auto& info = *block_->S()->modelInfo;
        info.callValue = 4;
        info.callDims = &kDims;
        info.callSampleTime = 0.5;
        info.callOffsetTime = 0.25;
    }

    void Fill(bool dimensionMode)
    {
        auto& s = block_->S()->slots;
        s.mdlSetWorkWidths = RecordBlock<kWorkWidths>;
        s.mdlCheckParameters = RecordBlock<kCheckParameters>;
        s.mdlSetInputPortDataType = RecordPortValue<kInputDataType>;
        s.mdlSetOutputPortDataType = RecordPortValue<kOutputDataType>;
        s.mdlSetInputPortComplexSignal = RecordPortValue<kInputComplex>;
        s.mdlSetOutputPortComplexSignal = RecordPortValue<kOutputComplex>;
        s.mdlSetInputPortSampleTime = RecordPortTime<kInputSampleTime>;
        s.mdlSetOutputPortSampleTime = RecordPortTime<kOutputSampleTime>;
        if (dimensionMode) {
            s.mdlSetInputPortWidth.dims = RecordPortDims<kInputWidth>;
            s.mdlSetOutputPortWidth.dims = RecordPortDims<kOutputWidth>;
        } else {
            s.mdlSetInputPortWidth.width = RecordPortValue<kInputWidth>;
            s.mdlSetOutputPortWidth.width = RecordPortValue<kOutputWidth>;
        }
        FillAux(&kSymbolicPair);
    }

    void FillAux(const dravent::SymbolicDimsPair* pair)
    {
        auto& a = block_->S()->aux;
        a.mdlSetInputPortFrameData = RecordPortValue<kFrameData>;
        a.mdlSetDefaultPortDimensionInfo = RecordBlock<kDefaultDims>;
        a.mdlSetDefaultPortDataTypes = RecordBlock<kDefaultTypes>;
        a.mdlSetDefaultPortComplexSignals = RecordBlock<kDefaultComplex>;
        a.mdlInitializePropagationPass = RecordPort<kPropagationPass>;
        a.symbolicDims = pair;
    }

    dravent::HostBlock* block_ = nullptr;
};

TEST_F(FlagTableTest, EveryRowWithEmptyAndFilledSlots)
{
    struct Case {
        int flag;
        Slots slots;
        bool dimensionMode;
        int port;
        std::optional<std::string> error;
        std::vector<std::string> calls;  // slot functions and recorder operations, in order
    };
    const std::string varHit = "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT and add "
                               "a mdlGetTimeOfNextVarHit routine";
    const std::string zeroCrossings = "To have nonsampled zero crossings, you must define MDL_ZERO_CROSSINGS and "
                                      "have a mdlZeroCrossings routine";
    const std::string invalid = "Invalid flag encountered in dravent";
    const std::string simGet = "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)";
    const std::string simSet = "Unexpected call to mdlSetSimState (MDL_SIM_STATE not defined)";
    const auto unexpected = [](const char* name) { return std::string("Unexpected call to ") + name; };
    const std::vector<Case> cases = {
        {101, Slots::Empty, false, 0, std::nullopt, {"rec InitializeSampleTimes"}},
        {101, Slots::Cleared, false, 0, std::nullopt, {"rec InitializeSampleTimes"}},  // called directly
        {103, Slots::Filled, false, 0, varHit, {}},
        {104, Slots::Empty, false, -2, std::nullopt, {"rec Outputs -2"}},
        {104, Slots::Empty, false, 3, std::nullopt, {"rec Outputs 0"}},
        {104, Slots::Cleared, false, 0, std::nullopt, {"rec Outputs 0"}},
        {104, Slots::Empty, false, -1, std::nullopt, {"rec Outputs 0"}},
        {104, Slots::Empty, false, -3, std::nullopt, {"rec Outputs 0"}},
        {107, Slots::Empty, false, 0, std::nullopt, {}},
        {108, Slots::Filled, false, 0, zeroCrossings, {}},
        {111, Slots::Empty, false, 0, unexpected("mdlSetWorkWidths"), {}},
        {111, Slots::Filled, false, 0, std::nullopt, {"mdlSetWorkWidths"}},
        {112, Slots::Empty, false, 0, unexpected("mdlCheckParameters"), {}},
        {112, Slots::Filled, false, 0, std::nullopt, {"mdlCheckParameters"}},
        {113, Slots::Empty, false, 1, unexpected("mdlSetInputPortDataType"), {}},
        {113, Slots::Filled, false, 1, std::nullopt, {"mdlSetInputPortDataType port 1 value 4"}},
        {114, Slots::Empty, false, 1, unexpected("mdlSetOutputPortDataType"), {}},
        {114, Slots::Filled, false, 2, std::nullopt, {"mdlSetOutputPortDataType port 2 value 4"}},
        {115, Slots::Empty, false, 0, unexpected("mdlSetInputPortWidth"), {}},
        {115, Slots::Filled, false, 1, std::nullopt, {"mdlSetInputPortWidth port 1 value 4"}},
        {115, Slots::Filled, true, 1, unexpected("mdlSetInputPortWidth"), {}},
        {116, Slots::Empty, false, 0, unexpected("mdlSetOutputPortWidth"), {}},
        {116, Slots::Filled, false, 0, std::nullopt, {"mdlSetOutputPortWidth port 0 value 4"}},
        {116, Slots::Filled, true, 0, unexpected("mdlSetOutputPortWidth"), {}},
        {117, Slots::Empty, false, 0, std::nullopt, {"rec Start"}},  // the entry filled mdlStart
        {117, Slots::Cleared, false, 0, unexpected("mdlStart"), {}},
        {119, Slots::Empty, false, 0, std::nullopt, {"rec WriteVgnParameters"}},
        {119, Slots::Cleared, false, 0, unexpected("mdlVGN"), {}},
        // Each of the two asks its own slot.
        {117, Slots::NoStart, false, 0, unexpected("mdlStart"), {}},
        {117, Slots::NoVgn, false, 0, std::nullopt, {"rec Start"}},
        {119, Slots::NoVgn, false, 0, unexpected("mdlVGN"), {}},
        {119, Slots::NoStart, false, 0, std::nullopt, {"rec WriteVgnParameters"}},
        // A filled mdlStart slot lets the entry start the block itself; mdlVGN
        // is called through its slot, whatever the slot holds.
        {117, Slots::OtherStart, false, 0, std::nullopt, {"rec Start"}},
        {119, Slots::OtherVgn, false, 0, std::nullopt, {"another mdlVGN"}},
        {120, Slots::Empty, false, 0, unexpected("mdlSetInputPortComplexSignal"), {}},
        {120, Slots::Filled, false, 1, std::nullopt, {"mdlSetInputPortComplexSignal port 1 value 4"}},
        {121, Slots::Empty, false, 0, unexpected("mdlSetOutputPortComplexSignal"), {}},
        {121, Slots::Filled, false, 1, std::nullopt, {"mdlSetOutputPortComplexSignal port 1 value 4"}},
        {122, Slots::Empty, false, 0, unexpected("mdlSetInputPortSampleTime"), {}},
        {122, Slots::Filled, false, 1, std::nullopt, {"mdlSetInputPortSampleTime port 1 time 0.500000 0.250000"}},
        {123, Slots::Empty, false, 0, unexpected("mdlSetOutputPortSampleTime"), {}},
        {123, Slots::Filled, false, 1, std::nullopt, {"mdlSetOutputPortSampleTime port 1 time 0.500000 0.250000"}},
        {126, Slots::Empty, true, 0, unexpected("mdlSetInputPortDimensionInfo"), {}},
        {126, Slots::Filled, true, 1, std::nullopt, {"mdlSetInputPortWidth port 1 dims 6"}},
        {126, Slots::Filled, false, 1, unexpected("mdlSetInputPortDimensionInfo"), {}},
        {127, Slots::Empty, true, 0, unexpected("mdlSetOutputPortDimensionInfo"), {}},
        {127, Slots::Filled, true, 1, std::nullopt, {"mdlSetOutputPortWidth port 1 dims 6"}},
        {127, Slots::Filled, false, 1, unexpected("mdlSetOutputPortDimensionInfo"), {}},
        {128, Slots::Empty, false, 0, unexpected("mdlSetInputPortFrameData"), {}},
        {128, Slots::Filled, false, 1, std::nullopt, {"mdlSetInputPortFrameData port 1 value 4"}},
        {131, Slots::Empty, false, 0, unexpected("mdlSetDefaultPortDimensionInfo"), {}},
        {131, Slots::Filled, false, 0, std::nullopt, {"mdlSetDefaultPortDimensionInfo"}},
        {132, Slots::Empty, false, 0, unexpected("mdlSetDefaultPortDataTypes"), {}},
        {132, Slots::Filled, false, 0, std::nullopt, {"mdlSetDefaultPortDataTypes"}},
        {133, Slots::Empty, false, 0, unexpected("mdlSetDefaultPortComplexSignals"), {}},
        {133, Slots::Filled, false, 0, std::nullopt, {"mdlSetDefaultPortComplexSignals"}},
        {142, Slots::Empty, false, 0, unexpected("mdlInitializePropagationPass"), {}},
        {142, Slots::Filled, false, 1, std::nullopt, {"mdlInitializePropagationPass port 1"}},
        {144, Slots::Filled, false, 0, simGet, {}},
        {145, Slots::Filled, false, 0, simSet, {}},
        {149, Slots::Empty, true, 0, unexpected("mdlSetInputPortSymbolicDimensions"), {}},
        {149, Slots::Filled, true, 1, std::nullopt, {"symbolic in 1 4 installed pair"}},
        {149, Slots::Filled, false, 1, unexpected("mdlSetInputPortSymbolicDimensions"), {}},
        {149, Slots::AuxOnly, true, 1, unexpected("mdlSetInputPortSymbolicDimensions"), {}},
        {149, Slots::InputPair, true, 1, std::nullopt, {"symbolic in 1 4 installed pair"}},
        {150, Slots::Empty, true, 0, unexpected("mdlSetOutputPortSymbolicDimensions"), {}},
        {150, Slots::Filled, true, 1, std::nullopt, {"symbolic out 1 4 installed pair"}},
        {150, Slots::Filled, false, 1, unexpected("mdlSetOutputPortSymbolicDimensions"), {}},
        {150, Slots::AuxOnly, true, 1, unexpected("mdlSetOutputPortSymbolicDimensions"), {}},
        // A pair without its output function is no slot to call.
        {150, Slots::InputPair, true, 1, unexpected("mdlSetOutputPortSymbolicDimensions"), {}},
        // Nor is a pair that is not there, whatever the width slot holds.
        {149, Slots::NoPair, true, 1, unexpected("mdlSetInputPortSymbolicDimensions"), {}},
        {150, Slots::NoPair, true, 1, unexpected("mdlSetOutputPortSymbolicDimensions"), {}},
    };
    // Every flag from 90 to 160 that the table does not name is invalid.
    std::vector<Case> all = cases;
    for (int flag = 90; flag <= 160; ++flag) {
        const bool named = std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.flag == flag; });
        if (!named) all.push_back({flag, Slots::Filled, false, 0, invalid, {}});
    }
    for (int flag : {0, -1, 2147483647}) all.push_back({flag, Slots::Filled, false, 0, invalid, {}});

    const dravent::CallbackSlots installed = block_->S()->slots;
    for (const Case& c : all) {
        block_->S()->slots = c.slots == Slots::Cleared ? dravent::CallbackSlots{} : installed;
        if (c.slots == Slots::NoStart) block_->S()->slots.mdlStart = nullptr;
        if (c.slots == Slots::NoVgn) block_->S()->slots.mdlVGN = nullptr;
        if (c.slots == Slots::OtherStart) block_->S()->slots.mdlStart = RecordBlock<kOtherStart>;
        if (c.slots == Slots::OtherVgn) block_->S()->slots.mdlVGN = RecordBlock<kOtherVgn>;
        block_->S()->aux = {};
        // Dimension mode is bit 0x1 alone: out of it every other bit is set.
        SetFlags(block_->S(), c.dimensionMode ? 0x1u : ~0x1u);
        if (c.slots == Slots::Filled || c.slots == Slots::InputPair || c.slots == Slots::NoPair)
            Fill(c.dimensionMode);
        if (c.slots == Slots::AuxOnly) FillAux(&kSymbolicPair);
        if (c.slots == Slots::InputPair) FillAux(&kInputOnlyPair);
        if (c.slots == Slots::NoPair) FillAux(nullptr);
        block_->ClearErrorStatus();
        gSlotCalls.clear();
        RecorderBlock::Log().clear();
        Register(3.5, "rec");

        EXPECT_EQ(dravent::CallFlag(hvxFunction, *block_, c.flag, c.port), std::nullopt) << c.flag;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << "flag " << c.flag;
        // A flag without an error sets no error status at all, not even an
        // empty one: the model keeps its no-error bit.
        EXPECT_EQ((block_->S()->modelInfo->flags & dravent::kModelFlagNoError) != 0, !c.error) << "flag " << c.flag;
        std::vector<std::string> calls = gSlotCalls;
        for (const auto& op : RecorderBlock::Log())
            if (op != "rec deleted") calls.push_back(op);
        EXPECT_EQ(calls, c.calls) << "flag " << c.flag;
        DeleteAllBlockObjects();
    }
}

TEST_F(FlagTableTest, StubsSetTheirTexts)
{
    VarHitStub(block_->S());
    EXPECT_EQ(block_->ErrorStatus(), "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT "
                                     "and add a mdlGetTimeOfNextVarHit routine");
    ZeroCrossingsStub(block_->S());
    EXPECT_EQ(block_->ErrorStatus(), "To have nonsampled zero crossings, you must define MDL_ZERO_CROSSINGS and have "
                                     "a mdlZeroCrossings routine");
}

// ---- entry guards -----------------------------------------------------------

// A reference of three rows is read as doubles only when it holds doubles:
// the character and logical arrays below carry, byte for byte, the data of a
// real structure reference, so reading them as doubles would reach that
// structure. The double copy shows that the bytes alone do reach it.
TEST_F(EntryTest, ThreeRowsOfAnotherClassAreNoStructureReference)
{
    Register(0.0, "cli");
    quillon::SetBlock(0.0, {std::string("ZELMARConfig"), "cli", quillon::ExecSystem{"", "fr_kel", "kel"}});
    auto& block = AddBlock(7.5, "ZELMARConfig");
    Register(7.5, "host");
    const void* referenceBytes = block.StructureReference()->get_pdata();
    constexpr std::size_t kBytes = 3 * sizeof(double);

    // Three rows of eight bytes hold the three doubles; the short arrays hold
    // three bytes, less than one double, so only the sanitizer build sees a
    // read past their data.
    const auto filled = [&](dqvArray* (*make)(std::size_t, std::size_t), std::size_t cols) {
        return [=] {
            dqvArray* a = make(3, cols);
            std::memcpy(a->get_pdata(), referenceBytes, std::min(kBytes, 3 * cols));
            return a;
        };
    };
    struct Case {
        const char* what;
        ArrayMaker second;
        bool hostStructure;
    };
    const Case cases[] = {
        {"double", [&] { return quillon::CopyArray(block.StructureReference()); }, true},
        {"characters", filled(quillon::CreateCharMatrix, 8), false},
        {"logicals", filled(quillon::CreateLogicalMatrix, 8), false},
        {"three characters", filled(quillon::CreateCharMatrix, 1), false},
        {"three logicals", filled(quillon::CreateLogicalMatrix, 1), false},
    };
    for (const Case& c : cases) {
        block.S()->slots = {};
        RecorderBlock::Log().clear();
        EXPECT_EQ(RegisterWithSecondInput(c.second()).error, std::nullopt) << c.what;
        const std::string road = c.hostStructure ? "host" : "cli";
        EXPECT_EQ(RecorderBlock::Log(), std::vector<std::string>{road + " InitializeSizes"}) << c.what;
        EXPECT_EQ(block.S()->slots.mdlInitializeSizes != nullptr, c.hostStructure) << c.what;
    }
}

// What a flag call lacks.
enum class Missing { Nothing, FourthInput, Inputs, Structure, Outputs };

class FlagGuardTest : public FlagTableTest {
protected:
    // Calls the entry for a flag with `nrhs` inputs (at least four made),
    // the fourth holding `flag`, less what `missing` names; the recorder
    // "rec" answers for the block. Returns hvxErrMsgTxt's text, if any.
    std::optional<std::string> Call(double flag, int nrhs, Missing missing = Missing::Nothing)
    {
        block_->ClearErrorStatus();
        RecorderBlock::Log().clear();
        DeleteAllBlockObjects();
        Register(3.5, "rec");
        Inputs in;
        for (int i = 0; i < std::max(nrhs, 4); ++i)
            in.arrays.push_back(i == 3 ? dqvCreateDoubleScalar(flag) : dqvCreateDoubleMatrix(0, 0, dqvREAL));
        auto view = in.View();
        if (missing == Missing::FourthInput) view[3] = nullptr;
        dqvArray* out[2] = {nullptr, reinterpret_cast<dqvArray*>(block_->S())};
        if (missing == Missing::Structure) out[1] = nullptr;
        return quillon::CallEntry(hvxFunction, -1, missing == Missing::Outputs ? nullptr : out, nrhs,
                                  missing == Missing::Inputs ? nullptr : view.data());
    }

    // What the recorder logged, but its deletion.
    static std::vector<std::string> RecorderCalls()
    {
        std::vector<std::string> calls;
        for (const auto& op : RecorderBlock::Log())
            if (op != "rec deleted") calls.push_back(op);
        return calls;
    }
};

// A flag call needs its structure (second output) and its flag (fourth
// input). Without them the entry does nothing, even when the array of inputs
// holds a flag past the count that the host gave.
TEST_F(FlagGuardTest, FlagCallWithoutStructureOrFourthInputDoesNothing)
{
    struct Case {
        const char* what;
        double flag;
        int nrhs;
        Missing missing;
        std::optional<std::string> error;
        std::vector<std::string> calls;
    };
    const std::string varHit = "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT and add "
                               "a mdlGetTimeOfNextVarHit routine";
    const Case cases[] = {
        // What the same arrays do when nothing is missing.
        {"four inputs, flag 101", 101, 4, Missing::Nothing, std::nullopt, {"rec InitializeSampleTimes"}},
        {"four inputs, flag 103", 103, 4, Missing::Nothing, varHit, {}},
        {"five inputs, flag 101", 101, 5, Missing::Nothing, std::nullopt, {"rec InitializeSampleTimes"}},
        {"six inputs, flag 103", 103, 6, Missing::Nothing, varHit, {}},
        {"three inputs, flag 101", 101, 3, Missing::Nothing, std::nullopt, {}},
        {"three inputs, flag 103", 103, 3, Missing::Nothing, std::nullopt, {}},
        {"no inputs counted", 101, 0, Missing::Nothing, std::nullopt, {}},
        // Read as flag 0, a null fourth input would set the invalid-flag text.
        {"fourth input null", 101, 4, Missing::FourthInput, std::nullopt, {}},
        {"no array of inputs", 101, 4, Missing::Inputs, std::nullopt, {}},
        {"second output null", 101, 4, Missing::Structure, std::nullopt, {}},
        {"no array of outputs", 101, 4, Missing::Outputs, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.flag, c.nrhs, c.missing), std::nullopt) << c.what;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.what;
        EXPECT_EQ(RecorderCalls(), c.calls) << c.what;
    }
}

// A flag value that no int holds is an unknown flag. Its conversion to int
// would be undefined (2^32 + 119 may come out as 119, mdlVGN); the sanitizer
// build reports any such conversion.
TEST_F(FlagGuardTest, FlagOutsideTheIntRangeIsInvalid)
{
    struct Case {
        double flag;
        std::optional<std::string> error;
        std::vector<std::string> calls;
    };
    const std::string invalid = "Invalid flag encountered in dravent";
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {119.0, std::nullopt, {"rec WriteVgnParameters"}},
        {4294967296.0 + 119.0, invalid, {}},
        {-4294967296.0 + 119.0, invalid, {}},
        {3e9, invalid, {}},
        {-3e9, invalid, {}},
        {2147483648.0, invalid, {}},
        {-2147483649.0, invalid, {}},
        {std::nan(""), invalid, {}},
        {inf, invalid, {}},
        {-inf, invalid, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.flag, 4), std::nullopt) << c.flag;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.flag;
        EXPECT_EQ(RecorderCalls(), c.calls) << c.flag;
    }
}

} // namespace
} // namespace zelmar_test
