// The evaluation helpers: exact system-type comparison and a host left clean.
#include "plugin_fixture.h"

#include "host_helpers.h"

namespace zelmar_test {
namespace {

using HostHelpersTest = PluginTest;

void ExpectHostClean()
{
    EXPECT_EQ(quillon::PeekVariable("global", "ZelMar_BlockHandle"), nullptr);
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("ZelMar_BlockHandle"));
    for (const char* name : {"ZelMar_BlockMaskType", "ZelMar_BlockPathNameChar", "ZelMar_ErrMsg", "ZelMar_ExecSys",
                             "ZelMar_SysType", "ZelMar_IsHandle"})
        EXPECT_EQ(quillon::PeekVariable("caller", name), nullptr) << name;
}

TEST_F(HostHelpersTest, SystemTypeComparisonIsExact)
{
    const std::string preset = "Error in execution of eval string: \"zelmar_get_execsys2(ZelMar_BlockHandle)\"!";
    const std::string unknown = "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";
    ASSERT_EQ(preset.size(), 77u);
    ASSERT_EQ(unknown.size(), 77u);
    struct Case {
        std::optional<quillon::ExecSystem> answer;
        std::int32_t code;
        std::string error;
        std::string execSys;
        std::optional<std::string> staleSysType = {};  // "ZelMar_SysType" left in the caller workspace
    };
    const Case cases[] = {
        {quillon::ExecSystem{"", "fr_host", "host"}, 1, "", "fr_host"},
        {quillon::ExecSystem{"", "a", "kel"}, 2, "", "a"},
        {quillon::ExecSystem{"", "b", "opalrt"}, 3, "", "b"},
        {quillon::ExecSystem{"", "c", "krt"}, 4, "", "c"},
        {quillon::ExecSystem{"", "d", "HOST"}, 0, unknown, "d"},
        {quillon::ExecSystem{"", "e", "kel "}, 0, unknown, "e"},
        {quillon::ExecSystem{"", "", ""}, 0, unknown, ""},
        {quillon::ExecSystem{"broken", "f", "host"}, 1, "broken", "f"},
        {quillon::ExecSystem{"broken", "g", "other"}, 0, unknown, "g"},
        {std::nullopt, 0, unknown, "untouched"},
        // A failing script with a known type left from before: the preset
        // text stands, as no error text was read.
        {std::nullopt, 1, preset, "untouched", "host"},
    };
    for (const Case& c : cases) {
        quillon::SetBlock(3.0, {std::string("ZELMARConfig"), "b", c.answer});
        if (c.staleSysType) {
            dqvArray* stale = quillon::CreateString(*c.staleSysType);
            hvxPutVariable("caller", "ZelMar_SysType", stale);
            dqvDestroyArray(stale);
        }
        std::string execSys = "untouched", error;
        std::int32_t code = -7;
        GetExecutionSystem(3.0, execSys, code, error);
        EXPECT_EQ(code, c.code) << c.execSys;
        EXPECT_EQ(error, c.error) << c.execSys;
        EXPECT_EQ(execSys, c.execSys);
        ExpectHostClean();
    }
}

TEST_F(HostHelpersTest, MaskTypeAndNameLeaveNoVariableBehind)
{
    quillon::SetBlock(4.0, {std::string("FlexRayPackPDU"), "Pack PDU 1", std::nullopt});
    EXPECT_EQ(GetBlockMaskType(4.0), "FlexRayPackPDU");
    ExpectHostClean();
    EXPECT_EQ(GetBlockName(4.0), "Pack PDU 1");
    ExpectHostClean();
    // Unknown handle: get_param fails, the answers are empty.
    EXPECT_EQ(GetBlockMaskType(5.0), "");
    EXPECT_EQ(GetBlockName(5.0), "");
    ExpectHostClean();
}

TEST_F(HostHelpersTest, CallerReadersTellAbsentAndTextlessVariables)
{
    dqvArray* number = dqvCreateDoubleScalar(2.5);
    dqvArray* empty = quillon::CreateString("");
    hvxPutVariable("caller", "num", number);
    hvxPutVariable("caller", "empty", empty);
    dqvDestroyArray(number);
    dqvDestroyArray(empty);

    std::string text = "kept";
    EXPECT_FALSE(GetCallerString("absent", text));
    EXPECT_FALSE(GetCallerString("num", text));  // no text form: as if absent
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(GetCallerString("empty", text));
    EXPECT_EQ(text, "");

    double value = 9.0;
    EXPECT_FALSE(GetCallerScalar("absent", value));
    EXPECT_EQ(value, 9.0);
    EXPECT_TRUE(GetCallerScalar("num", value));
    EXPECT_EQ(value, 2.5);
}

} // namespace
} // namespace zelmar_test
