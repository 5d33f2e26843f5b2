// Extension-function services (hvx), host memory and the host-side calls.
#include "evaluator.h"
#include "host_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

using quillon::Host;
using quillon::Workspace;

void* dqvCalloc(std::size_t count, std::size_t size)
{
    return quillon::ForExtension("Out of memory in dqvCalloc", [&] { return Host::Get().Calloc(count, size); });
}

int hvxEvalString(const char* text)
{
    try {
        return quillon::Evaluate(text);
    } catch (...) {
        // Nothing escapes into the extension function; memory exhaustion is a failed evaluation.
        return 1;
    }
}

const dqvArray* hvxGetVariable(const char* workspace, const char* name)
{
    return quillon::ForExtension("Out of memory in hvxGetVariable", [&]() -> const dqvArray* {
        Workspace ws;
        if (!quillon::ParseWorkspace(workspace, ws) || !name) return nullptr;
        Host& host = Host::Get();
        const int id = host.Find(name);
        if (id < 0) return nullptr;
        quillon::Variable* var = host.Resolve(ws, id);
        return var ? host.HandOut(*var) : nullptr;
    });
}

int hvxPutVariable(const char* workspace, const char* name, const dqvArray* value)
{
    return quillon::ForExtension("Out of memory in hvxPutVariable", [&] {
        Workspace ws;
        if (!quillon::ParseWorkspace(workspace, ws) || !name || !value) return 1;
        if (!quillon::IsVariableName(name, std::strlen(name))) return 1;
        Host& host = Host::Get();
        int id = host.Find(name);
        if (id < 0) id = host.Intern(name);
        host.Store(host.Target(ws, id), quillon::ArrayPtr(quillon::CopyArray(value)));
        return 0;
    });
}

void hvxErrMsgTxt(const char* text)
{
    throw quillon::HostError(text ? text : "");
}

void hvxWarnMsgTxt(const char* text)
{
    quillon::ForExtension("Out of memory in hvxWarnMsgTxt",
                          [&] { Host::Get().warnings.emplace_back(text ? text : ""); });
}

namespace quillon {

HostError::HostError(const char* text) noexcept
{
    try {
        text_ = std::make_shared<const std::string>(text ? text : "");
    } catch (const std::exception&) {
        std::snprintf(fixed_, sizeof fixed_, "%s", "Out of memory: the host cannot keep the error text");
    }
}

HostError::HostError(const std::string& text) noexcept : HostError(text.c_str()) {}

HostError HostError::Fixed(const char* text) noexcept
{
    HostError error;
    std::snprintf(error.fixed_, sizeof error.fixed_, "%s", text ? text : "");
    return error;
}

const char* HostError::what() const noexcept
{
    return text_ ? text_->c_str() : fixed_;
}

void SetBlock(double handle, const BlockInfo& info)
{
    Host::Get().blocks.Set(handle, info);
}

void RemoveBlock(double handle)
{
    Host::Get().blocks.Remove(handle);
}

void ClearBlocks()
{
    Host::Get().blocks.Clear();
}

void SetFunctionFails(const std::string& name, bool fails)
{
    SetFunctionFailure(name, fails);
}

const dqvArray* PeekVariable(const std::string& workspace, const std::string& name)
{
    Workspace ws;
    if (!ParseWorkspace(workspace.c_str(), ws)) return nullptr;
    Host& host = Host::Get();
    const int id = host.Find(name.c_str());
    if (id < 0) return nullptr;
    Variable* var = host.Resolve(ws, id);
    return var ? var->value.get() : nullptr;
}

bool IsGlobalVisibleInCaller(const std::string& name)
{
    Host& host = Host::Get();
    const int id = host.Find(name.c_str());
    return id >= 0 && &host.Target(Workspace::Caller, id) == &host.Target(Workspace::Global, id);
}

void ClearWorkspaces()
{
    Host::Get().ClearAll();
}

std::string LastEvalError()
{
    return LastEvaluationError();
}

std::vector<std::string> TakeWarnings()
{
    std::vector<std::string> out;
    out.swap(Host::Get().warnings);
    return out;
}

std::size_t OutstandingHostMemory()
{
    return Host::Get().Outstanding();
}

void ReclaimCallMemory()
{
    Host::Get().Reclaim();
}

namespace {

// A text buffer kept in reserve for the result of a call whose error arrives
// when memory has run out; taken by that result and made anew before the next
// call, when memory allows.
constexpr std::size_t kSpareTextCapacity = 255;
std::string gSpareText;

void ReserveSpareText() noexcept
{
    try {
        if (gSpareText.capacity() < kSpareTextCapacity) gSpareText.reserve(kSpareTextCapacity);
    } catch (const std::exception&) {
        // The next error without memory is the short text below.
    }
}

// `text`, or the first part of it that fits the spare buffer; without one,
// "Out of memory", which the string holds in place.
std::string ErrorText(const char* text) noexcept
{
    try {
        return std::string(text);
    } catch (const std::exception&) {
        const std::size_t room = gSpareText.capacity();
        if (room >= kSpareTextCapacity) {
            // Within the capacity: the buffer is reused, not reallocated.
            gSpareText.assign(text, std::min(std::strlen(text), room));
        } else {
            gSpareText.assign("Out of memory");
        }
        std::string taken = std::move(gSpareText);
        gSpareText.clear();
        return taken;
    }
}

// The text of an exception that left the extension function.
std::string EntryErrorText() noexcept
{
    try {
        throw;
    } catch (const HostError& e) {
        return ErrorText(e.what());
    } catch (const std::exception& e) {
        // Only the host's error may end a call this way; anything else is a fault of the extension.
        char text[kSpareTextCapacity + 1];
        std::snprintf(text, sizeof text, "extension function raised an unexpected exception: %s", e.what());
        return ErrorText(text);
    } catch (...) {
        return ErrorText("extension function raised an unexpected exception");
    }
}

} // namespace

std::optional<std::string> CallEntry(EntryFunction entry, int nlhs, dqvArray* plhs[], int nrhs,
                                     const dqvArray* prhs[])
{
    std::optional<std::string> error;
    if (!entry) {
        error = ErrorText("no extension function");
        return error;
    }
    ReserveSpareText();
    try {
        entry(nlhs, plhs, nrhs, prhs);
    } catch (...) {
        error = EntryErrorText();
    }
    ReclaimCallMemory();
    return error;
}

} // namespace quillon
