// Host arrays: construction, inspection and the array builders of the host side.
#include "array_data.h"
#include "host_state.h"
#include "quillon/host.h"

#include <cstdlib>
#include <cstring>

namespace quillon {
namespace {

// Scalars are created and destroyed millions of times while the blockset
// sizes a large model; a free list of them keeps that off the allocator.
// Off under AddressSanitizer, so that a use after destruction is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
// With the sanitizer on, Recycle deletes every array instead of listing it, so reading one after
// dqvDestroyArray is reported rather than landing on an array that NewArray has handed out again.
constexpr bool kRecycle = false;
#  else
constexpr bool kRecycle = true;
#  endif
#else
constexpr bool kRecycle = true;
#endif

// Plain storage without a destructor, usable during static destruction.
constexpr std::size_t kFreeListSize = 8192;
// Used as a stack: Recycle pushes at gFreeCount and NewArray pops from there, so the most recently
// destroyed small array is reused first; slots at or above gFreeCount are stale.
dqvArray* gFreeList[kFreeListSize];
std::size_t gFreeCount = 0;

// Structures are excluded even at 1x1 because they own a Fields object; this is the same test
// NewArray applies before taking from the list.
bool IsSmall(const ArrayData& d)
{
    return d.classId != dqvSTRUCT_CLASS && d.Count() <= 1;
}

// What extension code holds: arrays from its array constructors not yet
// destroyed, texts from dqvArrayToString not yet freed.
std::size_t gArraysHeld = 0;
std::size_t gTextsHeld = 0;

// Counts an array from an extension's array constructor as held, until it
// is destroyed in whatever way: dqvDestroyArray, or a host structure that
// took it over.
void CountAsHeld(dqvArray* array)
{
    // The flag lives in the array itself, so whichever path destroys the array can end the count.
    array->data()->heldByExtension = true;
    ++gArraysHeld;
}

// Ends the count of an array that is being destroyed; needs no memory.
void ReleaseHeld(ArrayData& data)
{
    // Clearing the flag before the decrement makes a second call do nothing: Recycle releases,
    // then delete runs the destructor, which calls this again, and the count drops only once.
    if (!data.heldByExtension) return;
    data.heldByExtension = false;
    --gArraysHeld;
}

} // namespace

ExtensionHoldings HeldByExtensions()
{
    // For example {2, 1} after two dqvCreateDoubleScalar calls and one dqvArrayToString, with
    // nothing yet destroyed or freed.
    return {gArraysHeld, gTextsHeld};
}

void Recycle(dqvArray* array)
{
    if (!array) return;
    // Done here and not only in the destructor, because an array kept on the free list is never
    // destroyed.
    ReleaseHeld(*array->data());
    // A listed array keeps its old class, shape and element storage until NewArray reassigns them.
    if (kRecycle && gFreeCount < kFreeListSize && IsSmall(*array->data())) {
        gFreeList[gFreeCount++] = array;
        return;
    }
    delete array;
}

dqvArray* NewArray(dqvClassID classId, std::size_t rows, std::size_t cols, bool complex)
{
    const std::size_t count = rows * cols;
    // A listed array is reused only for what the list accepts, a non-structure with at most one
    // element, so a recycled 1x1 char can come back as a 1x1 double.
    if (gFreeCount > 0 && classId != dqvSTRUCT_CLASS && count <= 1) {
        dqvArray* a = gFreeList[--gFreeCount];
        ArrayData& d = *a->data();
        d.classId = classId;
        d.complex = classId == dqvDOUBLE_CLASS && complex;
        d.dims[0] = rows;
        d.dims[1] = cols;
        // Every storage member is reassigned: the one for the new class gets count zeroed elements
        // and the others become empty, all held inline since count is at most one, so nothing of
        // the old contents survives.
        d.real.Assign(classId == dqvDOUBLE_CLASS ? count : 0);
        d.imag.Assign(d.complex ? count : 0);
        d.chars.Assign(classId == dqvCHAR_CLASS ? count : 0);
        d.logicals.Assign(classId == dqvLOGICAL_CLASS ? count : 0);
        return a;
    }
    auto data = std::make_unique<ArrayData>();
    data->classId = classId;
    data->dims[0] = rows;
    data->dims[1] = cols;
    const std::size_t n = rows * cols;
    switch (classId) {
    case dqvDOUBLE_CLASS:
        data->complex = complex;
        data->real.Assign(n);
        if (complex) data->imag.Assign(n);
        break;
    case dqvCHAR_CLASS:
        data->chars.Assign(n);
        break;
    case dqvLOGICAL_CLASS:
        data->logicals.Assign(n);
        break;
    // A structure starts without fields whatever its shape; CreateStruct adds them.
    case dqvSTRUCT_CLASS:
        data->fields = std::make_unique<ArrayData::Fields>();
        break;
    }
    // The dqvArray takes ownership of the ArrayData and deletes it in its destructor.
    return new dqvArray(data.release());
}

dqvArray* CreateString(const std::string& text)
{
    // The empty text is a 0x0 character array, as the host language makes it.
    dqvArray* a = text.empty() ? NewArray(dqvCHAR_CLASS, 0, 0) : NewArray(dqvCHAR_CLASS, 1, text.size());
    // Exactly size bytes are copied, with no terminator: "abc" becomes a 1x3 character array.
    if (!text.empty()) std::memcpy(a->data()->chars.data(), text.data(), text.size());
    return a;
}

dqvArray* CreateLogicalScalar(bool value)
{
    dqvArray* a = NewArray(dqvLOGICAL_CLASS, 1, 1);
    a->data()->logicals[0] = value;
    return a;
}

dqvArray* CreateCharMatrix(std::size_t rows, std::size_t cols)
{
    return NewArray(dqvCHAR_CLASS, rows, cols);
}

dqvArray* CreateLogicalMatrix(std::size_t rows, std::size_t cols)
{
    return NewArray(dqvLOGICAL_CLASS, rows, cols);
}

dqvArray* CreateComplexScalar(double re, double im)
{
    dqvArray* a = NewArray(dqvDOUBLE_CLASS, 1, 1, true);
    a->data()->real[0] = re;
    a->data()->imag[0] = im;
    return a;
}

dqvArray* CreateStruct(const std::vector<std::string>& fields)
{
    // Held by ArrayPtr so that if copying the names or sizing the values throws, the structure
    // goes back through Recycle.
    ArrayPtr a(NewArray(dqvSTRUCT_CLASS, 1, 1));
    a->data()->fields->names = fields;
    // One null value per name, so each field starts without a value.
    a->data()->fields->values.resize(fields.size());
    return a.release();
}

dqvArray* CreateEmptyStruct()
{
    return NewArray(dqvSTRUCT_CLASS, 0, 0);
}

void SetField(dqvArray* structure, const std::string& field, dqvArray* value)
{
    // Owned from the start, so value is destroyed on each return that does not store it, including
    // the rejection below; its destructor ends any held count.
    std::unique_ptr<dqvArray> owned(value);
    // Only a 1x1 structure takes fields; a 0x0 one from CreateEmptyStruct is rejected.
    if (!structure || structure->data()->classId != dqvSTRUCT_CLASS || structure->data()->Count() != 1) return;
    ArrayData::Fields& f = *structure->data()->fields;
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        if (f.names[i] == field) {
            // An existing field is overwritten, and its old value is destroyed.
            f.values[i] = std::move(owned);
            return;
        }
    }
    // Room for the value first, so that a name never goes without its value.
    f.values.reserve(f.values.size() + 1);
    f.names.push_back(field);
    f.values.push_back(std::move(owned));
}

dqvArray* CopyArray(const dqvArray* array)
{
    if (!array) return nullptr;
    const ArrayData& from = *array->data();
    // NewArray gives zeroed storage of the source's sizes and, for a structure, an empty Fields;
    // the copy is not counted as held even if the source is.
    ArrayPtr copy(NewArray(from.classId, from.dims[0], from.dims[1], from.complex));
    ArrayData& to = *copy->data();
    // CopyFrom takes each member's size from the source, so the members the class does not use
    // stay empty.
    to.real.CopyFrom(from.real);
    to.imag.CopyFrom(from.imag);
    to.chars.CopyFrom(from.chars);
    to.logicals.CopyFrom(from.logicals);
    if (from.fields) {
        to.fields->names = from.fields->names;
        to.fields->values.reserve(from.fields->values.size());
        // Deep copy: each field value is copied in turn, and a null value stays null because
        // CopyArray returns null for it.
        for (const auto& v : from.fields->values) to.fields->values.emplace_back(CopyArray(v.get()));
    }
    return copy.release();
}

} // namespace quillon

using quillon::ArrayData;

dqvArray::dqvArray(ArrayData* data) : data_(data) {}

dqvArray::~dqvArray()
{
    // Covers arrays destroyed without Recycle, such as a field value that a structure took over
    // through SetField.
    quillon::ReleaseHeld(*data_);
    delete data_;
}

void* dqvArray::get_pdata() const
{
    ArrayData& d = *data_;
    // Any empty array gives null, structures included.
    if (d.Count() == 0) return nullptr;
    switch (d.classId) {
    case dqvDOUBLE_CLASS: return d.real.data();
    case dqvCHAR_CLASS: return d.chars.data();
    case dqvLOGICAL_CLASS: return d.logicals.data();
    case dqvSTRUCT_CLASS: return data_;   // the one element
    }
    return nullptr;
}

const std::size_t* dqvArray::get_dimensions() const
{
    return data_->dims;
}

const dqvArray* dqvArray::get_struct_field_by_number(std::size_t index, int field) const
{
    const ArrayData& d = *data_;
    // A 1x1 structure has one element, so only index 0 passes; field must be a position in the
    // value list, such as one from dqvGetFieldNumber.
    if (d.classId != dqvSTRUCT_CLASS || index >= d.Count() || field < 0 ||
        static_cast<std::size_t>(field) >= d.fields->values.size())
        return nullptr;
    return d.fields->values[static_cast<std::size_t>(field)].get();
}

dqvArray* dqvCreateDoubleScalar(double value)
{
    return quillon::ForExtension("Out of memory in dqvCreateDoubleScalar", [&] {
        dqvArray* a = quillon::NewArray(dqvDOUBLE_CLASS, 1, 1);
        a->data()->real[0] = value;
        // Counted only after the array is built and filled.
        quillon::CountAsHeld(a);
        return a;
    });
}

dqvArray* dqvCreateDoubleMatrix(std::size_t rows, std::size_t cols, dqvComplexity complexity)
{
    return quillon::ForExtension("Out of memory in dqvCreateDoubleMatrix", [&] {
        dqvArray* a = quillon::NewArray(dqvDOUBLE_CLASS, rows, cols, complexity == dqvCOMPLEX);
        quillon::CountAsHeld(a);
        return a;
    });
}

void dqvDestroyArray(dqvArray* array)
{
    quillon::Recycle(array);
}

double dqvGetScalar(const dqvArray* array)
{
    // Null or empty gives 0.0; a complex double gives only its real part, and a char gives its
    // code, read as unsigned so that bytes above 127 stay positive.
    if (!array || array->data()->Count() == 0) return 0.0;
    const ArrayData& d = *array->data();
    switch (d.classId) {
    case dqvDOUBLE_CLASS: return d.real[0];
    case dqvCHAR_CLASS: return static_cast<unsigned char>(d.chars[0]);
    case dqvLOGICAL_CLASS: return d.logicals[0] ? 1.0 : 0.0;
    case dqvSTRUCT_CLASS: return 0.0;
    }
    return 0.0;
}

char* dqvArrayToString(const dqvArray* array)
{
    if (!array || array->data()->classId != dqvCHAR_CLASS) return nullptr;
    const auto& chars = array->data()->chars;
    // One byte more for the terminator, so an empty char array gives a one-byte empty text.
    auto* text = static_cast<char*>(std::malloc(chars.size() + 1));
    if (!text) return nullptr;
    if (chars.size() > 0) std::memcpy(text, chars.data(), chars.size());
    text[chars.size()] = '\0';
    // Counted only when a text is actually returned; dqvFree ends the count.
    ++quillon::gTextsHeld;
    return text;
}

void dqvFree(void* memory)
{
    // A null pointer changes no count; any other pointer ends one text count before it is freed.
    if (memory) --quillon::gTextsHeld;
    std::free(memory);
}

int dqvGetFieldNumber(const dqvArray* array, const char* name)
{
    if (!array || !name || array->data()->classId != dqvSTRUCT_CLASS) return -1;
    const auto& names = array->data()->fields->names;
    // The first matching name wins; no match gives -1.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

std::size_t dqvGetN(const dqvArray* array)
{
    // The column count, dims[1]; null gives 0.
    return array ? array->data()->dims[1] : 0;
}

dqvClassID dqvGetClassID(const dqvArray* array)
{
    // A null array reports the double class.
    return array ? array->data()->classId : dqvDOUBLE_CLASS;
}

bool dqvIsNumeric(const dqvArray* array)
{
    return array && array->data()->classId == dqvDOUBLE_CLASS;
}

bool dqvIsComplex(const dqvArray* array)
{
    return array && array->data()->complex;
}

std::size_t dqvGetNumberOfElements(const dqvArray* array)
{
    return array ? array->data()->Count() : 0;
}
