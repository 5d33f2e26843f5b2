// The statement evaluator behind hvxEvalString.
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The execution system given to block 1.5; the "execution system" case reads it back as error text
// '', system 'fr_host' and type 'host', in that order.
const quillon::ExecSystem kHost{"", "fr_host", "host"};

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing runs before the blocks are set, so every test starts from the same three
        // blocks.
        Reset();
        // Block 1.5 has every property, 2.5 has no mask type and no execution system, and 3.5 has
        // an empty mask type and an execution system that carries an error text.
        quillon::SetBlock(1.5, {std::string("ZELMARConfig"), "Config", kHost});
        quillon::SetBlock(2.5, {std::nullopt, "NoMaskType", std::nullopt});
        quillon::SetBlock(3.5, {std::string(""), "Plain", quillon::ExecSystem{"bad block", "x", "kel"}});
    }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        // Turns off every failure switch a test may have set, so a failing function does not carry
        // over into later tests.
        for (const char* f : {"get_param", "ishandle", "zelmar_get_execsys2"}) quillon::SetFunctionFails(f, false);
        quillon::ClearWorkspaces();
        quillon::ClearBlocks();
        quillon::ReclaimCallMemory();
    }

    // The handle goes into the global workspace, as the helper statements expect; the caller sees
    // it only after a statement declares it global. The put copies the value, so the local array
    // is destroyed at once.
    static void PutHandle(double handle)
    {
        dqvArray* a = dqvCreateDoubleScalar(handle);
        ASSERT_EQ(hvxPutVariable("global", "ZelMar_BlockHandle", a), 0);
        dqvDestroyArray(a);
    }

    // A caller variable as text: "-" when absent, 'text', a number, or true/false.
    static std::string Caller(const std::string& name)
    {
        // PeekVariable reads without handing the value out, so inspecting a result adds nothing to
        // the call's outstanding memory.
        const dqvArray* v = quillon::PeekVariable("caller", name);
        if (!v) return "-";
        switch (dqvGetClassID(v)) {
        case dqvCHAR_CLASS: {
            char* t = dqvArrayToString(v);
            std::string s = "'" + std::string(t) + "'";
            dqvFree(t);
            return s;
        }
        case dqvLOGICAL_CLASS: return dqvGetScalar(v) != 0.0 ? "true" : "false";
        // Nonempty doubles render through std::to_string, for example 1.0 becomes "1.000000"; the
        // empty matrix renders as "[]".
        case dqvDOUBLE_CLASS: return dqvGetNumberOfElements(v) == 0 ? "[]" : std::to_string(dqvGetScalar(v));
        case dqvSTRUCT_CLASS: return "struct";
        }
        return "?";
    }
};

// The helper statements the tests run: each declares the handle global and assigns the result of
// one host function to one or more caller variables.
constexpr const char* kMaskType =
    "global ZelMar_BlockHandle;ZelMar_BlockMaskType=get_param(ZelMar_BlockHandle,'MaskType');";
constexpr const char* kName =
    "global ZelMar_BlockHandle;ZelMar_BlockPathNameChar=get_param(ZelMar_BlockHandle,'Name');";
constexpr const char* kIsHandle = "global ZelMar_BlockHandle;ZelMar_IsHandle=ishandle(ZelMar_BlockHandle);";
constexpr const char* kExecSys =
    "global ZelMar_BlockHandle;[ZelMar_ErrMsg,ZelMar_ExecSys,ZelMar_SysType]=zelmar_get_execsys2(ZelMar_BlockHandle);";

TEST_F(EvaluatorTest, FunctionStatements)
{
    struct Case {
        const char* label;
        double handle;
        const char* statement;
        int rc;
        // Each case lists the expected result variables and how Caller() should render them; "-"
        // means the statement assigned nothing.
        std::vector<std::pair<const char*, const char*>> caller;   // variable, Caller() rendering
    } cases[] = {
        {"mask type", 1.5, kMaskType, 0, {{"ZelMar_BlockMaskType", "'ZELMARConfig'"}}},
        {"empty mask type", 3.5, kMaskType, 0, {{"ZelMar_BlockMaskType", "''"}}},
        {"no mask type", 2.5, kMaskType, 1, {{"ZelMar_BlockMaskType", "-"}}},
        {"mask type of a gone block", 9.5, kMaskType, 1, {{"ZelMar_BlockMaskType", "-"}}},
        {"name", 1.5, kName, 0, {{"ZelMar_BlockPathNameChar", "'Config'"}}},
        {"name of a gone block", 9.5, kName, 1, {{"ZelMar_BlockPathNameChar", "-"}}},
        {"ishandle live", 1.5, kIsHandle, 0, {{"ZelMar_IsHandle", "true"}}},
        {"ishandle gone", 9.5, kIsHandle, 0, {{"ZelMar_IsHandle", "false"}}},
        {"ishandle of a text", 1.5, "X=ishandle('Config');", 0, {{"X", "false"}}},
        {"execution system", 1.5, kExecSys, 0,
         {{"ZelMar_ErrMsg", "''"}, {"ZelMar_ExecSys", "'fr_host'"}, {"ZelMar_SysType", "'host'"}}},
        {"script error text", 3.5, kExecSys, 0,
         {{"ZelMar_ErrMsg", "'bad block'"}, {"ZelMar_ExecSys", "'x'"}, {"ZelMar_SysType", "'kel'"}}},
        {"failing script", 2.5, kExecSys, 1,
         {{"ZelMar_ErrMsg", "-"}, {"ZelMar_ExecSys", "-"}, {"ZelMar_SysType", "-"}}},
        {"script for a gone block", 9.5, kExecSys, 1, {{"ZelMar_ErrMsg", "-"}, {"ZelMar_SysType", "-"}}},
        {"fewer outputs", 1.5, "global ZelMar_BlockHandle;[E ; X]=zelmar_get_execsys2(ZelMar_BlockHandle)", 1,
         {{"E", "-"}}},
        {"blank-separated outputs", 1.5, "global ZelMar_BlockHandle;[E X]=zelmar_get_execsys2(ZelMar_BlockHandle)", 0,
         {{"E", "''"}, {"X", "'fr_host'"}}},
        {"one output", 1.5, "global ZelMar_BlockHandle;[E]=zelmar_get_execsys2(ZelMar_BlockHandle)", 0,
         {{"E", "''"}}},
        // Without the global declaration the caller does not see the handle.
        {"undeclared global", 1.5, "ZelMar_BlockMaskType=get_param(ZelMar_BlockHandle,'MaskType');", 1,
         {{"ZelMar_BlockMaskType", "-"}}},
        {"unknown parameter", 1.5, "global ZelMar_BlockHandle;X=get_param(ZelMar_BlockHandle,'Mask''Type');", 1,
         {{"X", "-"}}},
        {"parameter name not a text", 1.5, "global ZelMar_BlockHandle;X=get_param(ZelMar_BlockHandle,ZelMar_BlockHandle);",
         1, {{"X", "-"}}},
        {"too many outputs", 1.5, "global ZelMar_BlockHandle;[A,B]=ishandle(ZelMar_BlockHandle);", 1,
         {{"A", "-"}, {"B", "-"}}},
        {"unknown function", 1.5, "global ZelMar_BlockHandle;X=get_params(ZelMar_BlockHandle,'Name');", 1, {{"X", "-"}}},
        {"wrong argument count", 1.5, "global ZelMar_BlockHandle;X=get_param(ZelMar_BlockHandle);", 1, {{"X", "-"}}},
    };
    // The table covers success, failing lookups (no mask type, a handle not in the table, an
    // undeclared global, an unknown parameter or function, the wrong argument or output count) and
    // the output list forms: comma, blank, single and ';'-separated, where the last is rejected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Workspaces are emptied for each case, so a result left by an earlier case cannot pass
        // for this one's output.
        quillon::ClearWorkspaces();
        PutHandle(c.handle);
        EXPECT_EQ(hvxEvalString(c.statement), c.rc);
        // The last error text is empty exactly when the evaluation returned 0; on failure it is
        // printed to help diagnosis.
        EXPECT_EQ(quillon::LastEvalError().empty(), c.rc == 0) << quillon::LastEvalError();
        for (const auto& [var, want] : c.caller) EXPECT_EQ(Caller(var), want) << var;
    }
}

// A failing statement keeps what ran before it and stops what follows.
TEST_F(EvaluatorTest, FailureStopsTheRun)
{
    // The text never declares ZelMar_BlockHandle global, so the get_param fails; "global A" before
    // it has already run, while "global B" and the Y assignment after it never run.
    PutHandle(2.5);
    EXPECT_EQ(hvxEvalString("global A; X=get_param(ZelMar_BlockHandle,'Name'); global B; Y=ishandle(A)"), 1);
    EXPECT_TRUE(quillon::IsGlobalVisibleInCaller("A"));
    EXPECT_EQ(Caller("X"), "-");
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("B"));
    EXPECT_EQ(Caller("Y"), "-");
}

// A text that does not parse runs nothing, not even its valid beginning.
TEST_F(EvaluatorTest, SyntaxErrorRunsNothing)
{
    // The trailing "X=" is incomplete, so the text is rejected before it runs; "global A" has no
    // effect and no global A is created.
    EXPECT_EQ(hvxEvalString("global A; X="), 1);
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("A"));
    EXPECT_EQ(quillon::PeekVariable("global", "A"), nullptr);
    EXPECT_FALSE(quillon::LastEvalError().empty());
}

TEST_F(EvaluatorTest, GarbageIsAnErrorNotACrash)
{
    // 64 characters, one more than the longest variable name allowed.
    const std::string longName(64, 'a');
    // A long run of unclosed brackets, which must be reported as an error like any other malformed
    // text.
    const std::string huge(100000, '[');
    const std::string cases[] = {
        "global", "clear", "clear global", "global A,B", "global 'A'", "clear global 1A", "X=", "=ishandle(h)",
        "X ishandle(h)", "[X,Y=ishandle(h)", "[]=ishandle(h)", "[X,,Y]=ishandle(h)", "[[X]]=ishandle(h)",
        "X=ishandle(h", "X=ishandle(h))", "X=ishandle(,)", "X=ishandle(h,)", "X=ishandle('open)", "X=ishandle(h) extra",
        "X=ishandle(h)(1)", "1X=ishandle(h)", "_X=ishandle(h)", "X=ishandle(\"h\")", "X=3", "X=Y", "X='text'",
        "X=ishandle", "X==ishandle(h)", longName + "=ishandle(h)", "X=ishandle(" + longName + ")", "\xc3\xa9",
        "\x01", "%s%n%x", "X=get_param(h,'MaskType'", "ishandle(h)", "global A; global B; ]", huge,
    };
    // Each malformed text returns 1, sets an error text and never assigns X; the trace shows at
    // most 60 characters so that the huge text stays readable.
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(hvxEvalString(text.c_str()), 1);
        EXPECT_FALSE(quillon::LastEvalError().empty());
        EXPECT_EQ(Caller("X"), "-");
    }
    EXPECT_EQ(hvxEvalString(nullptr), 1);
    // Empty texts, or texts of only separators and blanks, hold no statements and succeed.
    for (const char* nothing : {"", ";", " ;; ", "\n"}) EXPECT_EQ(hvxEvalString(nothing), 0) << nothing;
}

// Random mixtures of the language's own pieces: each evaluation ends with
// 0 or 1 and leaves a consistent host behind (sanitizer builds check memory).
TEST_F(EvaluatorTest, RandomStatementsNeverCrash)
{
    const char* pieces[] = {"global", "clear", "X", "Y", "ZelMar_BlockHandle", "=", "(", ")", "[", "]", ",", ";",
                            " ", "'", "'MaskType'", "'Name'", "get_param", "ishandle", "zelmar_get_execsys2", "1",
                            "''", "\t", "\n", "#"};
    // A fixed-seed linear congruential generator makes every run produce the same 20000 texts; the
    // shift drops the low bits, which repeat over short periods.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    PutHandle(1.5);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Each text joins 0 to 11 random pieces; zero pieces gives the empty text.
        const unsigned n = next() % 12;
        for (unsigned k = 0; k < n; ++k) text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        const int rc = hvxEvalString(text.c_str());
        ASSERT_TRUE(rc == 0 || rc == 1) << text;
        // Handing out X on each round adds to outstanding memory; reclaiming every 100 rounds, and
        // once at the end, must bring the count back to zero.
        hvxGetVariable("caller", "X");
        if (i % 100 == 0) quillon::ReclaimCallMemory();
    }
    quillon::ReclaimCallMemory();
    EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);
}

TEST_F(EvaluatorTest, GlobalDeclarationLinksTheCallerName)
{
    // The put copies the value, so the local array can be destroyed immediately.
    dqvArray* one = dqvCreateDoubleScalar(1.0);
    hvxPutVariable("global", "A", one);
    dqvDestroyArray(one);
    // The global exists but is not yet visible from the caller.
    EXPECT_EQ(Caller("A"), "-");
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("A"));

    ASSERT_EQ(hvxEvalString("global A"), 0);
    EXPECT_TRUE(quillon::IsGlobalVisibleInCaller("A"));
    // After "global A" the caller sees the global's 1.0, rendered as "1.000000".
    EXPECT_EQ(Caller("A"), std::to_string(1.0));
    EXPECT_EQ(dqvGetScalar(hvxGetVariable("caller", "A")), 1.0);

    // An assignment through the link writes the global.
    ASSERT_EQ(hvxEvalString("A=ishandle(A)"), 0);
    EXPECT_EQ(dqvGetClassID(quillon::PeekVariable("global", "A")), dqvLOGICAL_CLASS);

    // clear removes the link only.
    ASSERT_EQ(hvxEvalString("clear A"), 0);
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("A"));
    EXPECT_EQ(Caller("A"), "-");
    EXPECT_NE(quillon::PeekVariable("global", "A"), nullptr);

    // clear global removes the global and the link.
    ASSERT_EQ(hvxEvalString("global A;clear global A"), 0);
    EXPECT_EQ(quillon::PeekVariable("global", "A"), nullptr);
    EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("A"));
    EXPECT_EQ(Caller("A"), "-");

    // Declaring a global that does not exist makes it [] and hides a local of that name.
    dqvArray* local = quillon::CreateString("local");
    hvxPutVariable("caller", "B", local);
    dqvDestroyArray(local);
    ASSERT_EQ(hvxEvalString("global B C"), 0);
    EXPECT_EQ(Caller("B"), "[]");
    EXPECT_EQ(Caller("C"), "[]");
    // After clear global removes the globals and links, clear B removes what remains of B in the
    // caller, and C is gone from the global workspace.
    ASSERT_EQ(hvxEvalString("clear global B C; clear B"), 0);
    EXPECT_EQ(Caller("B"), "-");
    EXPECT_EQ(quillon::PeekVariable("global", "C"), nullptr);
}

TEST_F(EvaluatorTest, CallerPutWritesThroughTheLink)
{
    // A put to a caller name that is linked to a global writes the global; the base workspace is
    // not touched.
    ASSERT_EQ(hvxEvalString("global G"), 0);
    dqvArray* v = dqvCreateDoubleScalar(3.0);
    hvxPutVariable("caller", "G", v);
    dqvDestroyArray(v);
    EXPECT_EQ(dqvGetScalar(quillon::PeekVariable("global", "G")), 3.0);
    EXPECT_EQ(quillon::PeekVariable("base", "G"), nullptr);
}

// The blockset's helper sequences, as it runs them, leave nothing behind,
// whether their statement succeeds or fails.
TEST_F(EvaluatorTest, HelperSequencesLeaveNoVariables)
{
    // Each sequence pairs a helper statement with the clearing text that follows it and the caller
    // variables the statement may set.
    struct Sequence {
        const char* statement;
        const char* clearing;
        std::vector<const char*> results;
    } sequences[] = {
        {kMaskType, "clear global ZelMar_BlockHandle; clear ZelMar_BlockMaskType;", {"ZelMar_BlockMaskType"}},
        {kName, "clear global ZelMar_BlockHandle; clear ZelMar_BlockPathName ZelMar_BlockPathNameChar;",
         {"ZelMar_BlockPathNameChar"}},
        {kIsHandle, "clear global ZelMar_BlockHandle;clear ZelMar_IsHandle;", {"ZelMar_IsHandle"}},
        {kExecSys, "clear global ZelMar_BlockHandle;clear ZelMar_ExecSys ZelMar_SysType ZelMar_ErrMsg;",
         {"ZelMar_ErrMsg", "ZelMar_ExecSys", "ZelMar_SysType"}},
    };
    for (const auto& s : sequences) {
        // 1.5 is a full block, 2.5 lacks the properties and 9.5 is not in the table, so the
        // statement may succeed or fail.
        for (double handle : {1.5, 2.5, 9.5}) {
            SCOPED_TRACE(std::string(s.statement) + " on " + std::to_string(handle));
            PutHandle(handle);
            // The result is ignored; the clearing must leave nothing behind either way. The
            // results are then handed out as an extension would read them.
            hvxEvalString(s.statement);
            for (const char* r : s.results) hvxGetVariable("caller", r);
            // Clearing names that were never set (for example ZelMar_BlockPathName, or the results
            // of a failed statement) is not an error.
            EXPECT_EQ(hvxEvalString(s.clearing), 0);
            EXPECT_EQ(quillon::PeekVariable("global", "ZelMar_BlockHandle"), nullptr);
            EXPECT_FALSE(quillon::IsGlobalVisibleInCaller("ZelMar_BlockHandle"));
            for (const char* r : s.results) EXPECT_EQ(Caller(r), "-") << r;
        }
    }
}

// Parsed statements are cached; their answers are not.
TEST_F(EvaluatorTest, RepeatedTextAnswersFromTheCurrentTable)
{
    PutHandle(1.5);
    ASSERT_EQ(hvxEvalString(kMaskType), 0);
    EXPECT_EQ(Caller("ZelMar_BlockMaskType"), "'ZELMARConfig'");
    // Same text, changed table: the second run must read the new mask type, not reuse the earlier
    // answer.
    quillon::SetBlock(1.5, {std::string("ZELMARSignalRead"), "Config", kHost});
    ASSERT_EQ(hvxEvalString(kMaskType), 0);
    EXPECT_EQ(Caller("ZelMar_BlockMaskType"), "'ZELMARSignalRead'");
    quillon::RemoveBlock(1.5);
    // The old result is cleared first, so "-" after the failing run shows that the failure wrote
    // nothing.
    hvxEvalString("clear ZelMar_BlockMaskType");
    EXPECT_EQ(hvxEvalString(kMaskType), 1);
    EXPECT_EQ(Caller("ZelMar_BlockMaskType"), "-");
    // A removed handle is not an error for ishandle; it gives false.
    ASSERT_EQ(hvxEvalString(kIsHandle), 0);
    EXPECT_EQ(Caller("ZelMar_IsHandle"), "false");
}

TEST_F(EvaluatorTest, FunctionsCanBeMadeToFail)
{
    PutHandle(1.5);
    struct Case {
        const char* function;
        const char* statement;
        const char* result;
    } cases[] = {
        {"get_param", kMaskType, "ZelMar_BlockMaskType"},
        {"ishandle", kIsHandle, "ZelMar_IsHandle"},
        {"zelmar_get_execsys2", kExecSys, "ZelMar_SysType"},
    };
    // Making a function that does not exist fail must not affect the real ones.
    quillon::SetFunctionFails("no_such_function", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        quillon::SetFunctionFails(c.function, true);
        // The result is cleared first, so "-" shows the failing function assigned nothing.
        hvxEvalString((std::string("clear ") + c.result).c_str());
        EXPECT_EQ(hvxEvalString(c.statement), 1);
        EXPECT_EQ(Caller(c.result), "-");
        // The others still answer.
        for (const auto& other : cases) {
            if (&other != &c) {
                EXPECT_EQ(hvxEvalString(other.statement), 0) << other.function;
            }
        }
        // After the switch is turned off the same statement succeeds again and sets its result.
        quillon::SetFunctionFails(c.function, false);
        EXPECT_EQ(hvxEvalString(c.statement), 0);
        EXPECT_NE(Caller(c.result), "-");
    }
}

// Removing one block from the table leaves the others answerable.
TEST_F(EvaluatorTest, BlockTableRemovalKeepsOthers)
{
    // Fifty blocks with handles 100.5 to 149.5, mask types "T0" to "T49"; the even ones are then
    // removed, which moves entries inside the compact table.
    for (int i = 0; i < 50; ++i) quillon::SetBlock(100.5 + i, {std::string("T") + std::to_string(i), "b", kHost});
    for (int i = 0; i < 50; i += 2) quillon::RemoveBlock(100.5 + i);
    for (int i = 0; i < 50; ++i) {
        PutHandle(100.5 + i);
        // X is cleared on each round so that a removed block's "-" is not hidden by the previous
        // block's result.
        hvxEvalString("clear X");
        const int rc = hvxEvalString("global ZelMar_BlockHandle;X=get_param(ZelMar_BlockHandle,'MaskType')");
        // Even i was removed and fails; odd i must still be found, for example i=3 gives handle
        // 103.5 and 'T3'.
        EXPECT_EQ(rc, i % 2 == 0 ? 1 : 0) << i;
        EXPECT_EQ(Caller("X"), i % 2 == 0 ? std::string("-") : "'T" + std::to_string(i) + "'");
    }
}

} // namespace
