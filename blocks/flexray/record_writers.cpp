/*
 * Checks the arguments of the record writers declared in the header and hands them to the host's
 * record writers. Argument groups arrive as lists of tagged items that ArgReader consumes front to
 * back, so each writer's order of ints, doubles, texts and data references must be matched
 * exactly. A rejected call sets an error on the block through Fail and returns 0. The grouped
 * writers build their records from WriteVgnRecordText and dvsWriteVGNNameValuePair calls in record
 * order, and stop at the first result other than 1; dvsWriteVGNParameters stops only at 0.
 */
#include "record_writers.h"

#include "dravent/block_structure.h"
#include "quillon/quillon.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

// Reads the tagged items of a writer's argument list in order; a missing
// item or one of the wrong kind makes Take fail.
class ArgReader {
public:
    explicit ArgReader(VgnArgs args) : args_(args) {}

    template <class T>
    bool Take(T& out)
    {
        // Running past the end fails, and a failed Take leaves both the position and `out`
        // unchanged.
        if (next_ == args_.size()) return false;
        // get_if matches only the exact alternative, so an int item does not satisfy a double
        // request: a number must be passed as 3.0, not 3.
        const T* item = std::get_if<T>(args_.begin() + next_);
        if (!item) return false;
        out = *item;
        ++next_;
        return true;
    }

    // A reference to data; a text counts as one.
    bool TakeData(const void*& out)
    {
        const char* text = nullptr;
        // A text item is widened to a data reference, so either a const char* or a const void* may
        // stand where data is read; a null text passes here and is refused later only when the row
        // count is nonzero.
        if (next_ < args_.size() && std::holds_alternative<const char*>(args_.begin()[next_])) {
            Take(text);
            out = text;
            return true;
        }
        return Take(out);
    }

private:
    VgnArgs args_;
    std::size_t next_ = 0;
};

bool IsMatrixCode(int code)
{
    return code == DVSWRITE_MATRIX || code == DVSWRITE_DTYPE_MATRIX || code == DVSWRITE_DTYPE_PAIR_MATRIX;
}

bool IsVectorCode(int code)
{
    return code == DVSWRITE_VECTOR || code == DVSWRITE_DTYPE_VECTOR || code == DVSWRITE_DTYPE_PAIR_VECTOR;
}

bool IsPairCode(int code)
{
    return code == DVSWRITE_DTYPE_PAIR_VECTOR || code == DVSWRITE_DTYPE_PAIR_MATRIX;
}

bool ValidCode(int code)
{
    return code >= DVSWRITE_TEXT0 && code <= DVSWRITE_DTYPE_PAIR_MATRIX;
}

int Fail(BlockStructure* S, const char* text)
{
    SetErrorStatus(S, text);
    return 0;
}

// Data type, rows and columns of a pair, from the code's further arguments.
struct Shape {
    // These defaults describe one scalar: codes that read no counts keep 1 row and 1 column, so
    // their value must be non-null.
    int dataType = 0;
    int rows = 1;
    int cols = 1;
};

bool ReadFurther(int code, ArgReader& in, Shape& shape)
{
    // Here the data type comes before the counts: code 7 with {t, 4} gives dataType t, rows 4 and
    // cols 1. Items beyond those a code needs are not read.
    switch (code) {
    case DVSWRITE_TEXT0:
    case DVSWRITE_TEXT:
        return true;
    case DVSWRITE_TEXT_LIST:
        return in.Take(shape.rows);
    case DVSWRITE_NUMBER:
    case DVSWRITE_DTYPE_VALUE:
        return in.Take(shape.dataType);
    case DVSWRITE_VECTOR:
    case DVSWRITE_DTYPE_VECTOR:
    case DVSWRITE_DTYPE_PAIR_VECTOR:
        return in.Take(shape.dataType) && in.Take(shape.rows);
    default:
        return in.Take(shape.dataType) && in.Take(shape.rows) && in.Take(shape.cols);
    }
}

// Checks 2 to 5 of a name-value pair, with the rows and columns known.
int WritePair(BlockStructure* S, int code, const char* name, const void* value, const Shape& shape)
{
    // Repeated because dvsWriteVGNParamSettings reaches WritePair without passing through
    // dvsWriteVGNNameValuePair.
    if (!name || !*name) return Fail(S, "Invalid name passed to dvsWriteVGNNameValuePair");
    // Only matrix codes need rows and columns to be zero together; a vector keeps cols at 1, so 0
    // rows pass.
    if (shape.rows < 0 || shape.cols < 0 || (IsMatrixCode(code) && (shape.rows == 0) != (shape.cols == 0)))
        return Fail(S, "Invalid number of rows or columns passed to dvsWriteVGNNameValuePair");
    if (shape.rows != 0) {
        bool present = value != nullptr;
        if (IsPairCode(code) && present) {
            const auto* pair = static_cast<const dravent::ValuePair*>(value);
            // With rows nonzero, the first part is required and the second only when the data type
            // has the kSecondPartRequired bit.
            present = pair->first && (!(shape.dataType & kSecondPartRequired) || pair->second);
        }
        if (!present) return Fail(S, "Invalid value (NULL) passed to dvsWriteVGNNameValuePair");
    }
    return RecordValueWriter(S, code, name, value, shape.dataType, shape.rows, shape.cols);
}

} // namespace

int WriteVgnRecordText(BlockStructure* S, const char* text)
{
    return RecordTextWriter(S, text);
}

int dvsWriteVGNNameValuePair(BlockStructure* S, int code, const char* name, const void* value, VgnArgs further)
{
    if (!ValidCode(code)) return Fail(S, "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNNameValuePair");
    if (!name || !*name) return Fail(S, "Invalid name passed to dvsWriteVGNNameValuePair");
    ArgReader in(further);
    Shape shape;
    if (!ReadFurther(code, in, shape)) return Fail(S, "Invalid arguments passed to dvsWriteVGNNameValuePair");
    return WritePair(S, code, name, value, shape);
}

int dvsWriteVGNParamSettings(BlockStructure* S, int n, VgnArgs groups)
{
    // With n below 1 nothing is written and 0 is returned without an error being set on the block.
    if (n < 1) return 0;
    int result = WriteVgnRecordText(S, "KFcnParamSettings {");
    if (result != 1) return result;

    ArgReader in(groups);
    for (int g = 0; g < n; ++g) {
        int code = 0;
        const char* name = nullptr;
        if (!in.Take(code)) return Fail(S, "Invalid arguments passed to dvsWriteVGNParamSettings");
        if (!ValidCode(code)) return Fail(S, "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNParamSettings");
        if (!in.Take(name)) return Fail(S, "Invalid arguments passed to dvsWriteVGNParamSettings");

        Shape shape;
        const void* value = nullptr;
        double number = 0.0;
        dravent::ValuePair pair{nullptr, nullptr};
        bool ok = true;
        // Each group puts its value first and the data type last, after the counts, the reverse of
        // ReadFurther's order: a code 7 group is {7, name, data, 4, t}.
        switch (code) {
        case DVSWRITE_TEXT0:
        case DVSWRITE_TEXT:
            ok = in.TakeData(value);
            break;
        case DVSWRITE_TEXT_LIST:
            ok = in.TakeData(value) && in.Take(shape.rows);
            break;
        case DVSWRITE_NUMBER:
            // Handed on as a pointer to a copy of the number.
            ok = in.Take(number);
            // The pointer to the local copy stays valid here because WritePair runs before the
            // next iteration.
            value = &number;
            break;
        case DVSWRITE_VECTOR:
            ok = in.TakeData(value) && in.Take(shape.rows);
            break;
        case DVSWRITE_MATRIX:
            ok = in.TakeData(value) && in.Take(shape.rows) && in.Take(shape.cols);
            break;
        case DVSWRITE_DTYPE_VALUE:
            ok = in.TakeData(value) && in.Take(shape.dataType);
            break;
        case DVSWRITE_DTYPE_VECTOR:
            ok = in.TakeData(value) && in.Take(shape.rows) && in.Take(shape.dataType);
            break;
        case DVSWRITE_DTYPE_MATRIX:
            ok = in.TakeData(value) && in.Take(shape.rows) && in.Take(shape.cols) && in.Take(shape.dataType);
            break;
        case DVSWRITE_DTYPE_PAIR_VECTOR:
            ok = in.TakeData(pair.first) && in.TakeData(pair.second) && in.Take(shape.rows) &&
                 in.Take(shape.dataType);
            value = &pair;
            break;
        case DVSWRITE_DTYPE_PAIR_MATRIX:
            ok = in.TakeData(pair.first) && in.TakeData(pair.second) && in.Take(shape.rows) &&
                 in.Take(shape.cols) && in.Take(shape.dataType);
            value = &pair;
            break;
        }
        if (!ok) return Fail(S, "Invalid arguments passed to dvsWriteVGNParamSettings");
        result = WritePair(S, code, name, value, shape);
        if (result != 1) return result;
    }
    // The closing brace is written only after every group was accepted.
    return WriteVgnRecordText(S, "}");
}

int dvsWriteVGNWorkVect(BlockStructure* S, const char* vectName, int n, VgnArgs elements)
{
    // A null name becomes empty and so falls to the error branch below.
    const std::string vect = vectName ? vectName : "";
    int registered = 0;
    if (vect == "RWork") registered = GetNumRWork(S);
    else if (vect == "IWork") registered = GetNumIWork(S);
    else if (vect == "PWork") registered = GetNumPWork(S);
    else
        return Fail(S, "Invalid work vector name (vectName) passed to dvsWriteVGNWorkVect "
                       "(must be RWork, IWork, or PWork");
    if (n < 1) return Fail(S, "nNames argument to dvsWriteVGNWorkVect must be greater than 0");

    // "IWork" gives the count name "NumIWorkDefines" and the element opener "IWorkDefine {".
    const std::string countName = "Num" + vect + "Defines";
    const std::string defineOpen = vect + "Define {";
    int count = n;
    // The writer takes the value by pointer, so n is copied into a local int.
    int result = dvsWriteVGNNameValuePair(S, DVSWRITE_DTYPE_VALUE, countName.c_str(), &count, {6});
    if (result != 1) return result;

    ArgReader in(elements);
    // The start index and the total stay within int: widths whose sum leaves
    // its range are refused rather than summed past it.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char* name = nullptr;
        int width = 0;
        if (!in.Take(name) || !in.Take(width))
            return Fail(S, "Invalid arguments passed to dvsWriteVGNWorkVect");
        if ((result = WriteVgnRecordText(S, defineOpen.c_str())) != 1) return result;
        if ((result = dvsWriteVGNNameValuePair(S, DVSWRITE_TEXT, "Name", name, {})) != 1) return result;
        if ((result = dvsWriteVGNNameValuePair(S, DVSWRITE_DTYPE_VALUE, "Width", &width, {6})) != 1) return result;
        // StartIndex is the sum of the earlier widths: widths 2, 3 and 1 give start indexes 0, 2
        // and 5 and a total of 6.
        if ((result = dvsWriteVGNNameValuePair(S, DVSWRITE_DTYPE_VALUE, "StartIndex", &start, {6})) != 1)
            return result;
        if ((result = WriteVgnRecordText(S, "}")) != 1) return result;
        // The sum is formed in long long so the range test sees the true value; the element just
        // written already holds the old start.
        const long long next = static_cast<long long>(start) + width;
        if (next < std::numeric_limits<int>::min() || next > std::numeric_limits<int>::max())
            return Fail(S, "Invalid arguments passed to dvsWriteVGNWorkVect");
        start = static_cast<int>(next);
    }

    // The widths must add up to the count registered with the host: IWork registered as 4 with
    // widths 2 and 3 fails here, after both elements were written.
    if (start != registered) {
        // Static storage keeps the text valid after return, since only its pointer is handed on;
        // each mismatch overwrites it, and snprintf cuts it at 255 characters.
        static char message[256];
        std::snprintf(message, sizeof message,
                      "Error in dvsWriteVGNWorkVect.  The total number of %sDefines written to the .vgn file "
                      "(= %d), should be equal to number of %s (= %d), registered in mdlInitializeSizes",
                      vect.c_str(), start, vect.c_str(), registered);
        return Fail(S, message);
    }
    return 1;
}

int dvsWriteVGNParameters(BlockStructure* S, int n, VgnArgs groups)
{
    // Unlike dvsWriteVGNParamSettings, n below 1 counts as success here.
    if (n < 1) return 1;
    constexpr const char* kInvalid = "Invalid arguments passed to dvsWriteVGNParameters";
    ArgReader in(groups);
    int result = 1;
    for (int g = 0; g < n; ++g) {
        int code = 0;
        const char* name = nullptr;
        const char* tag = nullptr;
        if (!in.Take(code)) return Fail(S, kInvalid);
        // Only the vector and matrix codes 4, 5 and 7 to 10 are taken; texts, numbers and single
        // typed values are refused.
        if (code != DVSWRITE_VECTOR && code != DVSWRITE_MATRIX && code != DVSWRITE_DTYPE_VECTOR &&
            code != DVSWRITE_DTYPE_MATRIX && !IsPairCode(code))
            return Fail(S, "Invalid DVSWRITE_VALUE_type passed to dvsWriteVGNParameters");
        if (!in.Take(name) || !in.Take(tag)) return Fail(S, kInvalid);

        Shape shape;
        const void* value = nullptr;
        dravent::ValuePair pair{nullptr, nullptr};
        int count = 0;
        bool ok = true;
        if (IsPairCode(code)) {
            ok = in.TakeData(pair.first) && in.TakeData(pair.second);
            value = &pair;
        } else {
            ok = in.TakeData(value);
        }
        // A vector gives one count: 3 becomes 3 rows by 1 column and 0 becomes 0 by 0, as the zero
        // test below requires of every code here.
        if (IsVectorCode(code)) {
            ok = ok && in.Take(count);
            shape.rows = count;
            shape.cols = count != 0 ? 1 : 0;
        } else {
            ok = ok && in.Take(shape.rows) && in.Take(shape.cols);
        }
        // Codes 4 and 5 take no data type and leave it at 0.
        if (code != DVSWRITE_VECTOR && code != DVSWRITE_MATRIX) ok = ok && in.Take(shape.dataType);
        if (!ok) return Fail(S, kInvalid);

        // For the two-part codes only the first part is tested; the second is passed on as given.
        const bool valuePresent = IsPairCode(code) ? pair.first != nullptr : value != nullptr;
        if (!name || !*name || (!valuePresent && shape.rows != 0) || shape.rows < 0 || shape.cols < 0 ||
            (shape.rows == 0) != (shape.cols == 0))
            return Fail(S, kInvalid);

        result = RecordParameterWriter(S, code, name, tag, value, shape.dataType, shape.rows, shape.cols);
        // Any nonzero result lets the loop go on, and the last one is returned.
        if (result == 0) return 0;
    }
    return result;
}

int dvsWriteVGNPairVector(BlockStructure* S, const char* name, const void* first, const void* second,
                          int dataType, int count)
{
    const dravent::ValuePair pair{first, second};
    // The further arguments follow ReadFurther's order, data type then count; the local pair lives
    // until the call returns.
    return dvsWriteVGNNameValuePair(S, DVSWRITE_DTYPE_PAIR_VECTOR, name, &pair, {dataType, count});
}

int dvsWriteVGNPairMatrix(BlockStructure* S, const char* name, const void* first, const void* second,
                          int dataType, int rows, int cols)
{
    const dravent::ValuePair pair{first, second};
    return dvsWriteVGNNameValuePair(S, DVSWRITE_DTYPE_PAIR_MATRIX, name, &pair, {dataType, rows, cols});
}

void IssueBlockWarning(BlockStructure* S, const char* text)
{
    const char* message = text ? text : "";
    const char* path = GetBlockPath(S);
    if (path) {
        // Building the prefixed text may throw std::bad_alloc; the warning then goes out with the
        // text alone.
        try {
            const std::string full = std::string("block '") + path + "': " + message;
            hvxWarnMsgTxt(full.c_str());
            return;
        } catch (const std::bad_alloc&) {
            // Out of memory: the text alone.
        }
    }
    hvxWarnMsgTxt(message);
}
