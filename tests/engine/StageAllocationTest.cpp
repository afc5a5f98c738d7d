// Once prepared, the chain's stages (the equaliser's band bank among them) process without
// allocating. The allocation counter counts every operator new while a test says so, around the
// processing calls only.
#include "core/engine/BandBank.h"
#include "core/engine/ChainDelayLine.h"
#include "core/engine/Dither.h"
#include "core/engine/MonoBassStage.h"
#include "core/engine/PeakCutStage.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/SaturationHistogram.h"
#include "core/engine/WaveShaper.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;
using allocationcounter::CountAllocations;

namespace
{
// Makes a sine of amplitude 0.9 that advances `step` radians a frame. The vector it returns is
// itself an allocation, so the tests call it before their guard exists.
std::vector<float> tone (int frames, double step)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = static_cast<float> (0.9 * std::sin (step * i));
    return v;
}
} // namespace

// Proves that the counter works: were operator new not counted, the zero counts expected by the
// other tests would hold whatever the stages did.
TEST (StageAllocation, TheCounterSeesAnAllocation)
{
    CountAllocations guard;
    auto p = std::make_unique<int> (1);
    EXPECT_EQ (guard.count(), 1);
}

TEST (StageAllocation, SaturationProcessesWithoutAllocating)
{
    // Runs both kinds of the last prepare argument with four curves, and a new shaper for each
    // pair, so no pair inherits stores that another one sized.
    for (int kind : { 0, 1 })
        for (int curve : { 0, 3, 6, 7 })
        {
            WaveShaper s;
            ASSERT_TRUE (s.prepare (48000.0, 256, 2, 4, 16, kind));
            SaturationBlock settings;
            settings.curve = curve;
            s.setSettings (settings);
            auto left = tone (4096, 0.07), right = tone (4096, 0.05);
            SaturationHistogram histogram;
            std::vector<float> trace (256);
            // Counting starts here, after the shaper, the tones and the trace have their memory.
            // The 16 blocks of 256 frames use up the 4096 frames exactly.
            CountAllocations guard;
            for (int b = 0; b < 16; ++b)
            {
                float* block[] = { left.data() + b * 256, right.data() + b * 256 };
                if (b == 4)
                {
                    settings.liftDb = 9.0f;
                    s.setSettings (settings);   // a glide
                }
                // Block 8 carries one channel and block 9 two again, so a channel's leaving and
                // its return are counted too.
                s.process (block, b == 8 ? 1 : 2, 256);
                const float* rows[] = { block[0], block[1] };
                histogram.record (rows, rows, 2, 256, 1.0, trace.data());
            }
            SaturationReading reading;
            histogram.reading (0.1, settings, reading);
            double a, m, t;
            histogram.estimateChange (0.1, settings, SaturationBlock {}, a, m, t);
            // The readings, the change estimate and the reset come before the count is read, so
            // they have to stay free of allocations as well.
            s.reset();
            EXPECT_EQ (guard.count(), 0) << "kind " << kind << " curve " << curve;
        }
}

TEST (StageAllocation, PeakCutDitherMonoBassAndDelayLinesProcessWithoutAllocating)
{
    PeakCutStage cut;
    ASSERT_TRUE (cut.prepare (48000.0, 256, 2, 4, 16));
    cut.setSettings (false, -3.0);
    Dither dither;
    DitherSettings ds;
    ds.shaping = 2;
    dither.set (ds);
    ASSERT_TRUE (dither.prepare (48000.0, 2));
    MonoBassStage mono;
    ASSERT_TRUE (mono.prepare (48000.0, 2));
    MonoBassBlock block;
    block.shelfOn = 1;
    block.shelfGainDb = 2.0f;
    mono.update (block, true, true, false);
    ChainDelayLine delay;
    ASSERT_TRUE (delay.prepare (2, 256, 40));

    auto left = tone (4096, 0.07), right = tone (4096, 0.05);
    CountAllocations guard;
    for (int b = 0; b < 16; ++b)
    {
        float* ch[] = { left.data() + b * 256, right.data() + b * 256 };
        if (b == 6)
        {
            block.hz = 200.0f;
            block.shelfGainDb = 4.0f;
            // The same stage is updated with a new frequency and shelf gain between blocks, which
            // puts the taking of settings under the counter and not only the processing.
            mono.update (block, true, true, false);
        }
        mono.process (ch, 2, 256);
        cut.process (ch, 2, 256);
        const float* rows[] = { ch[0], ch[1] };
        // The delay of 33 stays below the 40 that was handed to prepare.
        delay.process (rows, 2, 256, 33);
        ditherBlock (dither, ch, b == 9 ? 1 : 2, 256);
    }
    mono.advance (1000);
    cut.reset();
    dither.seed();
    EXPECT_EQ (guard.count(), 0);
}

TEST (StageAllocation, TheBandBankTakesSettingsAndProcessesWithoutAllocating)
{
    auto bank = std::make_unique<BandBank>();
    ASSERT_TRUE (bank->prepare (48000.0, 512, 2));
    BandList list {};
    for (int b = 0; b < bandCount; ++b)
    {
        BandSettings& band = list[static_cast<size_t> (b)];
        band.on = 1;
        band.type = b % 9;
        band.svfOnly = static_cast<std::uint8_t> (b == 4);
        band.dynamic = static_cast<std::uint8_t> (b % 2);
        // Odd bands are dynamic, and this gives them both signs of depth: bands 1 and 5 get -6 dB,
        // bands 3 and 7 get +6 dB.
        band.depthDb = b % 4 == 1 ? -6.0 : 6.0;
        band.autoThreshold = static_cast<std::uint8_t> (b % 3 == 0);
        // The slope climbs in steps of 6 from 6 at band 0 to 96 at band 15, then starts again.
        band.slots[0] = BandSlot { .on = 1, .hz = 60.0 * (b + 1), .q = 0.9, .gainDb = 3.0, .slope = 6 * (b % 16 + 1) };
        // Bands 2, 7, 12 and so on fill their remaining slots too, so single-slot and full bands
        // run side by side.
        if (b % 5 == 2)
            for (int s = 1; s < bandSlotCount; ++s)
                band.slots[static_cast<size_t> (s)] = BandSlot { .on = 1, .hz = 400.0 * s, .q = 1.5, .gainDb = -2.0 };
    }
    auto left = tone (4096, 0.05), right = tone (4096, 0.11);
    float* rows[] { left.data(), right.data() };
    std::array<float, bandCount * bandSlotCount> gains {};
    CountAllocations guard;
    bank->apply (list);
    // One call takes 4096 frames, eight times the 512 given to prepare, and must manage that
    // without a larger store.
    EXPECT_TRUE (bank->process (rows, 2, 4096));
    for (auto& band : list)
    {
        band.dynamic = 0;
        band.slots[0].gainDb = -3.0;
    }
    bank->apply (list);
    EXPECT_TRUE (bank->process (rows, 2, 4096));
    EXPECT_TRUE (bank->process (rows, 1, 1000));
    bank->dynamicGains (gains);
    bank->reset();
    EXPECT_EQ (guard.count(), 0);
}

TEST (StageAllocation, TheChainsUpdateAndRollWithItsBandsAllocateNothing)
{
    ChainLayout layout;
    layout.block = 256;
    layout.monoBassA = layout.monoBassB = layout.glue = layout.saturation = layout.limiter = layout.dither = layout.truePeak = 0;
    layout.hpfHz = 0.0;
    layout.bands = 1;
    auto chain = std::make_unique<ProcessingChain>();
    // The defaults are written before prepareChain, and both come before the guard, since
    // preparing may allocate.
    chainStateDefaults (*chain);
    ASSERT_TRUE (prepareChain (*chain, 48000.0, 2, layout));
    CountAllocations guard;
    for (int pass = 0; pass < 3; ++pass)
    {
        // Each pass switches on one more band, so updateStages meets changed targets every time:
        // band 0 in the first pass, bands 0 to 2 in the third.
        chain->targetStages.bands[static_cast<size_t> (pass)].on = 1;
        chain->targetStages.bands[static_cast<size_t> (pass)].dynamic = 1;
        chain->targetStages.bands[static_cast<size_t> (pass)].depthDb = -4.0;
        chain->updateStages();
        chain->rollPassTotals();
    }
    EXPECT_EQ (guard.count(), 0);
    // Shows that the bands really were taken up, so the zero count does not come from an update
    // that did nothing. It reads 1 with three bands on, so it is no count of bands.
    EXPECT_EQ (chain->bandsActive, 1);
}
