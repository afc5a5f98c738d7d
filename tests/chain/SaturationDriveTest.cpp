/*
 * Checks how one knob becomes saturation settings: its value limited to 0 to 1 is the mix, and its
 * part above 1 raises the drive. NaN acts like 0.
 */
#include "core/chain/SaturationDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

TEST (SaturationDrive, TheKnobRaisesTheMixThenTheDrive)
{
    SaturationDrive drive;
    drive.settings.bias = 0.25f;
    drive.driveRatio = 0.5;
    // Captures the drive by reference and follows its ratio. With 0.5, 6 dB becomes 20
    // log10(0.9953 × 0.5 + 1) = 3.51 dB, and 12 dB becomes 7.93 dB.
    const auto lift = [&drive] (double dB)
    { return static_cast<float> (20.0 * std::log10 ((std::pow (10.0, dB / 20.0) - 1.0) * drive.driveRatio + 1.0)); };

    struct Case
    {
        double knob;
        float mix;
        double fedDb;
    };
    // Up to a knob of 1 the drive is the knob's 6 dB; a knob of 2 doubles the dB fed to the ratio.
    for (const Case c : { Case { 0.5, 0.5f, 6.0 }, { 0.0, 0.0f, 6.0 }, { -1.0, 0.0f, 6.0 }, { 1.0, 1.0f, 6.0 }, { 2.0, 1.0f, 12.0 },
                          { std::numeric_limits<double>::quiet_NaN(), 0.0f, 6.0 } })
    {
        const SaturationBlock b = driveToDb (drive, c.knob);
        EXPECT_EQ (b.mix, c.mix) << c.knob;
        EXPECT_NEAR (b.liftDb, lift (c.fedDb), 1e-5) << c.knob;
        EXPECT_EQ (b.bias, 0.25f);
        EXPECT_EQ (b.dcBlockHz, drive.settings.dcBlockHz);
    }

    drive.driveRatio = 1.0;
    EXPECT_NEAR (driveToDb (drive, 0.5).liftDb, 6.0f, 1e-5);
}
