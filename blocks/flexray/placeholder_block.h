// Stands in for a block class that is not written yet: sizes nothing and
// writes no record.
#pragma once

#include "block_shapes.h"

class PlaceholderBlock final : public BlockClass<PlaceholderBlock> {
public:
    void InitializeSizes(BlockStructure*) override {}
    void WriteVgnParameters(BlockStructure*) override {}
};
