#pragma once

// Chains for the chain tests: a layout with every stage off (or only the ones a test switches on)
// and a chain prepared for it from its defaults.
#include "core/engine/ProcessingChain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace chainfixtures
{
using namespace vantrel::session;

/** Every stage off, no high-pass, blocks of `block` frames. */
inline ChainLayout allOff (int block = 256)
{
    ChainLayout l;
    l.block = block;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    l.hpfHz = 0.0;
    return l;
}

/** Every stage off but the ones `switchOn` turns on. */
inline ChainLayout only (const std::function<void (ChainLayout&)>& switchOn = {}, int block = 256)
{
    ChainLayout l = allOff (block);
    if (switchOn)
        switchOn (l);
    return l;
}

/** A chain from its defaults, with the pending settings `pending` gives, prepared for a layout. */
inline std::unique_ptr<ProcessingChain> preparedChain (const ChainLayout& layout, double rate = 48000.0, int channels = 2,
                                                       const std::function<void (StageSettings&)>& pending = {})
{
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    if (pending)
        pending (chain->targetStages);
    EXPECT_TRUE (prepareChain (*chain, rate, channels, layout));
    return chain;
}
} // namespace chainfixtures
