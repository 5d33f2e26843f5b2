// Code-generation record writers: raw record text, typed name-value pairs,
// parameter-settings records and work-vector definitions, handed to the
// code generator's writers of the block structure. Each returns 1 when all
// was accepted, 0 after an error set on the block, or the host writer's own
// result.
#pragma once

#include <initializer_list>
#include <variant>

struct BlockStructure;

// Codes of a written value.
enum DVSWRITE_VALUE_type : int {
    DVSWRITE_TEXT0 = 0,
    DVSWRITE_TEXT = 1,
    DVSWRITE_TEXT_LIST = 2,
    DVSWRITE_NUMBER = 3,
    DVSWRITE_VECTOR = 4,
    DVSWRITE_MATRIX = 5,
    DVSWRITE_DTYPE_VALUE = 6,
    DVSWRITE_DTYPE_VECTOR = 7,
    DVSWRITE_DTYPE_MATRIX = 8,
    DVSWRITE_DTYPE_PAIR_VECTOR = 9,
    DVSWRITE_DTYPE_PAIR_MATRIX = 10,
};

// Data-type bit that makes the second part of a two-part value required.
inline constexpr int kSecondPartRequired = 0x10000;

// One argument of a writer's argument groups: an int, a double, a text or
// a reference to data.
using VgnItem = std::variant<int, double, const char*, const void*>;

// A run of argument groups, read front to back.
using VgnArgs = std::initializer_list<VgnItem>;

// Appends raw record text.
int WriteVgnRecordText(BlockStructure* S, const char* text);

// One typed pair. `further` holds the code's further arguments: none (0, 1),
// count (2), data type (3, 6), data type and count (4, 7, 9), data type,
// rows and columns (5, 8, 10). For 9 and 10 `value` is a ValuePair.
int dvsWriteVGNNameValuePair(BlockStructure* S, int code, const char* name, const void* value, VgnArgs further);

// A "KFcnParamSettings {" record of n parameters; each group starts with
// its code and name, followed by the code's own arguments.
int dvsWriteVGNParamSettings(BlockStructure* S, int n, VgnArgs groups);

// Definitions of the elements of work vector "RWork", "IWork" or "PWork";
// `elements` holds n pairs of name text and width int.
int dvsWriteVGNWorkVect(BlockStructure* S, const char* vectName, int n, VgnArgs elements);

// n parameters for the parameter writer; each group starts with code, name
// and a tag text handed on unchanged.
int dvsWriteVGNParameters(BlockStructure* S, int n, VgnArgs groups);

int dvsWriteVGNPairVector(BlockStructure* S, const char* name, const void* first, const void* second,
                          int dataType, int count);
int dvsWriteVGNPairMatrix(BlockStructure* S, const char* name, const void* first, const void* second,
                          int dataType, int rows, int cols);

// Issues "block '<path>': <text>" as a host warning (the text alone
// without a path).
void IssueBlockWarning(BlockStructure* S, const char* text);
