// Extension-function services (hvx), host memory and the host-side calls.
#include "evaluator.h"
#include "host_state.h"

#include <cstring>
#include <new>

using quillon::Host;
using quillon::Workspace;

void* dqvCalloc(std::size_t count, std::size_t size)
{
    return Host::Get().Calloc(count, size);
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
    return quillon::ForExtension("hvxGetVariable", [&]() -> const dqvArray* {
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
    return quillon::ForExtension("hvxPutVariable", [&] {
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
    quillon::ForExtension("hvxWarnMsgTxt", [&] { Host::Get().warnings.emplace_back(text ? text : ""); });
}

namespace quillon {

HostError::HostError(const char* text) noexcept
{
    try {
        text_ = std::make_shared<const std::string>(text ? text : "");
    } catch (const std::bad_alloc&) {
        // what() falls back to its fixed text.
    }
}

HostError::HostError(const std::string& text) noexcept : HostError(text.c_str()) {}

const char* HostError::what() const noexcept
{
    return text_ ? text_->c_str() : "Out of memory: the host cannot keep the error text";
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

std::optional<std::string> CallEntry(EntryFunction entry, int nlhs, dqvArray* plhs[], int nrhs,
                                     const dqvArray* prhs[])
{
    std::optional<std::string> error;
    if (!entry) {
        error = "no extension function";
        return error;
    }
    try {
        entry(nlhs, plhs, nrhs, prhs);
    } catch (const HostError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        // Only hvxErrMsgTxt may end a call this way; anything else is a fault of the extension.
        error = std::string("extension function raised an unexpected exception: ") + e.what();
    } catch (...) {
        error = "extension function raised an unexpected exception";
    }
    ReclaimCallMemory();
    return error;
}

} // namespace quillon
