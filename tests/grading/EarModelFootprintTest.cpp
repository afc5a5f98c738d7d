/*
 * Pins the size arithmetic of the model: frames for a sample count, storage for a number of
 * channels and samples, and the shapes refused with valid = 0.
 */
#include "core/grading/EarModelFootprint.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vantrel::session;

TEST (EarModelFootprint, FrameCounts)
{
    const struct
    {
        // A frame has 2048 samples and the hop is 1024, so sample 2049 opens a second, padded
        // frame.
        std::int64_t samples;
        std::int64_t frames;
    } cases[] = { { -5, 0 }, { 0, 0 }, { 1, 1 }, { 1000, 1 }, { 2048, 1 }, { 2049, 2 }, { 3072, 2 }, { 3073, 3 },
                  { 336000, 328 }, { 480000, 468 } };

    for (const auto& c : cases)
        EXPECT_EQ (earFrameCount (c.samples), c.frames) << c.samples;
}

TEST (EarModelFootprint, ModelOfTenSecondsStereo)
{
    const EarModelFootprint f = earModelFootprint (2, 480000);
    EXPECT_EQ (f.valid, 1);
    // 2 × 5848 for the channels and 25 × 468 for the frames, on top of 12601 doubles that depend
    // on neither.
    EXPECT_EQ (f.modelDoubles, 35997u);
    EXPECT_EQ (f.fftEntries, 2816u);

    // Each frame adds 11 values a channel and 3 binaural ones; each channel 5848.
    EXPECT_EQ (earModelFootprint (1, 480000).modelDoubles, 35997u - 5848 - 11 * 468);
}

TEST (EarModelFootprint, RefusedShapes)
{
    EXPECT_EQ (earModelFootprint (0, 1000).valid, 0);
    EXPECT_EQ (earModelFootprint (3, 1000).valid, 0);
    EXPECT_EQ (earModelFootprint (2, (std::int64_t { 1 } << 40) + 1).valid, 0);
    EXPECT_EQ (earModelFootprint (2, std::int64_t { 1 } << 40).valid, 1);
    EXPECT_EQ (earModelFootprint (2, 0).modelDoubles, 12601u + 2 * 5848);
}
