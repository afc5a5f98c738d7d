#include "core/messages/DeviceSummary.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel::session;

namespace
{
const std::string minus = "\xE2\x88\x92";
const std::string nb = "\xC2\xA0";
const std::string dash = "\xE2\x80\x94";

ChainFacts facts()
{
    ChainFacts c;
    c.highPassOn = true;
    c.highPassHz = 30.4;
    c.highPassSlope = 24;
    c.monoBassHz = 120.0;
    c.glueOn = true;
    c.glueUpToDb = 2.0;
    c.glueMix = 0.5;
    c.saturationDriveDb = 3.0;
    c.limiterOn = true;
    c.ceilingDbtp = -1.0;
    c.needlesDb = 0.8;
    c.ditherOn = true;
    c.ditherBits = 16;
    c.noiseShaping = true;
    return c;
}
} // namespace

TEST (ChainSummary, ABypassedMasterWithoutLimiterOrDither)
{
    const DeviceSummary s = chainSummary (facts(), false, false);
    EXPECT_EQ (s.used, 0);
    EXPECT_EQ (s.total, 7);
    EXPECT_EQ (countOfText (s), "0/7");
    EXPECT_EQ (devicesLine (s), (std::vector<std::string> {
        "Devices: 0/7", "  HPF: off", "  EQ: off", "  Mono bass: off", "  Glue: off", "  Saturation: off",
        "  Limiter: off", "  Dither: off" }));
}

TEST (ChainSummary, ABypassedMasterWithItsLimiterAndDither)
{
    ChainFacts c = facts();
    c.ceilingDbtp = std::numeric_limits<double>::quiet_NaN();
    const DeviceSummary s = chainSummary (c, true, true);
    EXPECT_EQ (countOfText (s), "2/7");
    EXPECT_EQ (s.lines[5], "Limiter: ceiling " + dash);
    EXPECT_EQ (s.lines[6], "Dither: 16-bit TPDF, noise-shaped");
}

TEST (ChainSummary, DetailedRowsFromTheSettings)
{
    ChainFacts c = facts();
    c.tiltOn = true;
    const DeviceSummary s = chainSummaryDetailed (c, {});
    EXPECT_EQ (devicesLine (s), (std::vector<std::string> {
        "Devices: 5/7",
        "  HPF: 30" + nb + "Hz, 24 dB/oct",
        "  EQ: on",
        "  Mono bass: off",
        "  Glue: up to 2.0" + nb + "dB, mix 50" + "%",
        "  Saturation: off",
        "  Limiter: ceiling " + minus + "1.0" + nb + "dBTP",
        "  Dither: 16-bit TPDF, noise-shaped" }));

    c.needlesOn = true;
    c.saturationOn = true;
    const DeviceSummary needles = chainSummaryDetailed (c, {});
    EXPECT_EQ (needles.lines[4], "Saturation: 3.0" + nb + "dB");
    EXPECT_EQ (needles.lines[5], "Limiter: ceiling " + minus + "1.0" + nb + "dBTP, peak cut up to 0.8" + nb + "dB");
}

TEST (ChainSummary, EqIsOnForAnyOfItsThreeParts)
{
    for (int part = 0; part < 3; ++part)
    {
        ChainFacts c;
        (part == 0 ? c.tiltOn : part == 1 ? c.lowShelfOn : c.bandEqOn) = true;
        const DeviceSummary s = chainSummaryDetailed (c, {});
        EXPECT_EQ (s.lines[1], "EQ: on");
        EXPECT_EQ (s.used, 1);
    }
}

TEST (ChainSummary, TheSharePlanOverridesMixDriveAndCut)
{
    ChainFacts c = facts();
    c.saturationOn = true;
    DeviceShares p;
    p.planned = true;
    p.entries[DeviceShares::glue].asked = 0.0;
    p.entries[DeviceShares::saturation].asked = 0.3;
    p.entries[DeviceShares::saturation].setting = 0.25;
    p.entries[DeviceShares::saturation].drive = 4.44;
    p.entries[DeviceShares::peakCut].setting = 1.24;
    const DeviceSummary s = chainSummaryDetailed (c, p);
    EXPECT_EQ (s.lines[3], "Glue: off") << "asked nothing and given no mix";
    EXPECT_EQ (s.lines[4], "Saturation: 4.4" + nb + "dB, mix 25" + "%");
    EXPECT_EQ (s.lines[5], "Limiter: ceiling " + minus + "1.0" + nb + "dBTP, peak cut up to 1.2" + nb + "dB");
    EXPECT_EQ (s.used, 4);

    p.entries[DeviceShares::glue].setting = 0.75;
    EXPECT_EQ (chainSummaryDetailed (c, p).lines[3], "Glue: up to 2.0" + nb + "dB, mix 75" + "%");

    p.planned = false;
    EXPECT_EQ (chainSummaryDetailed (c, p).lines[3], "Glue: up to 2.0" + nb + "dB, mix 50" + "%");
    EXPECT_EQ (chainSummaryDetailed (c, p).lines[4], "Saturation: 3.0" + nb + "dB");
}

TEST (ChainSummary, ThreeOfSevenDevices)
{
    ChainFacts c;
    c.bandEqOn = true;
    c.limiterOn = true;
    c.ceilingDbtp = -1.0;
    c.needlesOn = true;
    c.needlesDb = 0.5;
    c.ditherOn = true;
    c.ditherBits = 16;
    c.noiseShaping = true;
    EXPECT_EQ (devicesLine (chainSummaryDetailed (c, {})), (std::vector<std::string> {
        "Devices: 3/7", "  HPF: off", "  EQ: on", "  Mono bass: off", "  Glue: off", "  Saturation: off",
        "  Limiter: ceiling " + minus + "1.0" + nb + "dBTP, peak cut up to 0.5" + nb + "dB",
        "  Dither: 16-bit TPDF, noise-shaped" }));
}
