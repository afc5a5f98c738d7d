#include "core/measure/LoudnessMeter.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamblet;
using namespace testsignals;

namespace
{
LoudnessReport measure (const Channels& channels, double rate)
{
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    PcmSource source (rate, pointers, static_cast<std::int64_t> (channels[0].size()));
    std::atomic<bool> flag { false };
    auto run = measureSource (flag, source, nullptr);
    EXPECT_EQ (run.kind, MeterRun::Kind::done) << run.message;
    return run.report;
}
} // namespace

// EBU Tech 3341 cases 1 and 2: a stereo 1 kHz sine at −23 and −33 dBFS reads −23 and −33 LUFS.
TEST (LoudnessMeter, Tech3341SineReadsItsLevel)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double level : { -23.0, -33.0 })
        {
            const auto report = measure (sine (rate, 2, 20.0, 1000.0, level), rate);
            ASSERT_TRUE (report.integratedLufs.has_value());
            EXPECT_NEAR (*report.integratedLufs, level, 0.1) << rate;
            ASSERT_TRUE (report.momentaryMaxLufs && report.shortTermMaxLufs);
            EXPECT_NEAR (*report.momentaryMaxLufs, level, 0.1);
            EXPECT_NEAR (*report.shortTermMaxLufs, level, 0.1);
            ASSERT_TRUE (report.truePeakDbtp.has_value());
            EXPECT_NEAR (*report.truePeakDbtp, level, 0.05);
            ASSERT_TRUE (report.plrDb.has_value());
            EXPECT_NEAR (*report.plrDb, 0.0, 0.15);
            EXPECT_FALSE (report.damaged);
        }
}

// EBU Tech 3342 cases 1 and 2: 20 s at −20 dBFS then 20 s at −30 (LRA 10), or at −15 (LRA 5).
TEST (LoudnessMeter, Tech3342LoudnessRange)
{
    const std::pair<double, double> cases[] = { { -30.0, 10.0 }, { -15.0, 5.0 } };
    for (auto [second, range] : cases)
    {
        const auto signal = join (sine (48000.0, 2, 20.0, 1000.0, -20.0), sine (48000.0, 2, 20.0, 1000.0, second));
        const auto report = measure (signal, 48000.0);
        ASSERT_TRUE (report.lraLu.has_value());
        EXPECT_NEAR (*report.lraLu, range, 1.0) << second;
    }
}

TEST (LoudnessMeter, DigitalSilenceHasNoReadings)
{
    const auto report = measure (Channels (2, std::vector<float> (48000 * 5, 0.0f)), 48000.0);
    EXPECT_FALSE (report.integratedLufs);
    EXPECT_FALSE (report.truePeakDbtp);
    EXPECT_FALSE (report.lraLu);
    EXPECT_FALSE (report.shortTermMaxLufs);
    EXPECT_FALSE (report.momentaryMaxLufs);
    EXPECT_FALSE (report.plrDb);
    ASSERT_EQ (report.shortTerm.size(), 50u);
    for (size_t i = 0; i < report.shortTerm.size(); ++i)
    {
        EXPECT_EQ (report.shortTerm[i], -120.0f);
        EXPECT_EQ (report.momentary[i], -120.0f);
    }
}

TEST (LoudnessMeter, ShortProgrammes)
{
    // 350 ms: no 400 ms block, so no integrated loudness; three values of all audio so far.
    auto report = measure (sine (48000.0, 2, 0.35, 1000.0, -20.0), 48000.0);
    EXPECT_FALSE (report.integratedLufs);
    ASSERT_EQ (report.momentary.size(), 3u);
    EXPECT_NEAR (report.momentary[2], -20.0, 0.2);
    EXPECT_NEAR (report.shortTerm[2], -20.0, 0.2);

    // 3.0 s: 30 blocks and a short-term maximum, but one 3 s block and so no range.
    report = measure (sine (48000.0, 2, 3.0, 1000.0, -20.0), 48000.0);
    EXPECT_EQ (report.shortTerm.size(), 30u);
    EXPECT_TRUE (report.shortTermMaxLufs);
    EXPECT_FALSE (report.lraLu);

    report = measure (sine (48000.0, 2, 3.1, 1000.0, -20.0), 48000.0);
    ASSERT_TRUE (report.lraLu);
    EXPECT_NEAR (*report.lraLu, 0.0, 0.11);
}

TEST (LoudnessMeter, NaNSampleDamagesOnlyItsSubBlock)
{
    auto signal = sine (48000.0, 2, 5.0, 1000.0, -20.0);
    const auto clean = measure (signal, 48000.0);
    signal[1][48000] = std::numeric_limits<float>::quiet_NaN();
    const auto report = measure (signal, 48000.0);
    EXPECT_TRUE (report.damaged);
    ASSERT_TRUE (report.integratedLufs);
    // One 10 ms sub-block lost half its energy; the rest still counts.
    EXPECT_NEAR (*report.integratedLufs, *clean.integratedLufs, 0.05);
    EXPECT_LT (*report.integratedLufs, *clean.integratedLufs);
}

TEST (LoudnessMeter, RangeRanksAndInclusiveGate)
{
    auto energyOf = [] (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); };
    // Two blocks: ranks 1 and 0, the range is the distance of their bins.
    EXPECT_NEAR (LoudnessMeter::loudnessRange ({ energyOf (-20.0), energyOf (-25.0) }), 5.0, 0.11);
    // Four blocks: ranks 3 and 0.
    EXPECT_NEAR (LoudnessMeter::loudnessRange ({ energyOf (-20.0), energyOf (-21.0), energyOf (-22.0), energyOf (-26.0) }), 6.0, 0.11);
    // Twenty-one blocks −30 .. −10: ranks 19 and 2, so −11 and −28.
    std::vector<double> ramp;
    for (int i = 0; i <= 20; ++i)
        ramp.push_back (energyOf (-30.0 + i));
    EXPECT_NEAR (LoudnessMeter::loudnessRange (ramp), 17.0, 0.11);
    // A block exactly at the −70 LUFS gate still counts for the range.
    const double gate = std::pow (10.0, -6.930899999999999);
    EXPECT_NEAR (LoudnessMeter::loudnessRange ({ gate, gate * 1.0 }), 0.0, 1e-9);
    EXPECT_EQ (LoudnessMeter::loudnessRange ({}), 0.0);
}

TEST (LoudnessMeter, RefusesBadFormats)
{
    LoudnessMeter meter;
    EXPECT_FALSE (meter.prepare (44100.0, 0, 100));
    EXPECT_FALSE (meter.prepare (44100.0, 17, 100));
    EXPECT_FALSE (meter.prepare (7999.0, 2, 100));
    EXPECT_FALSE (meter.prepare (8000.0, 1, std::int64_t { 1 } << 62)) << "too long";
    EXPECT_TRUE (meter.prepare (8000.0, 1, -1));
    float* none[1] = {};
    LoudnessMeter unprepared;
    EXPECT_FALSE (unprepared.process (none, 10));
}
