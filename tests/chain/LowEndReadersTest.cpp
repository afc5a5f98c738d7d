/*
 * Checks the readers that turn a low-end analysis item into a lowest sounding note, a mono loss of
 * the bass and the seconds that loss covers. LowEndItem collects rows, and finish() then points
 * the item at them, so rows, readings and blocksCounted have to be set before that call. A reader
 * answers with an empty value when the item is not done or its rows do not support a result, and
 * the tests check for that before they read on.
 */
#include "core/chain/LowEndReaders.h"

#include "LowEndItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace vantrel::session;
using vantrel::session::testing::LowEndItem;

namespace
{
struct Band
{
    // Same order as the arguments of LowEndItem::band, to which the test passes them one by one.
    double note, centreHz, dutyCount, duty, marginDb, resolved;
};

struct NoteCase
{
    std::string_view what;
    std::vector<Band> bands;
    double bandRangeShare;
    int note;          // -1: no note
};

// With a 4096-sample hop at 48 kHz, 36 duty windows sound 3.07 s and 35 only 2.99 s.
const NoteCase noteCases[] = {
    { "the first band on from 30 Hz", { { 23, 29.1, 100, 0.5, 6, 1 }, { 27, 38.9, 0, 0, 0, 1 }, { 28, 41.2, 36, 0.5, 6, 1 } }, 0.5, 28 },
    { "a lower neighbour that was on", { { 23, 29.1, 5, 0.5, 6, 1 }, { 24, 30.9, 100, 0.5, 6, 1 } }, 0.5, -1 },
    { "band 0 has no neighbour", { { 24, 30.9, 100, 0.5, 6, 1 } }, 0.5, 24 },
    { "on too seldom", { { 28, 41.2, 100, 0.09, 6, 1 } }, 0.5, -1 },
    { "not resolved", { { 28, 41.2, 100, 0.5, 6, 0 } }, 0.5, -1 },
    { "too close to the threshold", { { 28, 41.2, 100, 0.5, 1.9, 1 } }, 0.5, -1 },
    { "sounding under 3 s", { { 28, 41.2, 35, 0.5, 6, 1 } }, 0.5, -1 },
    { "a later band is never looked at", { { 28, 41.2, 100, 0.05, 6, 1 }, { 33, 55.0, 100, 0.5, 6, 1 } }, 0.5, -1 },
    { "band range share below -140 dB", { { 28, 41.2, 100, 0.5, 6, 1 } }, 1e-15, -1 },
    { "no bands", {}, 0.5, -1 },
};

class LowestNoteCases : public ::testing::TestWithParam<NoteCase>
{
};
} // namespace

TEST_P (LowestNoteCases, FirstBandOnDecides)
{
    const NoteCase& c = GetParam();
    LowEndItem low;
    // Index 3 is bandRangeShare by the order in which LowEndItem's constructor adds its readings.
    // The 1e-15 row is -150 dB.
    low.readings[3].value = c.bandRangeShare;
    for (const Band& b : c.bands)
        low.band (b.note, b.centreHz, b.dutyCount, b.duty, b.marginDb, b.resolved);
    const auto note = lowestSoundingNote (*engineTuning(), &low.finish());
    ASSERT_EQ (note.has_value(), c.note >= 0) << c.what;
    if (note)
    {
        EXPECT_EQ (note->note, c.note) << c.what;
        // In the rows that expect a note, the deciding band is the last one given.
        EXPECT_EQ (note->noteHz, c.bands.back().centreHz) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (LowEndReaders, LowestNoteCases, ::testing::ValuesIn (noteCases));

TEST (LowEndReaders, NoNoteWithoutADoneItemOrItsReadings)
{
    LowEndItem pending;
    pending.band (28, 41.2, 100);
    EXPECT_FALSE (lowestSoundingNote (*engineTuning(), &pending.finish (ItemState::pending)));
    EXPECT_FALSE (lowestSoundingNote (*engineTuning(), nullptr));

    LowEndItem noPeak;
    // Index 4 is peakMidi. The band alone would give note 28, so the invalid peak is what refuses
    // it.
    noPeak.readings[4].valid = 0;
    noPeak.band (28, 41.2, 100);
    EXPECT_FALSE (lowestSoundingNote (*engineTuning(), &noPeak.finish()));
}

namespace
{
// A second of 48 kHz samples whose low band loses lossDb when made mono, at levelDb per sample.
void addBlock (LowEndItem& low, double lossDb, double levelDb, double complete = 1.0)
{
    const double samples = 48000.0;
    // At -20 dB a block holds 480; a loss of 2 dB leaves about 302.9 in mid and 177.1 in side. An
    // infinite loss gives a mid of 0.
    const double energy = samples * std::pow (10.0, levelDb / 10.0);
    const double mid = energy * std::pow (10.0, -lossDb / 10.0);
    low.block (static_cast<double> (low.blockValues.size() / 8) * samples, samples, mid, energy - mid, complete);
}
} // namespace

TEST (LowEndReaders, MonoLossOfTheLoudBass)
{
    struct Case
    {
        std::string_view what;
        int loudBlocks, quietBlocks;
        double loudLoss, quietLoss, complete;
        double lossDb;   // NaN: absent
        double seconds;
    };
    const double none = std::nan ("");
    const double inf = INFINITY;
    // Quiet blocks hold a thousandth of the loud ones' energy and barely move the loss; counting
    // them would show in the seconds, 20 instead of 10.
    const Case cases[] = {
        { "even bass", 10, 0, 2.0, 0, 1, 2.0, 10 },
        { "bass 30 dB down does not sound", 10, 10, 2.0, 6.0, 1, 2.0, 10 },
        { "three seconds are enough", 3, 0, 3.5, 0, 1, 3.5, 3 },
        { "two seconds are not", 2, 0, 2.0, 0, 1, none, 0 },
        { "incomplete blocks do not count", 10, 0, 2.0, 0, 0, none, 0 },
        { "bass all in the side", 10, 0, inf, 0, 1, inf, 10 },
        { "no blocks", 0, 0, 0, 0, 1, none, 0 },
    };
    for (const Case& c : cases)
    {
        LowEndItem low;
        for (int i = 0; i < c.loudBlocks; ++i)
            addBlock (low, c.loudLoss, -20.0, c.complete);
        for (int i = 0; i < c.quietBlocks; ++i)
            addBlock (low, c.quietLoss, -50.0, c.complete);
        const auto loss = monoBassLoss (*engineTuning(), &low.finish());
        ASSERT_EQ (loss.has_value(), ! std::isnan (c.lossDb)) << c.what;
        if (! loss)
            continue;
        // Two infinities have no usable difference, so a tolerance cannot compare them.
        if (std::isinf (c.lossDb))
            EXPECT_TRUE (std::isinf (loss->lossDb)) << c.what;
        else
            EXPECT_NEAR (loss->lossDb, c.lossDb, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ (loss->soundingSeconds, c.seconds) << c.what;
    }
}

TEST (LowEndReaders, CoveredOnlyWhenBlocksWereDropped)
{
    LowEndItem dropped;
    for (int i = 0; i < 10; ++i)
        addBlock (dropped, 1.0, -20.0);
    // Ten rows out of 25 counted make finish() mark the array incomplete, and only then is there a
    // coverage to report.
    dropped.blocksCounted = 25;
    const auto covered = monoBassCovered (&dropped.finish());
    ASSERT_TRUE (covered);
    EXPECT_DOUBLE_EQ (*covered, 10.0);

    LowEndItem whole;
    for (int i = 0; i < 10; ++i)
        addBlock (whole, 1.0, -20.0);
    EXPECT_FALSE (monoBassCovered (&whole.finish()));
    // finish() rewrites the same item; a stopped one gives no coverage even with dropped blocks.
    EXPECT_FALSE (monoBassCovered (&dropped.finish (ItemState::stopped)));
}
