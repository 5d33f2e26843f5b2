// Host arrays, host memory, warnings and the extension call.
#include "quillon/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Deleter that lets std::unique_ptr release host arrays through dqvDestroyArray, so a failed
// ASSERT inside a test still frees what it built.
struct Destroy {
    void operator()(dqvArray* a) const { dqvDestroyArray(a); }
};
using Owned = std::unique_ptr<dqvArray, Destroy>;

// Fixture for the tests that touch process-wide host state: workspaces, blocks, warnings and call
// memory are shared by every test, so each one starts and ends from an emptied host.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Reclaiming first drops values handed out or retired during the previous test before the
    // workspaces holding them are cleared; TakeWarnings is called only to empty the list.
    static void Reset()
    {
        quillon::ReclaimCallMemory();
        quillon::ClearWorkspaces();
        quillon::ClearBlocks();
        quillon::TakeWarnings();
    }
};

// One row of the table-driven array test: a builder plus every reading the host's queries should
// give for the array it returns.
struct ArrayCase {
    const char* label;
    std::function<dqvArray*()> make;
    dqvClassID classId;
    std::size_t rows, cols;
    bool numeric, complex, hasData;
    double scalar;
    const char* text;   // dqvArrayToString; null when it gives none
};

// Each case pins the shape, class, data pointer and readings of one kind of array, including the
// empty shapes (0x0, 3x0) that hold no data pointer although their class is set.
TEST(ArraysTest, ShapeClassDataAndReadings)
{
    const ArrayCase cases[] = {
        {"double scalar", [] { return dqvCreateDoubleScalar(2.5); }, dqvDOUBLE_CLASS, 1, 1, true, false, true, 2.5, nullptr},
        {"double matrix", [] { return dqvCreateDoubleMatrix(40, 1, dqvREAL); }, dqvDOUBLE_CLASS, 40, 1, true, false, true, 0.0, nullptr},
        {"empty double", [] { return dqvCreateDoubleMatrix(0, 0, dqvREAL); }, dqvDOUBLE_CLASS, 0, 0, true, false, false, 0.0, nullptr},
        {"3x0 double", [] { return dqvCreateDoubleMatrix(3, 0, dqvREAL); }, dqvDOUBLE_CLASS, 3, 0, true, false, false, 0.0, nullptr},
        {"complex", [] { return quillon::CreateComplexScalar(1.0, -2.0); }, dqvDOUBLE_CLASS, 1, 1, true, true, true, 1.0, nullptr},
        {"complex matrix", [] { return dqvCreateDoubleMatrix(2, 2, dqvCOMPLEX); }, dqvDOUBLE_CLASS, 2, 2, true, true, true, 0.0, nullptr},
        {"text", [] { return quillon::CreateString("host"); }, dqvCHAR_CLASS, 1, 4, false, false, true, 'h', "host"},
        {"empty text", [] { return quillon::CreateString(""); }, dqvCHAR_CLASS, 0, 0, false, false, false, 0.0, ""},
        {"logical false", [] { return quillon::CreateLogicalScalar(false); }, dqvLOGICAL_CLASS, 1, 1, false, false, true, 0.0, nullptr},
        {"logical true", [] { return quillon::CreateLogicalScalar(true); }, dqvLOGICAL_CLASS, 1, 1, false, false, true, 1.0, nullptr},
        {"3x8 text", [] { return quillon::CreateCharMatrix(3, 8); }, dqvCHAR_CLASS, 3, 8, false, false, true, 0.0, ""},
        {"3x0 text", [] { return quillon::CreateCharMatrix(3, 0); }, dqvCHAR_CLASS, 3, 0, false, false, false, 0.0, ""},
        {"3x8 logicals", [] { return quillon::CreateLogicalMatrix(3, 8); }, dqvLOGICAL_CLASS, 3, 8, false, false, true, 0.0, nullptr},
        {"structure", [] { return quillon::CreateStruct({"A"}); }, dqvSTRUCT_CLASS, 1, 1, false, false, true, 0.0, nullptr},
        {"empty structure", [] { return quillon::CreateEmptyStruct(); }, dqvSTRUCT_CLASS, 0, 0, false, false, false, 0.0, nullptr},
    };
    // Each case gets its own array and trace label, so a failing reading names the case it came
    // from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Owned a(c.make());
        ASSERT_TRUE(a);
        EXPECT_EQ(dqvGetClassID(a.get()), c.classId);
        EXPECT_EQ(a->get_dimensions()[0], c.rows);
        EXPECT_EQ(a->get_dimensions()[1], c.cols);
        // dqvGetN reads the second dimension, so a 3x0 array gives 0 even though it has three
        // rows.
        EXPECT_EQ(dqvGetN(a.get()), c.cols);
        // The element count is rows times columns; for example 3x8 gives 24 and 3x0 gives 0.
        EXPECT_EQ(dqvGetNumberOfElements(a.get()), c.rows * c.cols);
        EXPECT_EQ(dqvIsNumeric(a.get()), c.numeric);
        EXPECT_EQ(dqvIsComplex(a.get()), c.complex);
        EXPECT_EQ(a->get_pdata() != nullptr, c.hasData);
        // A text's scalar reading is the code of its first character ('h' for "host"); arrays
        // without data read as 0.0.
        EXPECT_EQ(dqvGetScalar(a.get()), c.scalar);
        // Only character arrays give a text; the 3x8 and 3x0 character matrices both give "", and
        // numeric, logical and structure arrays give null.
        char* text = dqvArrayToString(a.get());
        if (c.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // The text is released through the host's dqvFree even when it is null.
        dqvFree(text);
    }
}

// Every query tried here takes a null array and answers with its empty value: 0, null, a negative
// field number or false, and destroying null does nothing.
TEST(ArraysTest, NullArraysReadAsNothing)
{
    EXPECT_EQ(dqvGetScalar(nullptr), 0.0);
    EXPECT_EQ(dqvArrayToString(nullptr), nullptr);
    EXPECT_LT(dqvGetFieldNumber(nullptr, "A"), 0);
    EXPECT_EQ(dqvGetNumberOfElements(nullptr), 0u);
    EXPECT_FALSE(dqvIsNumeric(nullptr));
    dqvDestroyArray(nullptr);
}

// Six doubles for a 2x3 matrix; index 5 is the last element, row 1 of column 2 in column-major
// order.
TEST(ArraysTest, MatrixDataIsZeroedAndColumnMajorWritable)
{
    Owned m(dqvCreateDoubleMatrix(2, 3, dqvREAL));
    auto* d = static_cast<double*>(m->get_pdata());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], 0.0);
    d[5] = 7.0;
    EXPECT_EQ(static_cast<const double*>(m->get_pdata())[5], 7.0);
}

// Destroyed scalars are reused; a reused one must come back as new.
TEST(ArraysTest, ReusedScalarsStartClean)
{
    // Three rounds, so arrays destroyed in one round are available for reuse in the next; a reused
    // complex scalar or text must not leave its imaginary part, class or data behind in the new
    // 1x1 real matrix.
    for (int round = 0; round < 3; ++round) {
        dqvDestroyArray(quillon::CreateComplexScalar(3.0, 4.0));
        dqvDestroyArray(quillon::CreateString("x"));
        dqvDestroyArray(dqvCreateDoubleScalar(9.0));
        Owned m(dqvCreateDoubleMatrix(1, 1, dqvREAL));
        EXPECT_EQ(dqvGetClassID(m.get()), dqvDOUBLE_CLASS);
        EXPECT_FALSE(dqvIsComplex(m.get()));
        EXPECT_EQ(dqvGetScalar(m.get()), 0.0);
        // Empty text must have no data pointer even when its storage previously held "x".
        Owned t(quillon::CreateString(""));
        EXPECT_EQ(t->get_pdata(), nullptr);
        Owned l(quillon::CreateLogicalScalar(false));
        EXPECT_EQ(dqvGetScalar(l.get()), 0.0);
    }
}

TEST(ArraysTest, StructureFields)
{
    // Fields are numbered in creation order: MaskType is 0 and Empty is 1.
    Owned s(quillon::CreateStruct({"MaskType", "Empty"}));
    quillon::SetField(s.get(), "MaskType", quillon::CreateString("ZELMARConfig"));
    // Setting a field the structure lacks appends it, so Odd becomes field 2.
    quillon::SetField(s.get(), "Odd", dqvCreateDoubleScalar(5.0));

    EXPECT_EQ(dqvGetFieldNumber(s.get(), "MaskType"), 0);
    EXPECT_EQ(dqvGetFieldNumber(s.get(), "Empty"), 1);
    EXPECT_EQ(dqvGetFieldNumber(s.get(), "Odd"), 2);
    // Field lookup is case-sensitive: "masktype" does not find MaskType.
    EXPECT_LT(dqvGetFieldNumber(s.get(), "masktype"), 0);

    char* text = dqvArrayToString(s->get_struct_field_by_number(0, 0));
    EXPECT_STREQ(text, "ZELMARConfig");
    dqvFree(text);
    EXPECT_EQ(s->get_struct_field_by_number(0, 1), nullptr);   // holds no value
    EXPECT_EQ(dqvGetScalar(s->get_struct_field_by_number(0, 2)), 5.0);
    // Out-of-range field numbers (3, -1) and element index 1 of a 1x1 structure all give null
    // rather than failing.
    EXPECT_EQ(s->get_struct_field_by_number(0, 3), nullptr);
    EXPECT_EQ(s->get_struct_field_by_number(0, -1), nullptr);
    EXPECT_EQ(s->get_struct_field_by_number(1, 0), nullptr);

    // Setting a field again replaces its value.
    quillon::SetField(s.get(), "MaskType", quillon::CreateString("Other"));
    text = dqvArrayToString(s->get_struct_field_by_number(0, 0));
    EXPECT_STREQ(text, "Other");
    dqvFree(text);

    Owned empty(quillon::CreateEmptyStruct());
    EXPECT_EQ(empty->get_struct_field_by_number(0, 0), nullptr);
    EXPECT_LT(dqvGetFieldNumber(empty.get(), "MaskType"), 0);

    Owned notStruct(dqvCreateDoubleScalar(1.0));
    EXPECT_EQ(notStruct->get_struct_field_by_number(0, 0), nullptr);
    // On an array that is not a structure the call is ignored and no field appears; the passed
    // value is still released.
    quillon::SetField(notStruct.get(), "A", dqvCreateDoubleScalar(1.0));   // ignored, value released
    EXPECT_LT(dqvGetFieldNumber(notStruct.get(), "A"), 0);
}

// After the copy, replacing the original's field must leave the copy's own "abc" untouched, which
// shows nested values are copied rather than shared.
TEST(ArraysTest, CopyIsDeep)
{
    Owned s(quillon::CreateStruct({"Name"}));
    quillon::SetField(s.get(), "Name", quillon::CreateString("abc"));
    Owned copy(quillon::CopyArray(s.get()));
    quillon::SetField(s.get(), "Name", quillon::CreateString("changed"));
    char* text = dqvArrayToString(copy->get_struct_field_by_number(0, 0));
    EXPECT_STREQ(text, "abc");
    dqvFree(text);

    Owned c(quillon::CreateComplexScalar(1.0, 2.0));
    Owned cc(quillon::CopyArray(c.get()));
    EXPECT_TRUE(dqvIsComplex(cc.get()));
    EXPECT_EQ(dqvGetScalar(cc.get()), 1.0);
    // Copying null yields null.
    EXPECT_EQ(quillon::CopyArray(nullptr), nullptr);
}

TEST_F(HostTest, CallocIsZeroedAndReclaimed)
{
    // Counted against the current total, since a count from earlier host use is not assumed to be
    // zero.
    const std::size_t before = quillon::OutstandingHostMemory();
    auto* p = static_cast<unsigned char*>(dqvCalloc(16, 4));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    // A zero-byte request still returns a distinct non-null block and is counted, so the total
    // rises by two.
    EXPECT_NE(dqvCalloc(0, 8), nullptr);
    EXPECT_EQ(quillon::OutstandingHostMemory(), before + 2);
    // Reclaiming frees every block from dqvCalloc; 0 also shows nothing else was outstanding.
    quillon::ReclaimCallMemory();
    EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);
}

// The arrays from the extension's constructors and the texts it copied stay
// counted as held until they are destroyed or freed, in whatever way; a
// recycled array that is made again by the host's builders is not counted.
TEST_F(HostTest, ExtensionHoldingsCountWhatIsNotYetReleased)
{
    // Counts are taken relative to the start, so arrays held before the test (for example recycled
    // storage) do not affect it.
    const quillon::ExtensionHoldings start = quillon::HeldByExtensions();
    // Expected holdings: the start counts plus the given numbers of arrays and texts.
    const auto held = [&](std::size_t arrays, std::size_t texts) {
        return quillon::ExtensionHoldings{start.arrays + arrays, start.texts + texts};
    };
    dqvArray* scalar = dqvCreateDoubleScalar(1.0);
    dqvArray* matrix = dqvCreateDoubleMatrix(2, 3, dqvREAL);
    Owned text(quillon::CreateString("abc"));
    // The builders behind scalar and matrix count as extension arrays; CreateString is a host
    // builder and is not counted.
    EXPECT_EQ(quillon::HeldByExtensions(), held(2, 0));

    char* copy = dqvArrayToString(text.get());
    EXPECT_EQ(quillon::HeldByExtensions(), held(2, 1));
    // A numeric array gives no text, so the text count stays at one.
    EXPECT_EQ(dqvArrayToString(scalar), nullptr);  // no text: nothing to hold
    dqvFree(copy);
    // Freeing null releases nothing and leaves the counts unchanged.
    dqvFree(nullptr);
    EXPECT_EQ(quillon::HeldByExtensions(), held(2, 0));

    dqvDestroyArray(scalar);
    EXPECT_EQ(quillon::HeldByExtensions(), held(1, 0));
    // Even if CreateString reuses the destroyed scalar's storage, that storage must not be counted
    // again.
    Owned remade(quillon::CreateString("x"));  // may reuse the scalar's storage
    EXPECT_EQ(quillon::HeldByExtensions(), held(1, 0));

    // A structure that takes an array over releases it with itself.
    Owned structure(quillon::CreateStruct({"M"}));
    // SetField takes ownership of matrix, so the test never destroys it directly; resetting the
    // structure releases both and brings the array count to zero.
    quillon::SetField(structure.get(), "M", matrix);
    EXPECT_EQ(quillon::HeldByExtensions(), held(1, 0));
    structure.reset();
    EXPECT_EQ(quillon::HeldByExtensions(), held(0, 0));
}

TEST_F(HostTest, PutStoresACopyAndGetFollowsWorkspaces)
{
    Owned v(dqvCreateDoubleScalar(4.0));
    // Returns 0 on success; the host keeps its own copy of v.
    EXPECT_EQ(hvxPutVariable("base", "A", v.get()), 0);
    // Changing the caller's array after the put must not reach the stored copy, which still reads
    // 4.0.
    static_cast<double*>(v->get_pdata())[0] = 5.0;
    EXPECT_EQ(dqvGetScalar(hvxGetVariable("base", "A")), 4.0);
    // A base variable is not visible from the caller or global workspaces.
    EXPECT_EQ(hvxGetVariable("caller", "A"), nullptr);
    EXPECT_EQ(hvxGetVariable("global", "A"), nullptr);

    struct Refused {
        const char* workspace;
        const char* name;
        const dqvArray* value;
    } refused[] = {
        {"Base", "A", v.get()}, {"", "A", v.get()}, {nullptr, "A", v.get()}, {"caller", "1A", v.get()},
        {"caller", "A B", v.get()}, {"caller", "", v.get()}, {"caller", nullptr, v.get()}, {"caller", "A", nullptr},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.workspace ? r.workspace : "(null)") + "/" + (r.name ? r.name : "(null)"));
        EXPECT_EQ(hvxPutVariable(r.workspace, r.name, r.value), 1);
    }
    EXPECT_EQ(hvxGetVariable("nowhere", "A"), nullptr);
    EXPECT_EQ(hvxGetVariable("base", nullptr), nullptr);
    // A name that was never interned cannot be found, so the get returns null without adding an
    // id.
    EXPECT_EQ(hvxGetVariable("base", "NeverUsed"), nullptr);
}

// A value handed out stays valid until the call's memory is reclaimed, even
// when the variable is cleared or replaced in between.
TEST_F(HostTest, HandedOutValuesLiveUntilReclaim)
{
    // The caller's X first holds "first"; handing it out marks it for this call.
    Owned v(quillon::CreateString("first"));
    hvxPutVariable("caller", "X", v.get());
    const dqvArray* got = hvxGetVariable("caller", "X");
    ASSERT_NE(got, nullptr);
    // One value has been handed out and counts as outstanding until reclaim.
    EXPECT_EQ(quillon::OutstandingHostMemory(), 1u);
    Owned w(quillon::CreateString("second"));
    // Replacing and then clearing X would free the old value, but because it was handed out in
    // this call it is retired instead, so got stays readable.
    hvxPutVariable("caller", "X", w.get());
    ASSERT_EQ(hvxEvalString("clear X"), 0);
    char* text = dqvArrayToString(got);
    EXPECT_STREQ(text, "first");
    dqvFree(text);
    quillon::ReclaimCallMemory();
    EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);
}

TEST_F(HostTest, WarningsAreCollectedInOrder)
{
    // A null text is recorded as an empty warning, so three calls give three entries in order.
    hvxWarnMsgTxt("one");
    hvxWarnMsgTxt(nullptr);
    hvxWarnMsgTxt("three");
    EXPECT_EQ(quillon::TakeWarnings(), (std::vector<std::string>{"one", "", "three"}));
    // TakeWarnings empties the list, so a second call returns nothing.
    EXPECT_TRUE(quillon::TakeWarnings().empty());
}

TEST_F(HostTest, ErrMsgTxtThrowsHostError)
{
    // hvxErrMsgTxt never returns; it throws a HostError whose what() is the given text.
    try {
        hvxErrMsgTxt("bad argument");
        FAIL() << "hvxErrMsgTxt returned";
    } catch (const quillon::HostError& e) {
        EXPECT_STREQ(e.what(), "bad argument");
    }
}

// ---- CallEntry ---------------------------------------------------------------

void EntryThatSucceeds(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[])
{
    // Allocates call memory and hands out a variable so that the test can check CallEntry reclaims
    // both after a normal return.
    dqvCalloc(4, 4);
    hvxPutVariable("caller", "V", prhs[0]);
    hvxGetVariable("caller", "V");
    // The output is the argument count, so one input gives 1.0.
    if (nlhs > 0) plhs[0] = dqvCreateDoubleScalar(static_cast<double>(nrhs));
}

void EntryThatRaises(int, dqvArray*[], int, const dqvArray*[])
{
    dqvCalloc(4, 4);
    // The calloc before the throw checks that memory is still reclaimed when the call ends with an
    // error.
    hvxErrMsgTxt("argument error");
}

void EntryThatThrows(int, dqvArray*[], int, const dqvArray*[])
{
    // A standard exception that is not a HostError; CallEntry reports it with its what() text
    // after a fixed lead-in.
    throw std::runtime_error("oops");
}

void EntryThatThrowsAnInt(int, dqvArray*[], int, const dqvArray*[])
{
    // Not derived from std::exception, so CallEntry can report only the fixed text.
    throw 42;
}

TEST_F(HostTest, CallEntryReportsErrorsAndReclaims)
{
    struct Case {
        const char* label;
        quillon::EntryFunction entry;
        std::optional<std::string> error;   // nullopt: no error; else a prefix
    } cases[] = {
        {"success", &EntryThatSucceeds, std::nullopt},
        {"hvxErrMsgTxt", &EntryThatRaises, std::string("argument error")},
        {"other exception", &EntryThatThrows, std::string("extension function raised an unexpected exception: oops")},
        {"non-standard exception", &EntryThatThrowsAnInt, std::string("extension function raised an unexpected exception")},
        {"no entry", nullptr, std::string("no extension function")},
    };
    // For each case, after CallEntry returns, nothing may be outstanding: CallEntry reclaims after
    // the call, and the no-entry case returns before calling anything.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Owned in(dqvCreateDoubleScalar(1.0));
        const dqvArray* prhs[1] = {in.get()};
        dqvArray* plhs[1] = {nullptr};
        // The optional holds the error text; it is empty only when the entry returned normally.
        auto error = quillon::CallEntry(c.entry, 1, plhs, 1, prhs);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(quillon::OutstandingHostMemory(), 0u);
        if (!c.error) {
            ASSERT_NE(plhs[0], nullptr);
            EXPECT_EQ(dqvGetScalar(plhs[0]), 1.0);
        }
        // On failure plhs[0] is still null, and destroying null does nothing.
        dqvDestroyArray(plhs[0]);
    }
}

} // namespace
