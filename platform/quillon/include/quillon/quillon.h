// Numeric host interface seen by extension functions: arrays (dqv) and the
// extension-function services (hvx). Stand-in of the host's own libraries.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#  if defined(QUILLON_BUILDING)
#    define QUILLON_API __declspec(dllexport)
#  else
#    define QUILLON_API __declspec(dllimport)
#  endif
#else
#  define QUILLON_API __attribute__((visibility("default")))
#endif

enum dqvClassID { dqvDOUBLE_CLASS, dqvCHAR_CLASS, dqvLOGICAL_CLASS, dqvSTRUCT_CLASS };
enum dqvComplexity { dqvREAL, dqvCOMPLEX };

namespace quillon { struct ArrayData; }

// A host array: rows x columns of doubles (real or complex), characters,
// logicals, or structure elements with named fields. The host owns every
// array it hands out; extension functions own only what they create.
class QUILLON_API dqvArray {
public:
    explicit dqvArray(quillon::ArrayData* data);
    ~dqvArray();
    dqvArray(const dqvArray&) = delete;
    dqvArray& operator=(const dqvArray&) = delete;

    // Pointer to the real data (double, char, bool or structure elements);
    // null for an empty array.
    void* get_pdata() const;
    // Two entries: rows (first dimension), columns.
    const std::size_t* get_dimensions() const;
    // Value of field `field` in structure element `index`; null when the
    // array is no structure, the index or the field is out of range, or the
    // field holds no value.
    const dqvArray* get_struct_field_by_number(std::size_t index, int field) const;

    quillon::ArrayData* data() const { return data_; }

private:
    quillon::ArrayData* data_;
};

// --- arrays ---------------------------------------------------------------
// A new real 1x1 double holding `value`; the caller owns it.
QUILLON_API dqvArray* dqvCreateDoubleScalar(double value);
// A rows x columns double matrix filled with zeros; the caller owns it.
QUILLON_API dqvArray* dqvCreateDoubleMatrix(std::size_t rows, std::size_t cols, dqvComplexity complexity);
// Releases an array the caller owns; null is ignored.
QUILLON_API void dqvDestroyArray(dqvArray* array);
// First element as a double (logical false reads 0.0); 0.0 for an empty array.
QUILLON_API double dqvGetScalar(const dqvArray* array);
// A new NUL-terminated copy of a character array's text, freed with dqvFree;
// null when the array is not a character array.
QUILLON_API char* dqvArrayToString(const dqvArray* array);
// Frees a text from dqvArrayToString; null is ignored.
QUILLON_API void dqvFree(void* memory);
// Number of the named field of a structure array; negative when there is none.
QUILLON_API int dqvGetFieldNumber(const dqvArray* array, const char* name);
// Zero-filled host memory, never null (a request of zero bytes gets a block
// of one); the host reclaims it when the current extension-function call
// returns. A request the host cannot meet (more than 256 MiB at once) does
// not return: like hvxErrMsgTxt, it ends the call with the host's
// out-of-memory error.
QUILLON_API void* dqvCalloc(std::size_t count, std::size_t size);
// Number of columns.
QUILLON_API std::size_t dqvGetN(const dqvArray* array);
// The array's class.
QUILLON_API dqvClassID dqvGetClassID(const dqvArray* array);
// Double arrays are numeric; characters, logicals and structures are not.
QUILLON_API bool dqvIsNumeric(const dqvArray* array);
// Whether a double array has an imaginary part.
QUILLON_API bool dqvIsComplex(const dqvArray* array);
// Rows times columns.
QUILLON_API std::size_t dqvGetNumberOfElements(const dqvArray* array);

// --- extension-function services ------------------------------------------
// Evaluates host-language statements in the caller workspace; 0 on success,
// 1 when a statement failed (the statements after it are not run) or the
// text is not understood (nothing runs). Never throws.
QUILLON_API int hvxEvalString(const char* text);
// The variable's value, null when absent. The host keeps ownership and
// reclaims the value when the current extension-function call returns.
QUILLON_API const dqvArray* hvxGetVariable(const char* workspace, const char* name);
// Stores a copy of `value` under `name` in "global", "caller" or "base";
// 0 on success, 1 for an unknown workspace, a missing value or an invalid
// variable name.
QUILLON_API int hvxPutVariable(const char* workspace, const char* name, const dqvArray* value);
// Reports an error to the host and does not return.
[[noreturn]] QUILLON_API void hvxErrMsgTxt(const char* text);
// Reports a warning to the host and returns.
QUILLON_API void hvxWarnMsgTxt(const char* text);
