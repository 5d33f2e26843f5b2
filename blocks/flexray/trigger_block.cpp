/*
 * Sizes the trigger blocks in a fixed order and writes their one IWork element. It returns at the
 * first refused port count or parameter-count error, so the class's end of sizing then never runs.
 */
#include "trigger_block.h"

#include "dravent/block_structure.h"
#include "mask_values.h"
#include "record_writers.h"

void SizeTriggerBlock(BlockStructure* S, BaseFcn& block, const SizesEnd& end, MessageBuffer& buffer)
{
    if (!SetInputPortCount(S, 1)) return;
    if (!CheckParamCount(S, buffer)) return;
    SetInputPortWidth(S, 0, 1);
    SetInputPortDataType(S, 0, kBoolean);
    SetInputPortDirectFeedthrough(S, 0, 1);
    if (!SetOutputPortCount(S, 0)) return;
    FinishSizes(S, block, end);
}

void WritePreviousTriggerValue(BlockStructure* S)
{
    dvsWriteVGNWorkVect(S, "IWork", 1, {"PreviousTriggerValue", 1});
}
