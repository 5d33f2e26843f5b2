#include "block_classes.h"
#include "placeholder_block.h"

std::unique_ptr<BaseFcn> CreateUnpackPdu()
{
    return std::make_unique<PlaceholderBlock>();
}
