// The evaluation helpers: exact system-type comparison and a host left clean.
#include "plugin_fixture.h"

#include "host_helpers.h"
#include "mask_values.h"

#include <functional>

namespace zelmar_test {
namespace {

using HostHelpersTest = PluginTest;

// Checks that a helper call left nothing in the host. The global handle variable must be gone and
// no longer visible from the caller, and each of the six caller scratch variables in the list must
// be absent. The streamed name tells which one was still there.
void ExpectHostClean()
{
    EXPECT_EQ(quillon::PeekVariable("global", "ZelMar_BlockHandle"), nullptr);
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("ZelMar_BlockHandle"));
    for (const char* name : {"ZelMar_BlockMaskType", "ZelMar_BlockPathNameChar", "ZelMar_ErrMsg", "ZelMar_ExecSys",
                             "ZelMar_SysType", "ZelMar_IsHandle"})
        EXPECT_EQ(quillon::PeekVariable("caller", name), nullptr) << name;
}

// GetExecutionSystem maps the script's system type to a code by exact comparison: "host" gives 1,
// "kel" 2, "opalrt" 3 and "krt" 4. "HOST", "kel " and "" each give code 0 with the unknown-type
// message. In those cases the exec system text is still copied out.
TEST_F(HostHelpersTest, SystemTypeComparisonIsExact)
{
    const std::string preset = "Error in execution of eval string: \"zelmar_get_execsys2(ZelMar_BlockHandle)\"!";
    const std::string unknown = "Unknown ZELMAR system type found (must be \"kel\", \"host\", \"opalrt\" or  \"krt\")!";
    // The preset message and the unknown-type message are both exactly 77 characters long, and
    // these asserts fail first if either text changes.
    ASSERT_EQ(preset.size(), 77u);
    ASSERT_EQ(unknown.size(), 77u);
    struct Case {
        std::optional<quillon::ExecSystem> answer;
        std::int32_t code;
        std::string error;
        std::string execSys;
        std::optional<std::string> staleSysType = {};  // "ZelMar_SysType" left in the caller workspace
    };
    // Each answer holds the script's error text, exec system and system type. A non-empty error
    // text becomes the output only when the type is known: "broken" with "host" gives code 1 and
    // "broken". With an unknown type, the unknown-type message wins. A failing script (nullopt)
    // leaves execSys untouched.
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
        // Each case sets handle 3.0 afresh with mask type ZELMARConfig, name "b" and this case's
        // script answer.
        quillon::SetBlock(3.0, {std::string("ZELMARConfig"), "b", c.answer});
        // Only the last case plants a stale "host" system type. The call then reads that type and
        // returns code 1, while the preset text stays as the error.
        if (c.staleSysType) {
            dqvArray* stale = quillon::CreateString(*c.staleSysType);
            hvxPutVariable("caller", "ZelMar_SysType", stale);
            dqvDestroyArray(stale);
        }
        // The outputs start at sentinel values so each case shows which of them the call writes. A
        // failing script leaves execSys as "untouched", and -7 never survives, since every
        // expected code lies from 0 to 4.
        std::string execSys = "untouched", error;
        std::int32_t code = -7;
        GetExecutionSystem(3.0, execSys, code, error);
        EXPECT_EQ(code, c.code) << c.execSys;
        EXPECT_EQ(error, c.error) << c.execSys;
        EXPECT_EQ(execSys, c.execSys);
        // This check runs after every case, including the stale-type one, so the planted
        // ZelMar_SysType must also be gone afterwards.
        ExpectHostClean();
    }
}

// Mask type and block name are read through the host for handle 4.0, and both calls must leave no
// scratch variable. An unknown handle yields empty strings, not an error.
TEST_F(HostHelpersTest, MaskTypeAndNameLeaveNoVariableBehind)
{
    quillon::SetBlock(4.0, {std::string("FlexRayPackPDU"), "Pack PDU 1", std::nullopt});
    EXPECT_EQ(GetBlockMaskType(4.0), "FlexRayPackPDU");
    ExpectHostClean();
    // The name's clearing statement also clears "ZelMar_BlockPathName",
    // which no statement sets.
    dqvArray* stale = quillon::CreateString("stale");
    hvxPutVariable("caller", "ZelMar_BlockPathName", stale);
    dqvDestroyArray(stale);
    EXPECT_EQ(GetBlockName(4.0), "Pack PDU 1");
    ExpectHostClean();
    EXPECT_EQ(quillon::PeekVariable("caller", "ZelMar_BlockPathName"), nullptr);
    // Unknown handle: get_param fails, the answers are empty.
    EXPECT_EQ(GetBlockMaskType(5.0), "");
    EXPECT_EQ(GetBlockName(5.0), "");
    ExpectHostClean();
}

// GetCallerString returns false and keeps its output both for a missing variable and for a numeric
// one. An empty string counts as present and clears the output. GetCallerScalar keeps 9.0 when the
// variable is absent and reads 2.5 when it is there.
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
    // An empty text variable is present: the call returns true and "kept" becomes "".
    EXPECT_TRUE(GetCallerString("empty", text));
    EXPECT_EQ(text, "");

    double value = 9.0;
    EXPECT_FALSE(GetCallerScalar("absent", value));
    EXPECT_EQ(value, 9.0);
    EXPECT_TRUE(GetCallerScalar("num", value));
    EXPECT_EQ(value, 2.5);
}

// Every helper destroys the arrays it makes and frees the texts it copies,
// whether its host calls answer or fail: the host counts what the plug-in
// still holds, and each call must leave that count as it found it.
TEST_F(HostHelpersTest, HelpersLeaveNoArrayOrTextOfTheHostBehind)
{
    const std::string longText(40, 'x');  // too long to be kept inside a string
    // Block 1.0 gets a mask whose "Text" field is 40 characters and whose "Empty" field is empty.
    // Together with the numeric field added below, the mask-field cases cover a long, an empty and
    // a non-text value.
    auto& block = AddBlock(1.0, "ZELMARConfig", DemoMask("ZELMARConfig", {{"Text", longText}, {"Empty", ""}}));
    BlockStructure* S = block.S();
    // Adds a numeric "Number" field to the block's first dialog parameter, the mask struct, for
    // the case of a field without text.
    quillon::SetField(const_cast<dqvArray*>(GetDialogParam(S, 0)), "Number", dqvCreateDoubleScalar(4));
    quillon::SetBlock(2.0, {std::string("ZELMARConfig"), "b", std::nullopt});  // the script fails
    dqvArray* text = quillon::CreateString(longText);
    hvxPutVariable("caller", "CallerText", text);
    dqvDestroyArray(text);
    dqvArray* number = dqvCreateDoubleScalar(2.0);
    hvxPutVariable("caller", "CallerNumber", number);
    dqvDestroyArray(number);

    // Each factory returns a no-argument call bound to its argument, so every row of the table has
    // the same shape. Results are discarded because only the host holdings are compared.
    const auto callerString = [](const char* name) {
        return [name] {
            std::string value;
            GetCallerString(name, value);
        };
    };
    const auto executionSystem = [](double handle) {
        return [handle] {
            std::string execSys, error;
            std::int32_t code = 0;
            GetExecutionSystem(handle, execSys, code, error);
        };
    };
    const auto maskField = [S](const char* name) {
        return [S, name] {
            std::string value, error;
            GetMaskField(S, name, value, error);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"hand-over", [] { HandOverBlockHandle(1.0); }},
        {"caller text", callerString("CallerText")},
        {"caller number without text", callerString("CallerNumber")},
        {"absent caller variable", callerString("Absent")},
        {"mask type", [] { GetBlockMaskType(1.0); }},
        {"mask type of an unknown block", [] { GetBlockMaskType(9.0); }},
        {"name", [] { GetBlockName(1.0); }},
        {"name of an unknown block", [] { GetBlockName(9.0); }},
        {"execution system", executionSystem(1.0)},
        {"failing script", executionSystem(2.0)},
        {"mask field", maskField("Text")},
        {"empty mask field", maskField("Empty")},
        {"mask field without text", maskField("Number")},
        {"missing mask field", maskField("Missing")},
        {"purge of a live and a dead handle",
         [this] {
             // Handle 1.0 has a block and 9.0 has none, so the purge meets both a live and a dead
             // entry.
             Register(1.0, "live");
             Register(9.0, "dead");
             PurgeRegistry();
         }},
        {"factory", [S] { CreateBlockObject(1.0, S); }},
        {"factory refusing", [S] { CreateBlockObject(9.0, S); }},
        {"sizing",
         [&block, S] {
             // The status is cleared first so that the expectation sees only this sizing's
             // outcome.
             block.ClearErrorStatus();
             mdlInitializeSizes(S);
             EXPECT_EQ(block.ErrorStatus(), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        // Objects left by earlier cases, such as the factory's or the registrations', are deleted
        // before the snapshot. Otherwise a call that deletes them could lower the count and hide a
        // leak of its own.
        DeleteAllBlockObjects();
        const quillon::ExtensionHoldings before = quillon::HeldByExtensions();
        c.call();
        EXPECT_EQ(quillon::HeldByExtensions(), before) << c.what;
    }
}

} // namespace
} // namespace zelmar_test
