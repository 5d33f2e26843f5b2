#include "block_classes.h"
#include "placeholder_block.h"

std::unique_ptr<BaseFcn> CreatePackPdu()
{
    return std::make_unique<PlaceholderBlock>();
}
