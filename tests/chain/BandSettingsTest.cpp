/*
 * Checks how a band is put back to its starting state and how the slots that run dynamics are
 * counted over a list of bands. The reset is tried on a band filled with other values, so a field
 * it leaves alone shows up. The count is followed on one list where each change builds on the one
 * before, so the order of those lines matters.
 */
#include "core/chain/BandSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

TEST (BandSettings, OneBandStartsFromTheListDefaults)
{
    BandSettings b;
    b.on = 1;
    b.type = bandType::tilt;
    b.depthDb = 3.0;
    b.thresholdDb = -3.0;
    b.autoThreshold = 0;
    // Slot 0 goes off and slot 3 on, the reverse of the expected result, where slot 0 alone is on.
    b.slots[0].on = 0;
    b.slots[3] = { .on = 1, .hz = 80.0, .q = 2.0, .gainDb = 4.0, .slope = 24, .off = 1 };
    initBandStage (b);

    EXPECT_EQ (b.on, 0);
    EXPECT_EQ (b.type, bandType::bell);
    EXPECT_EQ (b.svfOnly, 0);
    EXPECT_EQ (b.suspended, 0);
    EXPECT_EQ (b.dynamic, 0);
    EXPECT_EQ (b.depthDb, 0.0);
    EXPECT_EQ (b.thresholdDb, -24.0);
    EXPECT_EQ (b.autoThreshold, 1);
    EXPECT_EQ (b.attack, 0.5);
    EXPECT_EQ (b.release, 0.5);
    for (int i = 0; i < bandSlotCount; ++i)
    {
        const BandSlot& s = b.slots[static_cast<std::size_t> (i)];
        EXPECT_EQ (s.on, i == 0 ? 1 : 0) << i;
        EXPECT_EQ (s.hz, 1000.0);
        EXPECT_EQ (s.q, 1.0);
        EXPECT_EQ (s.gainDb, 0.0);
        EXPECT_EQ (s.slope, 12);
        EXPECT_EQ (s.off, 0);
    }
}

TEST (BandSettings, ActiveBandSlotsCountTheDynamicSlotsThatAreOn)
{
    BandList bands;
    initBandStageSettings (bands);
    EXPECT_EQ (activeBandSlots (bands), 0);

    bands[0].dynamic = 1; // no range: nothing runs dynamics
    EXPECT_EQ (activeBandSlots (bands), 0);
    // A band counts once it has both dynamic and a depth other than 0, of either sign. Its own on
    // switch is not set here and does not hold the count back.
    bands[0].depthDb = -2.0;
    EXPECT_EQ (activeBandSlots (bands), 1);
    bands[0].slots[4].on = 1;
    EXPECT_EQ (activeBandSlots (bands), 2);
    bands[1].depthDb = 3.0; // a range without dynamics
    EXPECT_EQ (activeBandSlots (bands), 2);
    bands[2].dynamic = 1;
    // NaN is no usable depth, so this band adds nothing and the count stays 2.
    bands[2].depthDb = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (activeBandSlots (bands), 2);

    for (BandSettings& b : bands)
    {
        b.dynamic = 1;
        b.depthDb = 6.0;
        for (BandSlot& s : b.slots)
            s.on = 1;
    }
    // The whole list: 24 bands × 5 slots = 120.
    EXPECT_EQ (activeBandSlots (bands), 120);
}
