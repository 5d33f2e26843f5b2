// Test-only library: the plug-in's code and load hook, plus one export that registers
// block objects whose destructors report through the host's warning call. A test loads
// it, registers objects, frees it, and reads what unloading deleted from the host.
#include "block_function.h"

#include "quillon/quillon.h"

#include <cstdio>
#include <memory>

namespace {

class ReportingBlock final : public BaseFcn {
public:
    explicit ReportingBlock(double handle) : handle_(handle) {}
    ~ReportingBlock() override
    {
        char text[64];
        std::snprintf(text, sizeof text, "deleted %g", handle_);
        hvxWarnMsgTxt(text);
    }
    void InitializeSizes(BlockStructure*) override {}
    void InitializeSampleTimes(BlockStructure*) override {}
    void OnHostSystem(BlockStructure*) override {}
    void Start(BlockStructure*) override {}
    void Outputs(BlockStructure*, int) override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void WriteVgnParameters(BlockStructure*) override {}

private:
    double handle_;
};

} // namespace

// Called by the unload test: puts a reporting object into the registry under `handle`.
// Returns 1 when the registry pointer that the load hook binds finds it, 0 otherwise.
extern "C" ZELMAR_EXPORT int ZelmarProbeRegister(double handle)
{
    GetBlockRegistry().emplace(handle, std::make_unique<ReportingBlock>(handle));
    return FindBlockObject(handle) != nullptr ? 1 : 0;
}
