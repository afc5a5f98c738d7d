// Windows of noise that fills the band up to 24 kHz. The bandwidth search measures the reference's
// edge against the test's level above 21.6 kHz; for such a reference that level is signal, no
// frame finds an edge above 8.1 kHz, and the window takes the top band for both bandwidths.
#include "core/grading/EarModel.h"

#include "EarModelRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
// How many of the channel's frames have a reference bandwidth the window's average takes.
std::int64_t wideFrames (const EarModel& model, std::int32_t channel)
{
    std::int64_t wide = 0;
    for (std::int64_t f = 0; f < model.frames; ++f)
        if (model.frameValues (f, channel)[EarModel::bandwidthRef] > EarModel::narrowestBandwidth)
            ++wide;
    return wide;
}

TEST (EarModelFullBand, NoiseUpToTheTopGradesWithTheTopBandForBothBandwidths)
{
    struct Case
    {
        const char* name;
        std::function<Channels (const Channels&)> test;
        WindowStatus status;
        double lowestOdg;
    };
    const Case cases[] = {
        { "the same noise", [] (const Channels& x) { return x; }, WindowStatus::identical, 0.0 },
        { "half a decibel louder", [] (const Channels& x) { return scaled (x, std::pow (10.0, 0.5 / 20.0)); },
          WindowStatus::scored, -0.5 },
        { "with white noise 40 dB down", [] (const Channels& x) { return withNoise (x, 40.0); }, WindowStatus::scored, -0.5 },
        { "bent by a gentle soft clip", [] (const Channels& x) { return softClipped (x, 1.5); }, WindowStatus::scored, -1.5 },
    };
    for (const bool pink : { false, true })
        for (const Case& c : cases)
        {
            SCOPED_TRACE (std::string (pink ? "pink, " : "white, ") + c.name);
            const Channels reference = fullBandNoise (threeSeconds, 2, pink, 0.3);
            EarModel model;
            const WindowGrade g = gradeOf (model, reference, c.test (reference));

            // The standard's own frame values: no frame finds the reference's edge above 8.1 kHz,
            // and every one of them counts as reaching the top band.
            for (std::int32_t ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (wideFrames (model, ch), 0) << ch;
                EXPECT_EQ (model.topBandFrames[ch], model.frames) << ch;
            }
            EXPECT_EQ (g.status, c.status);
            EXPECT_EQ (mov (g, Mov::bandwidthRef), 921.0);
            EXPECT_EQ (mov (g, Mov::bandwidthTest), 921.0);
            for (int m = 0; m < movCount; ++m)
                EXPECT_TRUE (std::isfinite (g.movs[m])) << m;
            EXPECT_TRUE (std::isfinite (g.distortionIndex));
            EXPECT_GE (g.odg, c.lowestOdg);
            EXPECT_LE (g.odg, 0.22);
        }
}

TEST (EarModelFullBand, MoreNoiseOnAFullBandReferenceGradesWorse)
{
    const Channels reference = fullBandNoise (threeSeconds, 2, true, 0.3);
    double previous = 1.0;
    // Down to 20 dB: white noise much louder still drowns the pink reference above 21.6 kHz by
    // more than 10 dB, and the reference no longer counts as reaching the top band.
    for (const double snr : { 40.0, 30.0, 20.0 })
    {
        SCOPED_TRACE (snr);
        EarModel model;
        const WindowGrade g = gradeOf (model, reference, withNoise (reference, snr));
        EXPECT_EQ (g.status, WindowStatus::scored);
        EXPECT_LT (g.odg, previous);
        previous = g.odg;
    }
}

TEST (EarModelFullBand, ABandLimitedTestOrANarrowReferenceKeepsTheStandardsBandwidths)
{
    // A test low-passed under a full-band reference: the test's level at the top is a floor, so
    // the frames find the reference's edge at the top and the test's lower down.
    {
        const Channels reference = fullBandNoise (threeSeconds, 2, true, 0.3);
        EarModel model;
        const WindowGrade g = gradeOf (model, reference, lowPassed (reference, 0.3));
        EXPECT_EQ (g.status, WindowStatus::scored);
        EXPECT_GT (wideFrames (model, 0), model.frames / 2);
        EXPECT_GT (mov (g, Mov::bandwidthRef), 900.0);
        EXPECT_LT (mov (g, Mov::bandwidthTest), mov (g, Mov::bandwidthRef) - 100.0);
    }
    // A 1 kHz tone beside a test that adds noise up to the top: the reference ends at its tone,
    // far under the test's level there, so its bandwidth stays undefined.
    {
        Channels reference (2, std::vector<float> (threeSeconds));
        for (auto& ch : reference)
            for (std::int64_t i = 0; i < threeSeconds; ++i)
                ch[static_cast<std::size_t> (i)] =
                    static_cast<float> (0.3 * portableSin (6.283185307179586 * 1000.0 * static_cast<double> (i) / 48000.0));
        EarModel model;
        const WindowGrade g = gradeOf (model, reference, withNoise (reference, 30.0));
        EXPECT_EQ (model.topBandFrames[0], 0);
        EXPECT_TRUE (std::isnan (mov (g, Mov::bandwidthRef)));
        EXPECT_EQ (g.status, WindowStatus::notFinite);
    }
}
} // namespace
