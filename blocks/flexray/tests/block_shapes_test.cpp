// The shapes the block classes share.
#include "plugin_fixture.h"

#include "block_shapes.h"
#include "dravent/block_structure.h"

#include <cmath>
#include <limits>

namespace zelmar_test {
namespace {

using BlockShapesTest = PluginTest;

// ShapeBlock has empty overrides and exposes its class-level sizesMessage and vgnMessage buffers,
// so the tests can hand them to the shared helpers without any block behaviour getting in the way.
struct ShapeBlock final : BlockClass<ShapeBlock> {
    void InitializeSizes(BlockStructure*) override {}
    void WriteVgnParameters(BlockStructure*) override {}
    static MessageBuffer& Sizes() { return sizesMessage; }
    static MessageBuffer& Vgn() { return vgnMessage; }
};

// A second class whose sizes buffer is kept apart from ShapeBlock's.
// BlockErrorsAreCutAndKeptPerClass shows this: ShapeBlock's text still starts "100% of " after
// OtherBlock reports.
struct OtherBlock final : BlockClass<OtherBlock> {
    void InitializeSizes(BlockStructure*) override {}
    void WriteVgnParameters(BlockStructure*) override {}
    static MessageBuffer& Sizes() { return sizesMessage; }
};

// Exactly -1.0 is treated apart from every other value: it gets offset 1.0 and flags 0x1001 become
// 0x801. The value -1.0000001 is near -1 but not equal to it, so it is kept as the sample time
// with offset 0 and the flags untouched.
TEST_F(BlockShapesTest, SampleTimeFromTheSecondDialogParameter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double param;
        double sampleTime;
        double offset;
        std::uint32_t flags;  // starting from 0x1001
    };
    const Case cases[] = {
        {-1.0, -1.0, 1.0, 0x801},
        {-1.0000001, -1.0000001, 0.0, 0x1001},
        {0.0, 0.0, 0.0, 0x1001},
        {0.01, 0.01, 0.0, 0x1001},
        {nan, nan, 0.0, 0x1001},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ZELMARConfig", {}, "kel", c.param);
        SetFlags(block.S(), 0x1001);
        SampleTimeFromParam(block.S());
        // NaN never compares equal to itself, so a NaN case can only be checked with isnan.
        if (std::isnan(c.sampleTime)) EXPECT_TRUE(std::isnan(block.SampleTime()));
        else EXPECT_EQ(block.SampleTime(), c.sampleTime);
        EXPECT_EQ(block.OffsetTime(), c.offset) << c.param;
        EXPECT_EQ(GetFlags(block.S()), c.flags) << c.param;
        EXPECT_EQ(block.ErrorStatus(), std::nullopt);
    }
}

TEST_F(BlockShapesTest, SampleTimeWithoutADoubleIsRefused)
{
    // A string and a 0x0 double matrix both lack a real double value. Each is refused with the
    // same message, and no sample time is set.
    for (dqvArray* param : {quillon::CreateString("0.1"), dqvCreateDoubleMatrix(0, 0, dqvREAL)}) {
        dravent::HostBlockOptions options;
        options.dialogParams = {MakeMask({}), param};
        dravent::HostBlock block(std::move(options));
        SampleTimeFromParam(block.S());
        EXPECT_EQ(block.ErrorStatus(), "Invalid sample time: dialog parameter 2 must hold a real double value");
        EXPECT_FALSE(block.SampleTimeSet());
    }
    // Default options give a block with no dialog parameters, which gets the same message as a
    // wrong type.
    dravent::HostBlock none{dravent::HostBlockOptions{}};
    SampleTimeFromParam(none.S());
    EXPECT_EQ(none.ErrorStatus(), "Invalid sample time: dialog parameter 2 must hold a real double value");
    EXPECT_FALSE(none.SampleTimeSet());
}

TEST_F(BlockShapesTest, ParamCount)
{
    struct Case {
        int count;
        bool ok;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {2, true, std::nullopt},
        {3, false, std::string("2 input args expected, 3 passed")},
        {1, false, std::string("2 input args expected, 1 passed")},
        {0, false, std::string("2 input args expected, 0 passed")},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ZELMARConfig");
        // The parameter count is overwritten directly, so CheckParamCount sees the case's value
        // whatever the fixture passed. Only 2 is accepted, and each other count reports "expected,
        // passed".
        block.S()->numDialogParams = c.count;
        EXPECT_EQ(CheckParamCount(block.S(), ShapeBlock::Sizes()), c.ok);
        // sizes[7] holds the expected count of 2 in every case, accepted or not.
        EXPECT_EQ(block.S()->sizes[7], 2);
        EXPECT_EQ(block.ErrorStatus(), c.error);
    }
}

TEST_F(BlockShapesTest, FinishSizesSetsTheCommonEnd)
{
    struct Case {
        SizesEnd end;
        std::vector<int> registerCalls;
        int modes;        // preset 5
        std::int32_t systemType;  // preset 3
    };
    const Case cases[] = {
        {{0, 1, false, true, true}, {}, 0, 0},
        {{1, 0, true, true, false}, {0}, 0, 3},
        {{0, 0, true, false, false}, {0}, 5, 3},
    };
    for (const Case& c : cases) {
        auto& block = AddBlock(1.0, "ZELMARConfig");
        BlockStructure* S = block.S();
        ShapeBlock object;
        object.systemType = 3;
        // Fields preset to 9 and flags preset to all ones make both the zeroing and the clearing
        // of bits visible after the call.
        for (int f : {0, 1, 6, 8, 9, 10, 20}) S->sizes[f] = 9;
        S->sizes[22] = 5;
        SetFlags(S, 0xFFFFFFFF);
        SetOptions(S, 0x12345678);
        S->dialogParamAttributes[0] = S->dialogParamAttributes[1] = 0x6;

        // The three cases show what the three booleans of SizesEnd do. A true first boolean gives
        // one register call with 0. A true second boolean sets sizes[22] to 0, where false keeps
        // the preset 5. A true third boolean sets systemType to 0, where false keeps the preset 3.
        FinishSizes(S, object, c.end);
        for (int f : {0, 1, 10, 20}) EXPECT_EQ(S->sizes[f], 0) << f;
        EXPECT_EQ(S->sizes[6], 1);
        EXPECT_EQ(S->sizes[8], c.end.iwork);
        EXPECT_EQ(S->sizes[9], c.end.rwork);
        EXPECT_EQ(S->sizes[22], c.modes);
        // 0xFFFFFFFF becomes 0xFF97FFFF, so exactly the bits 0x00680000 are cleared and every
        // other bit survives.
        EXPECT_EQ(GetFlags(S), 0xFF97FFFFu);
        // The options end as 0x00280020 whatever they held before, so FinishSizes replaces them
        // rather than adding bits to them.
        EXPECT_EQ(GetOptions(S), 0x00280020u);
        // Both dialog parameter attributes go from 0x6 to 0x1.
        EXPECT_EQ(block.DialogParamAttribute(0), 0x1u);
        EXPECT_EQ(block.DialogParamAttribute(1), 0x1u);
        EXPECT_EQ(block.RegisterCountCalls(), c.registerCalls);
        EXPECT_EQ(object.systemType, c.systemType);
    }
}

TEST_F(BlockShapesTest, FinishSizesKeepsOtherFlagBitsAndSkipsAMissingCountRegistration)
{
    dravent::HostBlockOptions options;
    options.registerCount = false;
    options.dialogParams = {MakeMask({}), dqvCreateDoubleScalar(0)};
    dravent::HostBlock block(std::move(options));
    // Starting from 0x00680001 exposes what the all-ones start hid: bits 0x00680000 are cleared,
    // bit 0x00100000 is set, and bit 0x1 is kept.
    SetFlags(block.S(), 0x00680001);
    ShapeBlock object;
    FinishSizes(block.S(), object, {0, 0, true, true, false});
    EXPECT_EQ(GetFlags(block.S()), 0x00100001u);
    // With registerCount off, no count registration is called even though the first boolean asks
    // for one.
    EXPECT_TRUE(block.RegisterCountCalls().empty());
}

TEST_F(BlockShapesTest, FinishSignalSizesLeavesFlagsAndTunability)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    SetFlags(block.S(), 0x00680001);
    block.S()->dialogParamAttributes[0] = 0x6;
    // Unlike FinishSizes, this sets only the options (to 0x00080020) and sizes[6]. Flags and the
    // tunability attribute stay as they were.
    FinishSignalSizes(block.S());
    EXPECT_EQ(GetOptions(block.S()), 0x00080020u);
    EXPECT_EQ(GetFlags(block.S()), 0x00680001u);
    EXPECT_EQ(block.DialogParamAttribute(0), 0x6u);
    EXPECT_EQ(block.S()->sizes[6], 1);
}

TEST(PlaceholderTest, ClassSetsAndExactComparison)
{
    struct Case {
        const char* label;
        unsigned set;
        bool placeholder;
    };
    // A label is a placeholder only if it is matched exactly, with case and spacing, and its class
    // is in the given set. "<>" counts only under kEmptyLabel, and no ordinary or empty label ever
    // does, even with every class bit set.
    const Case cases[] = {
        {"<>", kEmptyLabel, true},
        {"<>", kNoConfigurationData | kNoReceiveFrame, false},
        {"<> ", kEmptyLabel, false},
        {"<No configuration data found>", kNoConfigurationData, true},
        {"<No Configuration data found>", kNoConfigurationData, false},
        {"<No receive frame found>", kNoReceiveFrame | kEmptyLabel, true},
        {"<No receive frame found>", kNoTransmitFrame, false},
        {"<No transmit frame found>", kNoTransmitFrame, true},
        {"Frame_12", ~0u, false},
        {"", ~0u, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlaceholderLabel(c.label, c.set), c.placeholder) << c.label;
}

TEST(CheckBoxTest, OnlyOnIsOn)
{
    EXPECT_TRUE(IsOn("on"));
    // Only the exact lowercase "on" counts as on: case, surrounding spaces and "1" all fail.
    for (const char* off : {"On", "ON", " on", "on ", "", "off", "1"}) EXPECT_FALSE(IsOn(off)) << off;
}

TEST_F(BlockShapesTest, BlockErrorsAreCutAndKeptPerClass)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    const std::string value(2000, 'v');
    // "%" in the plain text is not read as a format, and a 2008-character text is cut to 1023
    // characters.
    ReportBlockError(block.S(), ShapeBlock::Sizes(), "100% of " + value);
    EXPECT_EQ(block.ErrorStatus(), ("100% of " + value).substr(0, 1023));

    // The format is expanded first, and the result is then cut to 1023 characters.
    ReportBlockErrorFormat(block.S(), ShapeBlock::Vgn(), "Unsupported data type found: \"%s\"", value.c_str());
    EXPECT_EQ(block.ErrorStatus(), ("Unsupported data type found: \"" + value + "\"").substr(0, 1023));
    // The block status follows the latest report, while each class keeps its own buffer text.
    ReportBlockError(block.S(), OtherBlock::Sizes(), "other class");
    EXPECT_EQ(std::string(ShapeBlock::Sizes().text).substr(0, 8), "100% of ");
    EXPECT_EQ(block.ErrorStatus(), "other class");
}

TEST_F(BlockShapesTest, ParamRecordIsFilledAndWrittenWhole)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    // Values go in unchanged; a name without a text gives an empty value.
    const char* kTemplate = "ZELMARKFunParameters {\n        A  \"%{A}\"\n        B  %{B}\n        A  %{A}\n      }\n";
    RecordTexts texts;
    // The value holds a quote, printf directives and a placeholder so that the output can show it
    // is inserted verbatim and never expanded a second time.
    texts["A"] = "x\"%s%d%{B}";
    EXPECT_EQ(WriteParamRecord(block.S(), ShapeBlock::Vgn(), kTemplate, texts), 1);
    ASSERT_EQ(block.Records().size(), 1u);
    EXPECT_EQ(block.Records()[0].text,
              "ZELMARKFunParameters {\n        A  \"x\"%s%d%{B}\"\n        B  \n        A  x\"%s%d%{B}\n      }\n");

    // When the host refuses records, WriteParamRecord returns 0 and sets no error.
    block.SetAcceptRecords(false);
    EXPECT_EQ(WriteParamRecord(block.S(), ShapeBlock::Vgn(), kTemplate, texts), 0);
    EXPECT_EQ(block.ErrorStatus(), std::nullopt);
}

TEST_F(BlockShapesTest, ParamRecordThatDoesNotFitIsNotWritten)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    const char* kTemplate = "R {\n  %{V}\n}\n";  // 9 characters around the value
    RecordTexts texts;
    // 8182 characters of value plus 9 of template make exactly 8191, which still fits.
    texts["V"] = std::string(8191 - 9, 'f');
    EXPECT_EQ(WriteParamRecord(block.S(), ShapeBlock::Vgn(), kTemplate, texts), 1);
    ASSERT_EQ(block.Records().size(), 1u);
    EXPECT_EQ(block.Records()[0].text.size(), 8191u);

    // 8183 plus 9 make 8192, one character too many. The record is refused whole, the record count
    // stays 1, and the message gives the length.
    texts["V"] = std::string(8191 - 8, 't');
    EXPECT_EQ(WriteParamRecord(block.S(), ShapeBlock::Vgn(), kTemplate, texts), 0);
    EXPECT_EQ(block.Records().size(), 1u);
    EXPECT_EQ(block.ErrorStatus(),
              "Parameter record of 8192 characters exceeds the 8191 characters of the record buffer");
}

TEST_F(BlockShapesTest, MaskDataAndSizesOnlyMode)
{
    auto& block = AddBlock(1.0, "ZELMARConfig");
    EXPECT_TRUE(HasMaskData(block.S()));
    EXPECT_FALSE(IsSizesCallOnly(block.S()));
    block.S()->modelInfo->simulationMode = 1;
    // A simulation mode of 1 makes IsSizesCallOnly true.
    EXPECT_TRUE(IsSizesCallOnly(block.S()));
    // Only mode 1 asks for sizes alone.
    block.S()->modelInfo->simulationMode = 2;
    EXPECT_FALSE(IsSizesCallOnly(block.S()));

    dravent::HostBlockOptions options;
    // An empty struct as the first dialog parameter gives no mask data, even though a valid sample
    // time follows it.
    options.dialogParams = {quillon::CreateEmptyStruct(), dqvCreateDoubleScalar(0)};
    dravent::HostBlock empty(std::move(options));
    EXPECT_FALSE(HasMaskData(empty.S()));
}

} // namespace
} // namespace zelmar_test
