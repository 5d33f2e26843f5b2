#include "block_classes.h"
#include "placeholder_block.h"

std::unique_ptr<BaseFcn> CreateWriteFrameSig()
{
    return std::make_unique<PlaceholderBlock>();
}
