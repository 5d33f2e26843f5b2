#include "host_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillon {

bool ParseWorkspace(const char* text, Workspace& out)
{
    if (!text) return false;
    if (std::strcmp(text, "global") == 0) out = Workspace::Global;
    else if (std::strcmp(text, "caller") == 0) out = Workspace::Caller;
    else if (std::strcmp(text, "base") == 0) out = Workspace::Base;
    else return false;
    return true;
}

static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsVariableName(const char* text, std::size_t length)
{
    if (!text || length == 0 || length > 63 || !IsLetter(text[0])) return false;
    for (std::size_t i = 1; i < length; ++i)
        if (!IsLetter(text[i]) && !IsDigit(text[i]) && text[i] != '_') return false;
    return true;
}

void BlockTable::Set(double handle, const BlockInfo& info)
{
    if (std::isnan(handle)) return;   // NaN names no block
    auto it = index_.find(handle);
    if (it != index_.end()) {
        entries_[it->second].second = info;
        return;
    }
    index_.emplace(handle, entries_.size());
    entries_.emplace_back(handle, info);
}

void BlockTable::Remove(double handle)
{
    auto it = index_.find(handle);
    if (it == index_.end()) return;
    const std::size_t i = it->second;
    index_.erase(it);
    if (i + 1 != entries_.size()) {
        entries_[i] = std::move(entries_.back());
        index_[entries_[i].first] = i;
    }
    entries_.pop_back();
}

void BlockTable::Clear()
{
    index_.clear();
    entries_.clear();
}

const BlockInfo* BlockTable::Find(double handle) const
{
    auto it = index_.find(handle);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// Makes the next emplace_back need no memory.
template <typename T>
void RoomForOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity()) v.reserve(2 * v.size() + 8);
}

Host& Host::Get()
{
    static Host host;
    return host;
}

int Host::Intern(const std::string& name)
{
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    // Room for the new slots first: a name is known only once its slots
    // exist, and adding them cannot fail after that.
    const std::size_t id = global_.size();
    RoomForOneMore(global_);
    RoomForOneMore(base_);
    RoomForOneMore(caller_);
    ids_.emplace(name, static_cast<int>(id));
    global_.emplace_back();
    base_.emplace_back();
    caller_.emplace_back();
    return static_cast<int>(id);
}

int Host::Find(const char* name)
{
    scratch_.assign(name);
    auto it = ids_.find(scratch_);
    return it == ids_.end() ? -1 : it->second;
}

Variable* Host::Resolve(Workspace ws, int id)
{
    Variable& v = Target(ws, id);
    return v.value ? &v : nullptr;
}

Variable& Host::Target(Workspace ws, int id)
{
    const auto i = static_cast<std::size_t>(id);
    switch (ws) {
    case Workspace::Global: return global_[i];
    case Workspace::Base: return base_[i];
    case Workspace::Caller: break;
    }
    CallerSlot& slot = caller_[i];
    return slot.global ? global_[i] : slot.local;
}

void Host::Store(Variable& var, ArrayPtr value)
{
    if (var.value && var.handedOutIn == generation_) retired_.push_back(std::move(var.value));
    var.value = std::move(value);
    var.handedOutIn = 0;
}

const dqvArray* Host::HandOut(Variable& var)
{
    if (var.handedOutIn != generation_) {
        // Each value handed out is retired at most once per hand-out: with
        // this room, Store needs no memory.
        if (retired_.capacity() <= handedOutCount_) retired_.reserve(2 * handedOutCount_ + 8);
        var.handedOutIn = generation_;
        ++handedOutCount_;
    }
    return var.value.get();
}

void Host::DeclareGlobal(int id)
{
    const auto i = static_cast<std::size_t>(id);
    if (!global_[i].value) global_[i].value.reset(NewArray(dqvDOUBLE_CLASS, 0, 0));
    CallerSlot& slot = caller_[i];
    if (!slot.global) {
        // A local variable of the same name gives way to the global one.
        Store(slot.local, nullptr);
        slot.global = true;
    }
}

void Host::ClearGlobal(int id)
{
    const auto i = static_cast<std::size_t>(id);
    Store(global_[i], nullptr);
    caller_[i].global = false;
}

void Host::ClearCaller(int id)
{
    CallerSlot& slot = caller_[static_cast<std::size_t>(id)];
    if (slot.global) slot.global = false;
    else Store(slot.local, nullptr);
}

void Host::ClearAll()
{
    for (auto& v : global_) Store(v, nullptr);
    for (auto& v : base_) Store(v, nullptr);
    for (auto& s : caller_) {
        Store(s.local, nullptr);
        s.global = false;
    }
}

void* Host::Calloc(std::size_t count, std::size_t size)
{
    // Never null: a zero-byte request still yields a distinct block, of one
    // byte, with no room for anything. A request the host cannot meet, or
    // one beyond what it gives a single call, ends the call with the host's
    // error, as hvxErrMsgTxt does. The block's entry is made first, so that
    // no block goes unrecorded.
    const bool empty = count == 0 || size == 0;
    const std::size_t n = empty ? 1 : count;
    const std::size_t bytes = empty ? 1 : size;
    callocs_.push_back(nullptr);
    void* p = n <= kMaxCallocBytes / bytes ? std::calloc(n, bytes) : nullptr;
    if (!p) {
        callocs_.pop_back();
        char text[HostError::kFixedTextSize];
        std::snprintf(text, sizeof text, "Out of memory: the host cannot allocate %llu blocks of %llu bytes",
                      static_cast<unsigned long long>(count), static_cast<unsigned long long>(size));
        throw HostError::Fixed(text);
    }
    callocs_.back() = p;
    return p;
}

void Host::Reclaim()
{
    for (void* p : callocs_) std::free(p);
    callocs_.clear();
    retired_.clear();
    handedOutCount_ = 0;
    ++generation_;
}

} // namespace quillon
