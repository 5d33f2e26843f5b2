// Abstract base of the block classes: one object per block, owned by the
// block registry and driven by the host callbacks.
#pragma once

#include <cstdint>

struct BlockStructure;

class BaseFcn {
public:
    BaseFcn() = default;
    virtual ~BaseFcn() = default;
    BaseFcn(const BaseFcn&) = delete;
    BaseFcn& operator=(const BaseFcn&) = delete;

    virtual void InitializeSizes(BlockStructure* S) = 0;
    virtual void InitializeSampleTimes(BlockStructure* S) = 0;
    // Called after the sample times when the block runs on the "host" system.
    virtual void OnHostSystem(BlockStructure* S) = 0;
    virtual void Start(BlockStructure* S) = 0;
    virtual void Outputs(BlockStructure* S, int tid) = 0;
    // Never called.
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void WriteVgnParameters(BlockStructure* S) = 0;

    // The block's SystemType code as far as its class records it; starts at 0.
    std::int32_t systemType = 0;
};
