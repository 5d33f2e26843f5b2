// What the commit-frame and network start/stop blocks share: one boolean
// trigger input of width 1 with direct feedthrough, no outputs, and the
// integer work element "PreviousTriggerValue" in which the generated code
// keeps the trigger's last value.
#pragma once

#include "block_shapes.h"

// InitializeSizes of both: the input count, the parameter count (its error
// reported in `buffer`), the trigger, no outputs, then the class's end.
void SizeTriggerBlock(BlockStructure* S, BaseFcn& block, const SizesEnd& end, MessageBuffer& buffer);

// Defines the one IWork element that sizing registered; the writer reports
// its own errors.
void WritePreviousTriggerValue(BlockStructure* S);

template <class Derived, const MaskRecord& Record>
class TriggerBlock : public BlockClass<Derived> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        SizeTriggerBlock(S, *this, Derived::kSizesEnd, this->sizesMessage);
    }
    // The record, then the work element when the record was taken.
    void WriteVgnParameters(BlockStructure* S) override
    {
        if (!WriteMaskRecord(S, Record, this->vgnMessage)) return;
        WritePreviousTriggerValue(S);
    }
};
