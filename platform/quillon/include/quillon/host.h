// The numeric host's own side: what a simulation host (the driver) and the
// tests use to build arrays, describe the model's blocks to the statement
// evaluator, call an extension function and read back workspaces.
#pragma once

#include "quillon/quillon.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillon {

// The host's error signal: thrown by hvxErrMsgTxt, and by the host's functions
// when memory runs out; caught by CallEntry around the extension call. It is
// no std::exception, so an extension function that guards its own code with
// catch (const std::exception&) lets it pass to the host unchanged.
class QUILLON_API HostError {
public:
    // Copies the text; when that copy cannot be made, what() gives a fixed
    // out-of-memory text instead. Never throws.
    explicit HostError(const char* text) noexcept;
    explicit HostError(const std::string& text) noexcept;
    // An error whose text is kept inside the error itself, cut to
    // kFixedTextSize - 1 bytes: it needs no memory, so it can report that
    // memory has run out.
    static HostError Fixed(const char* text) noexcept;
    const char* what() const noexcept;

    static constexpr std::size_t kFixedTextSize = 128;

private:
    HostError() noexcept = default;

    std::shared_ptr<const std::string> text_;   // null: the text is fixed_
    char fixed_[kFixedTextSize] = {};
};

// Runs the body of a host function that an extension function calls. The
// hosts throw no C++ run-time exception into an extension function, which may
// be built with another run-time: memory running out (std::bad_alloc, or a
// size the library cannot hold) ends the call with the host's error and the
// function's fixed `outOfMemoryText`, as in dqvCalloc. The host's own error
// passes unchanged.
template <class Body>
auto ForExtension(const char* outOfMemoryText, Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception&) {
        throw HostError::Fixed(outOfMemoryText);
    }
}

// What the blockset's script zelmar_get_execsys2 answers for a block.
struct ExecSystem {
    std::string error;
    std::string execSys;
    std::string sysType;
};

// A block as the host language sees it.
struct BlockInfo {
    std::optional<std::string> maskType;         // nullopt: get_param fails
    std::string name;                            // get_param(h,'Name')
    std::optional<ExecSystem> execSystem;        // nullopt: the script fails
};

// Block table behind get_param, ishandle and zelmar_get_execsys2.
// Adds or replaces a block (a NaN handle names none).
QUILLON_API void SetBlock(double handle, const BlockInfo& info);
// The block vanishes: ishandle gives 0, get_param fails.
QUILLON_API void RemoveBlock(double handle);
QUILLON_API void ClearBlocks();

// Makes every call of the host-language function `name` (get_param, ishandle,
// zelmar_get_execsys2) fail, as a broken host would; false restores it.
// Other names are ignored.
QUILLON_API void SetFunctionFails(const std::string& name, bool fails);

// Array builders; the caller owns the result (dqvDestroyArray).
// A 1xN character array; the empty text gives a 0x0 one.
QUILLON_API dqvArray* CreateString(const std::string& text);
QUILLON_API dqvArray* CreateLogicalScalar(bool value);
// A rows x columns character or logical array with zeroed elements; the
// caller fills them through get_pdata.
QUILLON_API dqvArray* CreateCharMatrix(std::size_t rows, std::size_t cols);
QUILLON_API dqvArray* CreateLogicalMatrix(std::size_t rows, std::size_t cols);
QUILLON_API dqvArray* CreateComplexScalar(double re, double im);
// A 1x1 structure with the given field names, every field without value.
QUILLON_API dqvArray* CreateStruct(const std::vector<std::string>& fields);
// A 0x0 structure: no elements, null data.
QUILLON_API dqvArray* CreateEmptyStruct();
// Sets a field of element 0; the structure takes ownership of `value`.
QUILLON_API void SetField(dqvArray* structure, const std::string& field, dqvArray* value);
// A deep copy; null for null.
QUILLON_API dqvArray* CopyArray(const dqvArray* array);

// Workspace access for the host and tests; the value stays the host's.
QUILLON_API const dqvArray* PeekVariable(const std::string& workspace, const std::string& name);
// Whether `name` is declared global in the caller workspace.
QUILLON_API bool IsGlobalVisibleInCaller(const std::string& name);
// Empties the global, caller and base workspaces.
QUILLON_API void ClearWorkspaces();

// Why the last hvxEvalString failed; empty after a success.
QUILLON_API std::string LastEvalError();

// Warnings issued through hvxWarnMsgTxt since the last call, oldest first.
QUILLON_API std::vector<std::string> TakeWarnings();

// Counts of host-memory blocks and temporaries not yet reclaimed (tests).
QUILLON_API std::size_t OutstandingHostMemory();

// What callers of the array library still hold (tests): arrays made by
// dqvCreateDoubleScalar or dqvCreateDoubleMatrix and not yet destroyed, and
// texts made by dqvArrayToString and not yet freed with dqvFree. The host's
// own builders (CreateString, CopyArray, ...) are not counted.
struct ExtensionHoldings {
    std::size_t arrays = 0;
    std::size_t texts = 0;
    friend bool operator==(const ExtensionHoldings& a, const ExtensionHoldings& b)
    {
        return a.arrays == b.arrays && a.texts == b.texts;
    }
    friend bool operator!=(const ExtensionHoldings& a, const ExtensionHoldings& b) { return !(a == b); }
};
QUILLON_API ExtensionHoldings HeldByExtensions();
inline void PrintTo(const ExtensionHoldings& h, std::ostream* os)
{
    *os << h.arrays << " arrays, " << h.texts << " texts";
}

// Reclaims what CallEntry reclaims after a call; for tests that call
// extension code directly.
QUILLON_API void ReclaimCallMemory();

// Entry of an extension function, as the host calls it.
using EntryFunction = void (*)(int nlhs, dqvArray* plhs[], int nrhs, const dqvArray* prhs[]);

// Calls `entry` as the host does: an hvxErrMsgTxt inside it ends the call and
// its text is returned; then all dqvCalloc memory and every value handed out
// by hvxGetVariable during the call is reclaimed. nullopt when no error.
// Never throws: when memory has run out, the text comes in a buffer the host
// keeps in reserve (cut to its 255 bytes), or is "Out of memory".
QUILLON_API std::optional<std::string> CallEntry(EntryFunction entry, int nlhs, dqvArray* plhs[],
                                                  int nrhs, const dqvArray* prhs[]);

} // namespace quillon
