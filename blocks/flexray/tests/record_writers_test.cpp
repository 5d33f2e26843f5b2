// The code-generation record writers: their checks in order, what reaches
// the code generator and what is left in the record after a failure.
#include "plugin_fixture.h"

#include "record_writers.h"

#include <cstdint>
#include <cstdio>
#include <map>

namespace zelmar_test {
namespace {

using Kind = dravent::Record::Kind;

// A compact view of a record for comparisons; the second part of a pair
// follows a "|".
std::string Describe(const dravent::Record& r)
{
    if (r.kind == Kind::Text) return "text " + r.text;
    std::string out = (r.kind == Kind::Value ? "value " : "param ") + std::to_string(r.code) + " " + r.name +
                      (r.kind == Kind::Parameter ? " \"" + r.tag + "\"" : "") + " dt" + std::to_string(r.dataType) +
                      " " + std::to_string(r.rows) + "x" + std::to_string(r.cols);
    const auto number = [](double d) {
        char text[32];
        std::snprintf(text, sizeof text, " %.17g", d);
        return std::string(text);
    };
    for (const auto& t : r.texts) out += " '" + t + "'";
    for (double d : r.numbers) out += number(d);
    if (r.hasSecondPart) out += " |";
    for (double d : r.secondPart) out += number(d);
    return out;
}

class RecordWritersTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        block_ = &AddBlock(1.0, "ErrorInjection");
    }
    std::vector<std::string> Written() const
    {
        std::vector<std::string> out;
        for (const auto& r : block_->Records()) out.push_back(Describe(r));
        return out;
    }
    BlockStructure* S() { return block_->S(); }
    dravent::HostBlock* block_ = nullptr;
};

const char* const kNoName = nullptr;
const void* const kNoValue = nullptr;

// Sample data of the code tables: texts, doubles, integer data of several
// types, the two parts of a pair, and the one element of a closing group.
const char* const kTexts[] = {"first", "second", "third"};
const double kDoubles[] = {1.5, -2, 3};
const std::int16_t kInt16[] = {-3};
const std::uint16_t kUint16[] = {1, 2, 3};
const std::int8_t kInt8[] = {-1, 2, -3};
const std::uint32_t kFirst[] = {1, 2, 3};
const std::uint32_t kSecond[] = {4, 5, 6};
const std::int32_t kSeven[] = {7};

// An argument that refers to data.
const void* Data(const void* p)
{
    return p;
}

TEST_F(RecordWritersTest, NameValuePairChecksInOrder)
{
    const std::int32_t data[] = {5, 6};
    const dravent::ValuePair halfPair{data, nullptr};
    const dravent::ValuePair noFirst{nullptr, data};
    struct Case {
        const char* what = "";
        int code = 0;
        const char* name = "X";
        const void* value = kNoValue;
        VgnArgs further = {};
        int result = 0;  // 1: written
        std::optional<std::string> error = {};
    };
    const std::string badCode = "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNNameValuePair";
    const std::string badName = "Invalid name passed to dvsWriteVGNNameValuePair";
    const std::string badShape = "Invalid number of rows or columns passed to dvsWriteVGNNameValuePair";
    const std::string badValue = "Invalid value (NULL) passed to dvsWriteVGNNameValuePair";
    const std::string badArguments = "Invalid arguments passed to dvsWriteVGNNameValuePair";
    const Case cases[] = {
        {.what = "code 11", .code = 11, .value = data, .error = badCode},
        {.what = "code -1, empty name", .code = -1, .name = "", .value = data, .error = badCode},
        {.what = "empty name, no value", .code = 1, .name = "", .value = kNoValue, .error = badName},
        {.what = "absent name", .code = 6, .name = kNoName, .value = data, .further = {6}, .error = badName},
        {.what = "empty name before missing further arguments", .code = 7, .name = "", .value = data,
         .error = badName},
        {.what = "code 0", .code = 0, .value = "text", .result = 1},
        {.what = "negative count", .code = 7, .value = data, .further = {6, -1}, .error = badShape},
        {.what = "matrix 2x0", .code = 5, .value = data, .further = {0, 2, 0}, .error = badShape},
        {.what = "matrix 0x3", .code = 8, .value = data, .further = {6, 0, 3}, .error = badShape},
        {.what = "matrix 1x-1", .code = 8, .value = data, .further = {6, 1, -1}, .error = badShape},
        {.what = "two-part matrix 2x0", .code = 10, .value = &halfPair, .further = {6, 2, 0}, .error = badShape},
        {.what = "matrix 0x0 without value", .code = 5, .value = kNoValue, .further = {0, 0, 0}, .result = 1},
        {.what = "vector count 0 without value", .code = 7, .value = kNoValue, .further = {6, 0}, .result = 1},
        {.what = "value missing", .code = 6, .value = kNoValue, .further = {6}, .error = badValue},
        {.what = "pair without second part", .code = 9, .value = &halfPair, .further = {6, 2}, .result = 1},
        {.what = "pair needing second part", .code = 9, .value = &halfPair, .further = {6 | 0x10000, 2},
         .error = badValue},
        {.what = "pair without first part", .code = 10, .value = &noFirst, .further = {6, 1, 2}, .error = badValue},
        {.what = "missing further argument", .code = 7, .value = data, .further = {6}, .error = badArguments},
        {.what = "further argument of the wrong kind", .code = 6, .value = data, .further = {2.0},
         .error = badArguments},
    };
    for (const Case& c : cases) {
        block_->ClearErrorStatus();
        EXPECT_EQ(dvsWriteVGNNameValuePair(S(), c.code, c.name, c.value, c.further), c.result) << c.what;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.what;
    }
}

// Each code reads its own further arguments, in order, and hands them on:
// none (0, 1), count (2), data type (3, 6), data type and count (4, 7, 9),
// data type, rows and columns (5, 8, 10). A data type differs from the
// count, rows and columns beside it and a number's is not 0, matrices are
// 1x3 so that rows and columns cannot trade places unseen, and the two
// parts of a pair differ.
TEST_F(RecordWritersTest, NameValuePairReadsEachCodesFurtherArguments)
{
    // Codes 3 to 5 hand on double data; their data type goes along as given.
    const double number = 2.5;
    const double zeros[] = {0, 0};
    const std::int32_t firstM[] = {-1, -2, -3};
    const std::int32_t secondM[] = {7, 8, 9};
    const dravent::ValuePair pairVector{kFirst, kSecond};
    const dravent::ValuePair pairMatrix{firstM, secondM};
    struct Case {
        int code;
        const char* name;
        const void* value;
        VgnArgs further;
        std::string written;
    };
    const Case cases[] = {
        {0, "T0", "text 0", {}, "value 0 T0 dt0 1x1 'text 0'"},
        {1, "T1", "text 1", {}, "value 1 T1 dt0 1x1 'text 1'"},
        {2, "List", kTexts, {3}, "value 2 List dt0 3x1 'first' 'second' 'third'"},
        {3, "Number", &number, {1}, "value 3 Number dt1 1x1 2.5"},
        {4, "Vector", kDoubles, {8, 3}, "value 4 Vector dt8 3x1 1.5 -2 3"},
        {5, "Matrix", kDoubles, {0, 1, 3}, "value 5 Matrix dt0 1x3 1.5 -2 3"},
        {6, "Typed", kInt16, {4}, "value 6 Typed dt4 1x1 -3"},
        {7, "TypedVector", kUint16, {5, 3}, "value 7 TypedVector dt5 3x1 1 2 3"},
        {8, "TypedMatrix", kInt8, {2, 1, 3}, "value 8 TypedMatrix dt2 1x3 -1 2 -3"},
        {9, "PairVector", &pairVector, {7, 3}, "value 9 PairVector dt7 3x1 1 2 3 | 4 5 6"},
        {10, "PairMatrix", &pairMatrix, {6, 1, 3}, "value 10 PairMatrix dt6 1x3 -1 -2 -3 | 7 8 9"},
        // Only a pair's parts are tested for presence; data of zeros is data.
        {4, "Zeros", zeros, {0, 2}, "value 4 Zeros dt0 2x1 0 0"},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        EXPECT_EQ(dvsWriteVGNNameValuePair(S(), c.code, c.name, c.value, c.further), 1) << c.written;
        EXPECT_EQ(block_->ErrorStatus(), std::nullopt) << c.written;
        EXPECT_EQ(Written(), std::vector<std::string>{c.written}) << c.written;
    }
}

TEST_F(RecordWritersTest, ParamSettingsRecord)
{
    const std::int32_t indexes[] = {3, 9};
    const std::uint8_t sizes[] = {1, 2};
    EXPECT_EQ(dvsWriteVGNParamSettings(S(), 3,
                                       {7, "SignalsIndexes", static_cast<const void*>(indexes), 2, 6,  //
                                        3, "Gain", 1.5,                                                //
                                        7, "SignalsDTypeSize", static_cast<const void*>(sizes), 2, 3}),
              1);
    EXPECT_EQ(Written(), (std::vector<std::string>{
                             "text KFcnParamSettings {",
                             "value 7 SignalsIndexes dt6 2x1 3 9",
                             "value 3 Gain dt0 1x1 1.5",
                             "value 7 SignalsDTypeSize dt3 2x1 1 2",
                             "text }",
                         }));
}

// Each code's group is read with its own arguments, in order, and no more:
// every row's group is followed by the group "Next" (code 6), which a group
// read one argument short or long would throw out of step. Matrices are
// 1x3, so that rows and columns cannot trade places unseen.
TEST_F(RecordWritersTest, ParamSettingsReadsEachCodesOwnGroup)
{
    const void* const next = kSeven;
    struct Case {
        VgnArgs groups;  // the code's group, then "Next"
        std::string written;
    };
    const Case cases[] = {
        {{0, "T0", "text 0", 6, "Next", next, 6}, "value 0 T0 dt0 1x1 'text 0'"},
        {{1, "T1", "text 1", 6, "Next", next, 6}, "value 1 T1 dt0 1x1 'text 1'"},
        {{2, "List", Data(kTexts), 2, 6, "Next", next, 6}, "value 2 List dt0 2x1 'first' 'second'"},
        {{3, "Number", 2.5, 6, "Next", next, 6}, "value 3 Number dt0 1x1 2.5"},
        {{4, "Vector", Data(kDoubles), 3, 6, "Next", next, 6}, "value 4 Vector dt0 3x1 1.5 -2 3"},
        {{5, "Matrix", Data(kDoubles), 1, 3, 6, "Next", next, 6}, "value 5 Matrix dt0 1x3 1.5 -2 3"},
        {{6, "Typed", Data(kInt16), 4, 6, "Next", next, 6}, "value 6 Typed dt4 1x1 -3"},
        {{7, "TypedVector", Data(kUint16), 3, 5, 6, "Next", next, 6}, "value 7 TypedVector dt5 3x1 1 2 3"},
        {{8, "TypedMatrix", Data(kInt8), 1, 3, 2, 6, "Next", next, 6}, "value 8 TypedMatrix dt2 1x3 -1 2 -3"},
        {{9, "PairVector", Data(kFirst), Data(kSecond), 3, 7, 6, "Next", next, 6},
         "value 9 PairVector dt7 3x1 1 2 3 | 4 5 6"},
        {{10, "PairMatrix", Data(kFirst), Data(kSecond), 1, 3, 7, 6, "Next", next, 6},
         "value 10 PairMatrix dt7 1x3 1 2 3 | 4 5 6"},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        EXPECT_EQ(dvsWriteVGNParamSettings(S(), 2, c.groups), 1) << c.written;
        EXPECT_EQ(block_->ErrorStatus(), std::nullopt) << c.written;
        EXPECT_EQ(Written(), (std::vector<std::string>{"text KFcnParamSettings {", c.written, "value 6 Next dt6 1x1 7",
                                                       "text }"}))
            << c.written;
    }
}

TEST_F(RecordWritersTest, ParamSettingsWithoutGroupsWritesNothing)
{
    for (int n : {0, -1}) EXPECT_EQ(dvsWriteVGNParamSettings(S(), n, {}), 0);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(block_->ErrorStatus(), std::nullopt);
}

// A bad second group ends the record after the first; the record is left
// open. An argument list that ends before its groups do, or holds an
// argument of the wrong kind, is refused at that group.
TEST_F(RecordWritersTest, ParamSettingsBadGroupLeavesTheRecordOpen)
{
    const std::string kBadArguments = "Invalid arguments passed to dvsWriteVGNParamSettings";
    const std::int32_t v[] = {1};
    struct Case {
        const char* what;
        VgnArgs groups;
        std::string error;
    };
    const Case cases[] = {
        {"code 12", {6, "A", static_cast<const void*>(v), 6, 12, "B"},
         "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNParamSettings"},
        {"empty name", {6, "A", static_cast<const void*>(v), 6, 6, "", static_cast<const void*>(v), 6},
         "Invalid name passed to dvsWriteVGNNameValuePair"},
        // Argument lists that end early or hold an argument of the wrong kind.
        {"no second group", {6, "A", static_cast<const void*>(v), 6}, kBadArguments},
        {"second group without its name", {6, "A", static_cast<const void*>(v), 6, 1}, kBadArguments},
        {"second group without its text", {6, "A", static_cast<const void*>(v), 6, 1, "B"}, kBadArguments},
        {"second group without its data type", {6, "A", static_cast<const void*>(v), 6, 6, "B", static_cast<const void*>(v)},
         kBadArguments},
        {"name of the wrong kind", {6, "A", static_cast<const void*>(v), 6, 6, 5, static_cast<const void*>(v), 6},
         kBadArguments},
        {"count of the wrong kind", {6, "A", static_cast<const void*>(v), 6, 7, "B", static_cast<const void*>(v), 2.0, 6},
         kBadArguments},
        {"number of the wrong kind", {6, "A", static_cast<const void*>(v), 6, 3, "B", 2}, kBadArguments},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        EXPECT_EQ(dvsWriteVGNParamSettings(S(), 2, c.groups), 0) << c.what;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.what;
        EXPECT_EQ(Written(), (std::vector<std::string>{"text KFcnParamSettings {", "value 6 A dt6 1x1 1"})) << c.what;
    }
}

TEST_F(RecordWritersTest, ParamSettingsStopsWhenTheOpeningIsRefused)
{
    block_->SetAcceptRecords(false);
    const std::int32_t v[] = {1};
    EXPECT_EQ(dvsWriteVGNParamSettings(S(), 1, {6, "A", static_cast<const void*>(v), 6}), 0);
    EXPECT_TRUE(Written().empty());
}

// A writer hands back what the code generator answers. The settings record
// stops at the first answer other than 1: at its opening, after a value, or
// at its closing, whose answer is its result.
TEST_F(RecordWritersTest, ParamSettingsStopsAtTheFirstAnswerOtherThanOne)
{
    const std::int32_t v[] = {1};
    struct Case {
        std::map<long long, int> answers;  // by write number, counted from 1
        int result;
        std::vector<std::string> written;  // the writes kept: those not answered 0
    };
    const std::vector<std::string> all = {"text KFcnParamSettings {", "value 6 A dt6 1x1 1", "value 6 B dt6 1x1 1",
                                          "text }"};
    const auto first = [&](std::size_t n) { return std::vector<std::string>(all.begin(), all.begin() + n); };
    const Case cases[] = {
        {{}, 1, all},
        {{{1, 2}}, 2, first(1)},
        {{{1, -1}}, -1, first(1)},
        {{{2, 3}}, 3, first(2)},
        {{{2, 0}}, 0, first(1)},
        {{{3, 2}}, 2, first(3)},
        {{{4, 5}}, 5, all},
    };
    for (const Case& c : cases) {
        dravent::HostBlockOptions options;
        options.writeResults = c.answers;
        block_ = &AddBlock(2.0, "ErrorInjection", "kel", std::move(options));
        EXPECT_EQ(dvsWriteVGNParamSettings(
                      S(), 2, {6, "A", static_cast<const void*>(v), 6, 6, "B", static_cast<const void*>(v), 6}),
                  c.result);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(block_->ErrorStatus(), std::nullopt);
    }
}

// The other writers hand the code generator's answer back unchanged; the
// work-vector definitions stop at the first answer other than 1.
TEST_F(RecordWritersTest, WritersReturnTheAnswerOfTheCodeGenerator)
{
    const std::int32_t v[] = {1};
    for (int answer : {2, -1}) {
        dravent::HostBlockOptions options;
        options.writeResults = {{1, answer}, {2, answer}};
        block_ = &AddBlock(2.0, "ErrorInjection", "kel", std::move(options));
        EXPECT_EQ(WriteVgnRecordText(S(), "A {"), answer);
        EXPECT_EQ(dvsWriteVGNNameValuePair(S(), 6, "B", v, {6}), answer);
    }

    // Writes of one element: the count, the opening, three pairs, the closing.
    const std::vector<std::string> all = {"value 6 NumPWorkDefines dt6 1x1 1", "text PWorkDefine {",
                                          "value 1 Name dt0 1x1 'A'",       "value 6 Width dt6 1x1 1",
                                          "value 6 StartIndex dt6 1x1 0",   "text }"};
    for (std::size_t n = 1; n <= all.size(); ++n) {
        dravent::HostBlockOptions options;
        options.writeResults = {{static_cast<long long>(n), 3}};
        block_ = &AddBlock(2.0, "ErrorInjection", "kel", std::move(options));
        SetNumPWork(S(), 1);
        EXPECT_EQ(dvsWriteVGNWorkVect(S(), "PWork", 1, {"A", 1}), 3) << n;
        EXPECT_EQ(Written(), std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)))
            << n;
    }
}

TEST_F(RecordWritersTest, WorkVectorDefinitions)
{
    struct Case {
        int registered;
        int result;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {2, 1, std::nullopt},
        {1, 0,
         std::string("Error in dvsWriteVGNWorkVect.  The total number of IWorkDefines written to the .vgn file "
                     "(= 2), should be equal to number of IWork (= 1), registered in mdlInitializeSizes")},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        SetNumIWork(S(), c.registered);
        EXPECT_EQ(dvsWriteVGNWorkVect(S(), "IWork", 2, {"PrevTrigInputVal", 1, "CommitTrigger", 1}), c.result);
        EXPECT_EQ(block_->ErrorStatus(), c.error);
        EXPECT_EQ(Written(), (std::vector<std::string>{
                                 "value 6 NumIWorkDefines dt6 1x1 2",
                                 "text IWorkDefine {",
                                 "value 1 Name dt0 1x1 'PrevTrigInputVal'",
                                 "value 6 Width dt6 1x1 1",
                                 "value 6 StartIndex dt6 1x1 0",
                                 "text }",
                                 "text IWorkDefine {",
                                 "value 1 Name dt0 1x1 'CommitTrigger'",
                                 "value 6 Width dt6 1x1 1",
                                 "value 6 StartIndex dt6 1x1 1",
                                 "text }",
                             }));
    }
}

// Each name is checked against its own vector's registered length (here
// RWork 3, IWork 5, PWork 7), by the total of the widths.
TEST_F(RecordWritersTest, WorkVectorTotalMatchesItsOwnVector)
{
    struct Case {
        const char* name;
        int secondWidth;  // the first element is 2 wide
        std::optional<std::string> error;
    };
    const auto mismatch = [](const char* name, int total, int registered) {
        return "Error in dvsWriteVGNWorkVect.  The total number of " + std::string(name) +
               "Defines written to the .vgn file (= " + std::to_string(total) + "), should be equal to number of " +
               name + " (= " + std::to_string(registered) + "), registered in mdlInitializeSizes";
    };
    const Case cases[] = {
        {"RWork", 1, std::nullopt},
        {"IWork", 3, std::nullopt},
        {"PWork", 5, std::nullopt},
        {"PWork", 4, mismatch("PWork", 6, 7)},
        {"RWork", 2, mismatch("RWork", 4, 3)},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        SetNumRWork(S(), 3);
        SetNumIWork(S(), 5);
        SetNumPWork(S(), 7);
        EXPECT_EQ(dvsWriteVGNWorkVect(S(), c.name, 2, {"A", 2, "B", c.secondWidth}), c.error ? 0 : 1) << c.name;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.name;
        std::vector<double> starts;
        for (const auto& r : block_->Records())
            if (r.name == "StartIndex") starts.insert(starts.end(), r.numbers.begin(), r.numbers.end());
        EXPECT_EQ(starts, (std::vector<double>{0, 2})) << c.name;
    }
}

TEST_F(RecordWritersTest, WorkVectorNameIsCheckedBeforeTheCount)
{
    const std::string badName =
        "Invalid work vector name (vectName) passed to dvsWriteVGNWorkVect (must be RWork, IWork, or PWork";
    struct Case {
        const char* name;
        int n;
        std::string error;
    };
    const Case cases[] = {
        {"iwork", 0, badName},
        {"DWork", 1, badName},
        {"", 1, badName},
        {"RWork", 0, "nNames argument to dvsWriteVGNWorkVect must be greater than 0"},
        {"PWork", -3, "nNames argument to dvsWriteVGNWorkVect must be greater than 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dvsWriteVGNWorkVect(S(), c.name, c.n, {"A", 1}), 0) << c.name;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.name;
    }
    EXPECT_TRUE(Written().empty());
}

// An element list that ends before its n pairs do, or holds an argument of
// the wrong kind, is refused at that element, after the ones before it.
TEST_F(RecordWritersTest, WorkVectorElementListThatEndsEarly)
{
    struct Case {
        const char* what;
        VgnArgs elements;
    };
    const Case cases[] = {
        {"one pair for two", {"A", 1}},
        {"second width missing", {"A", 1, "B"}},
        {"width of the wrong kind", {"A", 1, "B", 1.0}},
        {"name of the wrong kind", {"A", 1, 2, 1}},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        SetNumIWork(S(), 2);
        EXPECT_EQ(dvsWriteVGNWorkVect(S(), "IWork", 2, c.elements), 0) << c.what;
        EXPECT_EQ(block_->ErrorStatus(), "Invalid arguments passed to dvsWriteVGNWorkVect") << c.what;
        EXPECT_EQ(Written(), (std::vector<std::string>{"value 6 NumIWorkDefines dt6 1x1 2", "text IWorkDefine {",
                                                       "value 1 Name dt0 1x1 'A'", "value 6 Width dt6 1x1 1",
                                                       "value 6 StartIndex dt6 1x1 0", "text }"}))
            << c.what;
    }
}

TEST_F(RecordWritersTest, WorkVectorStopsAtARefusedWrite)
{
    SetNumRWork(S(), 1);
    block_->SetAcceptRecords(false);
    EXPECT_EQ(dvsWriteVGNWorkVect(S(), "RWork", 1, {"A", 1}), 0);
    EXPECT_EQ(Written(), std::vector<std::string>{"value 6 NumRWorkDefines dt6 1x1 1"});
}

TEST_F(RecordWritersTest, ParametersWithoutGroupsWriteNothing)
{
    for (int n : {0, -1}) EXPECT_EQ(dvsWriteVGNParameters(S(), n, {}), 1);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(block_->ErrorStatus(), std::nullopt);
}

// Each code's group is read with its own arguments, in order, and no more:
// every row's group is followed by the group "Next" (a typed vector of one
// element, written 1x1), which a group read one argument short or long would
// throw out of step. Matrices are 1x3, so that rows and columns cannot trade
// places unseen; each row has a data type of its own and the two parts of a
// pair differ. Codes 4 and 5 read no data type and hand on 0.
TEST_F(RecordWritersTest, ParametersReadEachCodesOwnGroup)
{
    const std::int16_t firstM[] = {-1, -2, -3};
    const std::int16_t secondM[] = {7, 8, 9};
    const void* const next = kSeven;
    const std::string nextWritten = "param 7 Next \"next\" dt6 1x1 7";
    struct Case {
        VgnArgs groups;  // the code's group, then "Next"
        std::string written;
    };
    const Case cases[] = {
        {{4, "Vector", "t4", Data(kDoubles), 3, 7, "Next", "next", next, 1, 6},
         "param 4 Vector \"t4\" dt0 3x1 1.5 -2 3"},
        {{5, "Matrix", "t5", Data(kDoubles), 1, 3, 7, "Next", "next", next, 1, 6},
         "param 5 Matrix \"t5\" dt0 1x3 1.5 -2 3"},
        {{7, "TypedVector", "t7", Data(kUint16), 3, 5, 7, "Next", "next", next, 1, 6},
         "param 7 TypedVector \"t7\" dt5 3x1 1 2 3"},
        {{8, "TypedMatrix", "t8", Data(kInt8), 1, 3, 2, 7, "Next", "next", next, 1, 6},
         "param 8 TypedMatrix \"t8\" dt2 1x3 -1 2 -3"},
        {{9, "PairVector", "t9", Data(kFirst), Data(kSecond), 3, 7, 7, "Next", "next", next, 1, 6},
         "param 9 PairVector \"t9\" dt7 3x1 1 2 3 | 4 5 6"},
        {{10, "PairMatrix", "t10", Data(firstM), Data(secondM), 1, 3, 4, 7, "Next", "next", next, 1, 6},
         "param 10 PairMatrix \"t10\" dt4 1x3 -1 -2 -3 | 7 8 9"},
        // A vector of no elements is 0x0 and needs no value.
        {{7, "Empty", "t", Data(nullptr), 0, 3, 7, "Next", "next", next, 1, 6}, "param 7 Empty \"t\" dt3 0x0"},
        // A pair's kSecond part may be absent.
        {{10, "HalfPair", "t", Data(kDoubles), Data(nullptr), 1, 3, 0, 7, "Next", "next", next, 1, 6},
         "param 10 HalfPair \"t\" dt0 1x3 1.5 -2 3"},
    };
    for (const Case& c : cases) {
        block_ = &AddBlock(2.0, "ErrorInjection");
        EXPECT_EQ(dvsWriteVGNParameters(S(), 2, c.groups), 1) << c.written;
        EXPECT_EQ(block_->ErrorStatus(), std::nullopt) << c.written;
        EXPECT_EQ(Written(), (std::vector<std::string>{c.written, nextWritten})) << c.written;
    }
}

// A bad group is refused before anything of it is written. A value is
// needed whenever rows is not 0, also for a single row.
TEST_F(RecordWritersTest, ParametersRefuseBadGroups)
{
    const double v[] = {1, 2};
    struct Case {
        const char* what;
        VgnArgs groups;
        std::string error;
    };
    const std::string invalid = "Invalid arguments passed to dvsWriteVGNParameters";
    const Case cases[] = {
        {"code 6", {6, "A", "t", static_cast<const void*>(v), 6}, "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNParameters"},
        {"empty name", {4, "", "t", static_cast<const void*>(v), 2}, invalid},
        {"no value", {4, "A", "t", static_cast<const void*>(nullptr), 2}, invalid},
        {"no value for one element", {4, "A", "t", static_cast<const void*>(nullptr), 1}, invalid},
        {"no value for one row", {8, "A", "t", static_cast<const void*>(nullptr), 1, 2, 6}, invalid},
        {"one of rows and columns 0", {5, "A", "t", static_cast<const void*>(v), 2, 0}, invalid},
        {"negative rows", {8, "A", "t", static_cast<const void*>(v), -1, -1, 6}, invalid},
        {"negative rows only", {8, "A", "t", static_cast<const void*>(v), -1, 2, 6}, invalid},
        {"negative columns only", {8, "A", "t", static_cast<const void*>(v), 2, -1, 6}, invalid},
        {"pair without first part", {9, "A", "t", static_cast<const void*>(nullptr), static_cast<const void*>(v), 2, 6}, invalid},
        {"pair of one row without first part",
         {10, "A", "t", static_cast<const void*>(nullptr), static_cast<const void*>(v), 1, 2, 6}, invalid},
        // Argument lists that end before the group does.
        {"no group", {}, invalid},
        {"group without its tag", {4, "A"}, invalid},
        {"group without its count", {4, "A", "t", static_cast<const void*>(v)}, invalid},
        {"typed vector without its data type", {7, "A", "t", static_cast<const void*>(v), 2}, invalid},
    };
    for (const Case& c : cases) {
        block_->ClearErrorStatus();
        EXPECT_EQ(dvsWriteVGNParameters(S(), 1, c.groups), 0) << c.what;
        EXPECT_EQ(block_->ErrorStatus(), c.error) << c.what;
    }
    EXPECT_TRUE(Written().empty());
}

// The parameters stop only on an answer of 0; another answer is passed
// over, and the last answer is the result.
TEST_F(RecordWritersTest, ParametersStopOnlyOnZero)
{
    const double v[] = {1, 2};
    struct Case {
        std::map<long long, int> answers;
        int result;
        std::vector<std::string> written;
    };
    const std::vector<std::string> all = {"param 4 A \"t\" dt0 2x1 1 2", "param 4 B \"t\" dt0 2x1 1 2",
                                          "param 4 C \"t\" dt0 2x1 1 2"};
    const Case cases[] = {
        {{}, 1, all},
        {{{1, 2}}, 1, all},
        {{{2, -1}}, 1, all},
        {{{3, 7}}, 7, all},
        {{{2, 0}}, 0, {all[0]}},
        {{{1, 0}}, 0, {}},
    };
    for (const Case& c : cases) {
        dravent::HostBlockOptions options;
        options.writeResults = c.answers;
        block_ = &AddBlock(2.0, "ErrorInjection", "kel", std::move(options));
        EXPECT_EQ(dvsWriteVGNParameters(S(), 3,
                                        {4, "A", "t", static_cast<const void*>(v), 2,  //
                                         4, "B", "t", static_cast<const void*>(v), 2,  //
                                         4, "C", "t", static_cast<const void*>(v), 2}),
                  c.result);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(block_->ErrorStatus(), std::nullopt);
    }
}

// The same stop on the road through the host: the pack block's settings
// record ends where the code generator answers other than 1. Its writes:
// the parameter record, the settings opening, three vectors, the closing.
TEST(RecordWritersRoadTest, SettingsRecordStopsWhereTheHostSays)
{
    struct Case {
        nlohmann::json answers;
        std::size_t records;
    };
    const Case cases[] = {
        {nlohmann::json::object(), 6},
        {{{"2", 2}}, 2},
        {{{"3", 2}}, 3},
        {{{"4", -1}}, 4},
        {{{"3", 0}}, 2},
    };
    nlohmann::json model = DemoModel();
    nlohmann::json pack;
    for (const auto& block : model["blocks"])
        if (block["maskType"] == "FlexRayPackPDU") pack = block;
    ASSERT_TRUE(pack.is_object());
    for (const Case& c : cases) {
        pack["writeResults"] = c.answers;
        const auto result = RunPluginModel({{"blocks", {pack}}});
        ASSERT_EQ(result.exitCode, 0) << result.error << result.table;
        const auto& records = result.report["blocks"][0]["records"];
        ASSERT_EQ(records.size(), c.records) << c.answers;
        EXPECT_EQ(records[1]["text"], "KFcnParamSettings {") << c.answers;
    }
}

TEST_F(RecordWritersTest, PairWrappers)
{
    const std::int16_t re[] = {1, 2}, im[] = {3, 4};
    EXPECT_EQ(dvsWriteVGNPairVector(S(), "P", re, im, 4, 2), 1);
    EXPECT_EQ(dvsWriteVGNPairMatrix(S(), "M", re, nullptr, 4, 1, 2), 1);
    EXPECT_EQ(dvsWriteVGNPairMatrix(S(), "N", im, re, 4, 2, 1), 1);
    EXPECT_EQ(dvsWriteVGNPairMatrix(S(), "M", re, nullptr, 4 | 0x10000, 1, 2), 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"value 9 P dt4 2x1 1 2 | 3 4", "value 10 M dt4 1x2 1 2",
                                                   "value 10 N dt4 2x1 3 4 | 1 2"}));
}

TEST_F(RecordWritersTest, BlockWarningNamesThePath)
{
    IssueBlockWarning(S(), "50% done");
    block_->S()->path = nullptr;
    IssueBlockWarning(S(), "bare");
    EXPECT_EQ(quillon::TakeWarnings(), (std::vector<std::string>{"block 'model/block0': 50% done", "bare"}));
}

} // namespace
} // namespace zelmar_test
