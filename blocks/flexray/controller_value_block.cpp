/*
 * Sizes a block with no inputs and one uint8 output of width 1. The parameter count is checked
 * before or after the output is declared, as the kind says, and sizing ends with the kind's
 * SizesEnd. Any failing step returns at once.
 */
#include "controller_value_block.h"

#include "dravent/block_structure.h"
#include "mask_values.h"

void SizeControllerValueBlock(BlockStructure* S, BaseFcn& block, const ControllerValueKind& kind,
                              MessageBuffer& buffer)
{
    if (!SetInputPortCount(S, 0)) return;
    if (kind.paramCountFirst && !CheckParamCount(S, buffer)) return;
    if (!SetOutputPortCount(S, 1)) return;
    if (!kind.paramCountFirst && !CheckParamCount(S, buffer)) return;
    SetOutputPortWidth(S, 0, 1);
    SetOutputPortDataType(S, 0, kUint8);
    FinishSizes(S, block, kind.end);
}
