/*
 * Copies the block, changes the flag in the copy and stores the copy whole. One template serves
 * all three parameter types, since it needs only their enabled member.
 */
#include "ProcessingBlockSwitches.h"

namespace
{
template <typename Block>
void setEnabled (LocalProperty<Block>& block, bool enabled)
{
    auto next = block.get();
    next.enabled = enabled;
    block.set (next);
}
} // namespace

void setCompressorBlockEnabled (LocalProperty<CompressorParams>& block, bool enabled)
{
    setEnabled (block, enabled);
}

void setEffectBlockEnabled (LocalProperty<VeylaExciterParams>& block, bool enabled)
{
    setEnabled (block, enabled);
}

void setEffectBlockEnabled (LocalProperty<DunmorParams>& block, bool enabled)
{
    setEnabled (block, enabled);
}
