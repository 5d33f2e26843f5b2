// Mask lookups and the conversions of mask text.
#include "plugin_fixture.h"

#include "mask_values.h"

#include <limits>

namespace zelmar_test {
namespace {

// ToUint32 skips leading whitespace and reads digits up to the first other character. So "12abc"
// gives 12, and "0x10" gives 0 because reading stops at the x. 4294967295 is the largest value
// accepted, and 4294967296 fails. On success the stale error is cleared. On failure the value
// keeps 99 and the message quotes the text verbatim, so "%d" appears as written; an empty text has
// its own message.
TEST(ToUint32Test, StandardExtraction)
{
    struct Case {
        std::string text;
        std::uint32_t value;  // expected value; 99 marks "unchanged"
        std::string error;
    };
    const Case cases[] = {
        {"7", 7, ""},
        {"   7", 7, ""},
        {"\t\n7", 7, ""},
        {"12abc", 12, ""},
        {"0x10", 0, ""},
        {"4294967295", 4294967295u, ""},
        {"abc", 99, "Error converting string abc to uint32."},
        {"   ", 99, "Error converting string     to uint32."},
        {"4294967296", 99, "Error converting string 4294967296 to uint32."},
        {"", 99, "Error converting empty string to uint32."},
        {"100%s", 100, ""},
        {"%d", 99, "Error converting string %d to uint32."},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 99;
        std::string error = "stale";
        ToUint32(c.text, value, error);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ToUint32Test, LongTextIsCarriedWhole)
{
    // A 5000-character text is quoted in full in the message, with no length limit.
    const std::string text(5000, 'z');
    std::uint32_t value = 0;
    std::string error;
    ToUint32(text, value, error);
    EXPECT_EQ(error, "Error converting string " + text + " to uint32.");
}

// ToUint32Vector reads numbers until the first failed extraction and stops there without an error.
// So "1 2 x 3" gives {1, 2}, "1,2" gives {1}, and the overflowing 4294967296 ends "1 4294967296 2"
// after the 1. Only an empty text is an error; in every other case the stale error is cleared.
TEST(ToUint32VectorTest, EndsAtTheFirstFailedExtraction)
{
    struct Case {
        std::string text;
        std::vector<std::uint32_t> values;
        std::string error;
    };
    const Case cases[] = {
        {"1 2 3", {1, 2, 3}, ""},
        {"1 2 x 3", {1, 2}, ""},
        {"abc", {}, ""},
        {"1,2", {1}, ""},
        {"4\t5\n6\r\n7", {4, 5, 6, 7}, ""},
        {"  8  ", {8}, ""},
        {"1 4294967296 2", {1}, ""},
        {"", {}, "Error converting empty string to vector of uint32."},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> values;
        std::string error = "stale";
        ToUint32Vector(c.text, values, error);
        EXPECT_EQ(values, c.values) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ToUint32VectorTest, AppendsToWhatTheVectorHolds)
{
    // The vector is not cleared first: {9} plus "1 2" becomes {9, 1, 2}.
    std::vector<std::uint32_t> values{9};
    std::string error;
    ToUint32Vector("1 2", values, error);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{9, 1, 2}));
}

// Names are matched whole and case-sensitively. Each lower-case name and its A_ upper-case alias
// give the same id. Any other spelling, a leading blank or an unlisted type such as double or
// single gives -1.
TEST(DataTypeTest, NamesAreComparedWhole)
{
    struct Case {
        const char* name;
        std::int32_t type;
    };
    const Case cases[] = {
        {"boolean", 8}, {"uint8", 3}, {"A_UINT8", 3}, {"int8", 2}, {"A_INT8", 2}, {"uint16", 5},
        {"A_UINT16", 5}, {"int16", 4}, {"A_INT16", 4}, {"uint32", 7}, {"A_UINT32", 7}, {"int32", 6},
        {"A_INT32", 6}, {"UINT8", -1}, {"Uint8", -1}, {" uint8", -1}, {"double", -1}, {"single", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DataTypeFromName(c.name), c.type) << c.name;
}

// Names are split at spaces only, so a tab stays inside a token. For example, "uint8 \tint8"
// yields "uint8" (3) and then "\tint8", which fails and is quoted after the prefix. The vector is
// emptied first, so the 42 is gone. Conversion stops at the first unknown name, and a blank or
// empty text gives an empty list with the error cleared.
TEST(DataTypeTest, ListsSplitAtBlanksOnly)
{
    const std::string prefix = "Cannot convert following data type from string to Dravent data type identifier: ";
    struct Case {
        std::string text;
        std::vector<std::int32_t> types;
        std::string error;
    };
    const Case cases[] = {
        {"  uint8    boolean  ", {3, 8}, ""},
        {"uint8 double", {3}, prefix + "double"},
        {"uint8,int8", {}, prefix + "uint8,int8"},
        {"uint8\tint8", {}, prefix + "uint8\tint8"},
        {"uint8 \tint8", {3}, prefix + "\tint8"},
        {"int8 %s%n", {2}, prefix + "%s%n"},
        {"", {}, ""},
        {"     ", {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> types{42};
        std::string error = "stale";
        DataTypeListFromNames(c.text, types, error);
        EXPECT_EQ(types, c.types) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(DataTypeTest, SizesSignednessByteOrder)
{
    // Ids 2 to 8 are the ones DataTypeFromName returns, while ids 0 and 1 have sizes 8 and 4. Ids
    // 9, -1 and the int32 minimum fall outside the table and give size 255. Only ids 2, 4 and 6
    // are signed.
    const std::int32_t ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, std::numeric_limits<std::int32_t>::min()};
    const unsigned sizes[] = {8, 4, 1, 1, 2, 2, 4, 4, 1, 255, 255, 255};
    const bool isSigned[] = {false, false, true, false, true, false, true, false, false, false, false, false};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(DataTypeSize(ids[i]), sizes[i]) << ids[i];
        EXPECT_EQ(IsSignedType(ids[i]), isSigned[i]) << ids[i];
    }
    // Byte-order names are matched exactly. Only "Little Endian" (0) and "Big Endian" (1) are
    // known; any other text, even one differing only by case or a trailing blank, gives 2.
    EXPECT_EQ(EndiannessFromName("Little Endian"), 0);
    EXPECT_EQ(EndiannessFromName("Big Endian"), 1);
    EXPECT_EQ(EndiannessFromName("big endian"), 2);
    EXPECT_EQ(EndiannessFromName("Little Endian "), 2);
}

// A size matches only the element size of an integer or boolean identifier;
// double and single match no size, not even their own element size.
TEST(DataTypeTest, SizeMatchesOnlyIntegerAndBooleanElementSizes)
{
    const std::int32_t sizes[] = {0, 1, 2, 4, 8};
    struct Row {
        std::int32_t type;
        bool matches[std::size(sizes)];
    };
    // Read across the rows: size 1 matches ids 2, 3 and 8, size 2 matches 4 and 5, and size 4
    // matches 6 and 7. Sizes 0 and 8 match no id, and ids -1 and 9 match no size.
    const Row rows[] = {
        {-1, {false, false, false, false, false}},
        {0, {false, false, false, false, false}},
        {1, {false, false, false, false, false}},
        {2, {false, true, false, false, false}},
        {3, {false, true, false, false, false}},
        {4, {false, false, true, false, false}},
        {5, {false, false, true, false, false}},
        {6, {false, false, false, true, false}},
        {7, {false, false, false, true, false}},
        {8, {false, true, false, false, false}},
        {9, {false, false, false, false, false}},
    };
    for (const Row& row : rows)
        for (std::size_t i = 0; i < std::size(sizes); ++i)
            EXPECT_EQ(SizeMatchesDataType(sizes[i], row.type), row.matches[i])
                << "size " << sizes[i] << ", type " << row.type;
}

using GetMaskFieldTest = PluginTest;

// On success GetMaskField writes the value and leaves the error as it was, so "earlier message"
// survives. On failure the value stays "old" and the error is overwritten. Field names are
// case-sensitive, and a numeric field is reported as not found.
TEST_F(GetMaskFieldTest, ErrorTextOnlyOnFailure)
{
    auto& block = AddBlock(1.0, "ZELMARConfig", {{"Empty", ""}, {"NumberOfSignals", "3"}});
    dqvArray* mask = const_cast<dqvArray*>(GetDialogParam(block.S(), 0));
    quillon::SetField(mask, "Number", dqvCreateDoubleScalar(4));

    struct Case {
        const char* field;
        std::string startError;
        std::string value;
        std::string error;
    };
    const Case cases[] = {
        {"NumberOfSignals", "", "3", ""},
        {"NumberOfSignals", "earlier message", "3", "earlier message"},
        {"Empty", "", "", ""},
        {"Missing", "", "old", "Unable to find variable or field \"Missing\" in the k-function parameters"},
        {"Number", "", "old", "Unable to find variable or field \"Number\" in the k-function parameters"},
        {"numberofsignals", "x", "old", "Unable to find variable or field \"numberofsignals\" in the k-function parameters"},
    };
    for (const Case& c : cases) {
        std::string value = "old", error = c.startError;
        GetMaskField(block.S(), c.field, value, error);
        EXPECT_EQ(value, c.value) << c.field;
        EXPECT_EQ(error, c.error) << c.field;
    }
}

// Three ways of lacking mask data all give the not-found message and keep the value. They are a
// block whose dialog parameter count is set to 0, one whose only parameter is an empty struct, and
// one built with no options.
TEST_F(GetMaskFieldTest, BlockWithoutMaskData)
{
    const std::string notFound = "Unable to find variable or field \"DeviceIndex\" in the k-function parameters";
    auto& empty = AddBlock(1.0, "ZELMARConfig");
    dravent::HostBlockOptions options;
    options.dialogParams = {quillon::CreateEmptyStruct()};
    dravent::HostBlock emptyStruct(std::move(options));
    dravent::HostBlock none{dravent::HostBlockOptions{}};
    // The mask that AddBlock made is still there; setting the count to 0 is what hides it.
    empty.S()->numDialogParams = 0;
    for (BlockStructure* S : {empty.S(), emptyStruct.S(), none.S()}) {
        std::string value = "old", error;
        GetMaskField(S, "DeviceIndex", value, error);
        EXPECT_EQ(value, "old");
        EXPECT_EQ(error, notFound);
    }
}

} // namespace
} // namespace zelmar_test
