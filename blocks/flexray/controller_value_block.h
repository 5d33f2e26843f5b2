// What the controller-state and cycle-count blocks share: no inputs, one
// uint8 output of width 1, which the generated code fills with a value of
// the communication controller, and a record of mask fields alone.
#pragma once

#include "block_shapes.h"

// What tells the two blocks apart.
struct ControllerValueKind {
    // true: the parameter count is checked before the output is declared;
    // false: after it.
    bool paramCountFirst;
    SizesEnd end;
};

// InitializeSizes of both blocks; errors are reported in `buffer`.
void SizeControllerValueBlock(BlockStructure* S, BaseFcn& block, const ControllerValueKind& kind,
                              MessageBuffer& buffer);

template <class Derived, const MaskRecord& Record>
class ControllerValueBlock : public RecordOnlyBlock<Derived, Record> {
public:
    void InitializeSizes(BlockStructure* S) override
    {
        SizeControllerValueBlock(S, *this, Derived::kKind, this->sizesMessage);
    }
};
