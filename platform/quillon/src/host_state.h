// The numeric host's process-wide state: interned variable names, the three
// workspaces, memory handed out during an extension call, warnings and the
// block table. Single-threaded, as the host is.
#pragma once

#include "array_data.h"
#include "quillon/host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

enum class Workspace { Global, Caller, Base };

// Parses "global", "caller" or "base"; false for anything else.
bool ParseWorkspace(const char* text, Workspace& out);
// A valid variable name: a letter, then letters, digits or '_', at most 63.
bool IsVariableName(const char* text, std::size_t length);

struct Variable {
    ArrayPtr value;
    std::uint64_t handedOutIn = 0;   // call generation in which hvxGetVariable handed it out
};

struct CallerSlot {
    Variable local;
    bool global = false;              // declared global: the name refers to the global variable
};

// Blocks by handle; entries are kept compact so that lookups stay in cache
// for models of thousands of blocks.
class BlockTable {
public:
    void Set(double handle, const BlockInfo& info);
    void Remove(double handle);
    void Clear();
    const BlockInfo* Find(double handle) const;

private:
    std::unordered_map<double, std::size_t> index_;
    std::vector<std::pair<double, BlockInfo>> entries_;
};

class Host {
public:
    static Host& Get();

    // Name ids index the workspaces; every per-call cost is one hash lookup.
    // When memory runs out, the name stays unknown.
    int Intern(const std::string& name);
    int Find(const char* name);       // -1 when the name was never used

    // The variable that `name` refers to in `ws` (caller follows its global
    // declarations), or null when there is none.
    Variable* Resolve(Workspace ws, int id);
    // The variable an assignment to `id` in `ws` writes.
    Variable& Target(Workspace ws, int id);

    // Replaces a variable's value. A value handed out during this call is
    // kept alive until the call's memory is reclaimed. Needs no memory.
    void Store(Variable& var, ArrayPtr value);
    // Marks a value as handed out and returns it; when memory runs out, the
    // value stays as it was.
    const dqvArray* HandOut(Variable& var);

    // global A: creates the global as [] when absent and links the caller name.
    void DeclareGlobal(int id);
    // clear global A: removes the global and the caller's link.
    void ClearGlobal(int id);
    // clear A: removes the caller's variable or its link.
    void ClearCaller(int id);
    void ClearAll();

    // Largest single dqvCalloc request the host meets.
    static constexpr std::size_t kMaxCallocBytes = std::size_t{256} << 20;
    void* Calloc(std::size_t count, std::size_t size);
    void Reclaim();
    std::size_t Outstanding() const { return callocs_.size() + handedOutCount_; }

    std::vector<std::string> warnings;
    BlockTable blocks;

private:
    Host() = default;

    std::unordered_map<std::string, int> ids_;
    std::string scratch_;             // reused key for lookups by C text
    std::vector<Variable> global_;
    std::vector<Variable> base_;
    std::vector<CallerSlot> caller_;

    std::vector<void*> callocs_;
    std::vector<ArrayPtr> retired_;
    std::size_t handedOutCount_ = 0;
    std::uint64_t generation_ = 1;
};

} // namespace quillon
