/*
 * Checks the statistics that LevelStatistics gathers over sections of 100 ms: peak and energy for
 * four bands and for the whole signal, at four times the sample rate. The order of calls is
 * prepare, then any number of process calls, then flush, which brings out the tail and closes the
 * last section; the rows are read after that. Instead of process, a caller can use oversampleInto,
 * run the band split as three shares on a team and hand the result back with takeShares, and both
 * ways must agree to the bit. The remaining tests cover refused input, a full section list and the
 * defaults.
 */
#include "core/chain/LevelStatistics.h"
#include "core/numeric/PolyphaseResampler.h"
#include "core/numeric/WorkerTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double rate = 48000.0;
constexpr std::int64_t frames = 50400; // 1.05 s: ten whole sections of 100 ms and a part

// 220 Hz on the left, 220 Hz and 3464 Hz (between the edges at 2 and 6 kHz) on the right.
std::vector<std::vector<float>> twoTones()
{
    // One vector per channel, as the pointer arrays given to process expect.
    std::vector<std::vector<float>> x (2, std::vector<float> (static_cast<std::size_t> (frames)));
    for (std::int64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double low = 0.5 * std::sin (2.0 * M_PI * 220.0 * t);
        x[0][static_cast<std::size_t> (i)] = static_cast<float> (low);
        x[1][static_cast<std::size_t> (i)] = static_cast<float> (0.6 * low + 0.3 * std::sin (2.0 * M_PI * 3464.0 * t));
    }
    return x;
}

// Feeds the whole signal in runs of chunk frames, the last one shorter. A failed ASSERT in here
// leaves only this function, so the calling test goes on with what was fed so far.
void feed (LevelStatistics& s, const std::vector<std::vector<float>>& x, std::int64_t chunk)
{
    for (std::int64_t at = 0; at < frames; at += chunk)
    {
        const float* p[2] { x[0].data() + at, x[1].data() + at };
        ASSERT_TRUE (s.process (p, 2, std::min (chunk, frames - at)));
    }
}
} // namespace

TEST (LevelSections, EachSectionHoldsThePeakAndEnergyOfTheSamplesItCounted)
{
    const auto x = twoTones();
    auto s = std::make_unique<LevelStatistics>();
    ASSERT_TRUE (s->prepare (rate, 2, frames));
    EXPECT_EQ (s->sectionFrames, 4800);
    EXPECT_EQ (s->windowSections, 4);
    // 50400 / 4800 = 10.5: ten whole sections and one for the half that is left.
    EXPECT_EQ (s->sectionCount, 11);
    feed (*s, x, 777);
    s->flush();
    ASSERT_EQ (s->split.rowsStored, 11);
    EXPECT_EQ (s->failureKind(), LevelStatistics::noFailure);
    // The count is in oversampled samples of one channel, 4 x 50400 = 201600. The silence pushed
    // in by the flush is not counted.
    EXPECT_EQ (s->split.countedSamples, 4 * frames);

    // The same interpolation worked out apart, over the signal and the 32 silent frames of the
    // flush: the first 63 samples only settle the filters, then every 4 x 4800 samples close a
    // section.
    PolyphaseResampler up;
    ASSERT_TRUE (up.prepare (4, 32, 2));
    std::vector<std::vector<float>> padded = x;
    std::vector<std::vector<float>> y (2, std::vector<float> (static_cast<std::size_t> (4 * (frames + 32))));
    // The 32 extra frames make room for the filter delay. The last sample read below is number 63
    // + 201600 - 1 = 201662, and the buffer holds 4 x 50432 = 201728.
    for (auto& channel : padded)
        channel.resize (static_cast<std::size_t> (frames + 32), 0.0f);
    const float* in[2] { padded[0].data(), padded[1].data() };
    float* out[2] { y[0].data(), y[1].data() };
    up.upsample (in, 2, static_cast<int> (frames + 32), out);

    const std::int64_t perSection = 4 * 4800;
    for (std::int64_t section = 0; section < 11; ++section)
    {
        double peak = 0.0, energy = 0.0;
        std::int64_t values = 0;
        // Section 10 is cut off at the end of the signal. It runs from 192063 to 201663, which is
        // 9600 samples per channel and so 19200 values instead of 38400.
        for (std::int64_t j = 63 + section * perSection; j < std::min (63 + (section + 1) * perSection, 63 + 4 * frames); ++j)
            for (int c = 0; c < 2; ++c)
            {
                const double v = y[static_cast<std::size_t> (c)][static_cast<std::size_t> (j)];
                peak = std::max (peak, std::fabs (v));
                energy += v * v;
                ++values;
            }
        // A row is ten doubles: peak and energy in turn for the four bands, then the same pair for
        // the whole signal at 8 and 9.
        const double* row = s->sectionRows.get() + 10 * section;
        EXPECT_EQ (row[8], peak) << section;
        // The peak must match exactly, but a sum of squares can round differently with the order
        // of adding, so the energy gets a small tolerance.
        EXPECT_NEAR (row[9], energy, 1e-12 * energy) << section;
        EXPECT_EQ (s->sectionValues[static_cast<std::size_t> (section)], static_cast<double> (values)) << section;
        // Each band carries some of the energy, and none more than the whole.
        for (int band = 0; band < 4; ++band)
            EXPECT_LT (row[2 * band + 1], 1.5 * energy) << section << " " << band;
    }
    // 220 Hz lies in the band from 120 to 2000 Hz, 3464 Hz in the one from 2000 to 6000 Hz.
    const double* mid = s->sectionRows.get() + 10 * 5;
    // In a row the energy of band b is at 2b + 1, so 3 against 1 compares the low tone's band with
    // the one below it, and 5 against 7 the high tone's band with the one above.
    EXPECT_GT (mid[3], 50.0 * mid[1]);
    EXPECT_GT (mid[5], 20.0 * mid[7]);

    // A window spans four sections and moves on by one: 11 - 4 + 1 = 8.
    ASSERT_EQ (s->windowCount(), 8);
    for (std::int64_t r = 0; r < 8; ++r)
        for (int band = 0; band < 5; ++band)
        {
            double peak = 0.0, energy = 0.0, values = 0.0;
            for (std::int64_t section = r; section < r + 4; ++section)
            {
                peak = std::max (peak, s->sectionRows[static_cast<std::size_t> (10 * section + 2 * band)]);
                energy += s->sectionRows[static_cast<std::size_t> (10 * section + 2 * band + 1)];
                // The sum is divided by the values really counted, so the short last section gets
                // its proper weight. Window 7 has 3 x 38400 + 19200 = 134400 values; four full
                // sections would have 153600.
                values += s->sectionValues[static_cast<std::size_t> (section)];
            }
            EXPECT_EQ (s->windowPeak (r, band), peak);
            EXPECT_DOUBLE_EQ (s->windowMeanSquare (r, band), energy / values);
        }
    // One step outside at either end of the rows and the bands. Row 8 is the first past the last
    // window, and band 4 is the whole signal, so 5 is the first that does not exist. They read as
    // 0 instead of running off the arrays.
    for (const auto& [row, band] : { std::pair { -1, 0 }, std::pair { 8, 0 }, std::pair { 0, 5 }, std::pair { 0, -1 } })
    {
        EXPECT_EQ (s->windowPeak (row, band), 0.0);
        EXPECT_EQ (s->windowMeanSquare (row, band), 0.0);
    }
}

TEST (LevelSections, ChunksDoNotChangeTheSections)
{
    const auto x = twoTones();
    auto a = std::make_unique<LevelStatistics>();
    auto b = std::make_unique<LevelStatistics>();
    ASSERT_TRUE (a->prepare (rate, 2, frames));
    ASSERT_TRUE (b->prepare (rate, 2, frames));
    // The two sizes divide the signal differently. A chunk of 5000 is longer than a section, so a
    // single call also has to close one section and go on with the next.
    feed (*a, x, 1024);
    feed (*b, x, 5000);
    a->flush();
    b->flush();
    // 110 values are the 11 rows of ten, compared exactly.
    EXPECT_TRUE (std::equal (a->sectionRows.get(), a->sectionRows.get() + 110, b->sectionRows.get()));
}

// Oversampled into a work buffer in runs of any length and run through the band split's three
// shares on teams of 1, 4 and 15, the frames make the sections, value counts, filter states and
// counters of `process` to the bit, a non-finite sample among them.
TEST (LevelSections, SharesOnATeamGiveTheSectionsOfProcess)
{
    auto x = twoTones();
    // The infinity sits inside the signal, so the filter states and failure counts after it are
    // compared too, not just those of clean input.
    x[1][20000] = std::numeric_limits<float>::infinity();
    auto own = std::make_unique<LevelStatistics>();
    ASSERT_TRUE (own->prepare (rate, 2, frames));
    feed (*own, x, 1024);
    own->flush();

    for (const std::int32_t members : { 1, 4, 15 })
        for (const std::int64_t run : { std::int64_t { 1000 }, std::int64_t { 8192 }, frames })
        {
            SCOPED_TRACE (std::to_string (members) + " members, runs of " + std::to_string (run));
            WorkerTeam team;
            ASSERT_EQ (team.prepare (members), members);
            auto shared = std::make_unique<LevelStatistics>();
            ASSERT_TRUE (shared->prepare (rate, 2, frames));
            // Two channels, each with room for four values per frame of the longest run. Channel
            // starts are 4 * run apart, also in the last run, which may fill less of it.
            std::vector<float> work (static_cast<std::size_t> (2 * 4 * run));
            for (std::int64_t at = 0; at < frames; at += run)
            {
                const std::int64_t n = std::min (run, frames - at);
                const float* p[2] { x[0].data() + at, x[1].data() + at };
                ASSERT_TRUE (shared->oversampleInto (p, 2, n, work.data(), 4 * run));
                // The shares run at the same time, so they take their starting point from this
                // copy and not from counters another share could be changing. It is read anew for
                // each run, after takeShares has handed back the last one.
                const MultibandCounters start = multibandCounters (shared->split);
                MultibandCounters reached[3];
                // One slot per share, here and for the counters reached, so no two workers write
                // to the same element. The failures start at zero because they are summed
                // afterwards.
                std::uint64_t failures[3] {};
                team.run (3, [&] (std::int32_t i) noexcept
                {
                    reached[i] = multibandShare (shared->split, multibandTeamShares[i], start, work.data(), 4 * run, 4 * n, 2, failures[i]);
                });
                // The shares cover the same samples, so they must end on equal counters. That is
                // why any one of them can stand for the run below.
                ASSERT_TRUE (sameMultibandCounters (reached[0], reached[1]));
                ASSERT_TRUE (sameMultibandCounters (reached[0], reached[2]));
                // The counters are taken once, as adding them up would count the run three times.
                // The failures are summed, since each share reports its own.
                shared->takeShares (reached[0], failures[0] + failures[1] + failures[2]);
            }
            shared->flush();

            EXPECT_EQ (shared->framesCounted, own->framesCounted);
            EXPECT_EQ (shared->split.failures, own->split.failures);
            EXPECT_TRUE (sameMultibandCounters (multibandCounters (shared->split), multibandCounters (own->split)));
            const auto rows = static_cast<std::size_t> (own->split.rowsStored);
            // memcmp compares bits: it tells -0.0 from 0.0 and lets equal NaN patterns match,
            // where == would fail on any NaN the infinity leaves behind.
            EXPECT_EQ (std::memcmp (shared->sectionRows.get(), own->sectionRows.get(), 10 * rows * sizeof (double)), 0);
            EXPECT_EQ (std::memcmp (shared->sectionValues.get(), own->sectionValues.get(), rows * sizeof (double)), 0);
            // The filter states are compared after the flush, for the two channels in use. A
            // difference too small to show in the rows would still be seen here.
            for (int i = 0; i < 12; ++i)
            {
                EXPECT_EQ (std::memcmp (shared->split.sections[i].ic1eq, own->split.sections[i].ic1eq, 2 * sizeof (float)), 0) << i;
                EXPECT_EQ (std::memcmp (shared->split.sections[i].ic2eq, own->split.sections[i].ic2eq, 2 * sizeof (float)), 0) << i;
            }
        }
}

// The oversampling for shares takes every prepared channel and a work buffer that holds four
// values a frame; it refuses, counting the frames as dropped, as `process` does otherwise.
TEST (LevelSections, OversamplingForSharesRefusesWhatItCannotHold)
{
    auto s = std::make_unique<LevelStatistics>();
    const float one[8] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    const float* p[2] { one, one };
    std::vector<float> work (64);
    EXPECT_FALSE (s->oversampleInto (p, 2, 8, work.data(), 32)); // not prepared
    ASSERT_TRUE (s->prepare (rate, 2, 1000));
    // No frames is a valid call that does nothing, not a refusal.
    EXPECT_TRUE (s->oversampleInto (p, 2, 0, work.data(), 32));
    // Too few channels are refused here, whereas process accepts one channel after being prepared
    // for two.
    EXPECT_FALSE (s->oversampleInto (p, 1, 8, work.data(), 32));
    // Eight frames need 4 x 8 = 32 values per channel, so 31 is one short.
    EXPECT_FALSE (s->oversampleInto (p, 2, 8, work.data(), 31));
    EXPECT_FALSE (s->oversampleInto (p, 2, 8, nullptr, 32));
    const float* missing[2] { one, nullptr };
    EXPECT_FALSE (s->oversampleInto (missing, 2, 8, work.data(), 32));
    // Four refusals of eight frames since prepare. The call before prepare is not in the count,
    // and refused frames do not count as processed.
    EXPECT_EQ (s->droppedFrames, 32);
    EXPECT_EQ (s->framesCounted, 0);
    EXPECT_TRUE (s->oversampleInto (p, 2, 8, work.data(), 32));
    EXPECT_EQ (s->framesCounted, 8);
    s->flush();
    EXPECT_FALSE (s->oversampleInto (p, 2, 8, work.data(), 32));
}

TEST (LevelSections, AFullSectionListCountsTheDroppedSections)
{
    const auto x = twoTones();
    auto s = std::make_unique<LevelStatistics>();
    // 9600 frames make two whole sections, and one more row is kept for a remainder.
    ASSERT_TRUE (s->prepare (rate, 2, 9600)); // room for three sections
    feed (*s, x, 1024);
    s->flush();
    EXPECT_EQ (s->split.rowsStored, 3);
    // 11 sections come up and 3 are stored, so 8 are dropped. feed requires process to succeed
    // throughout: a full list loses sections but does not refuse frames.
    EXPECT_EQ (s->split.droppedRows, 8);
    EXPECT_EQ (s->failureKind(), LevelStatistics::sectionsDropped);
}

TEST (LevelSections, RefusedInput)
{
    auto s = std::make_unique<LevelStatistics>();
    EXPECT_EQ (s->failureKind(), LevelStatistics::notActive);
    const float one[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    const float* p[3] { one, one, one };
    EXPECT_FALSE (s->process (p, 1, 4));
    // Each call breaks one condition only: the sample rate, the number of channels, then the
    // number of frames.
    EXPECT_FALSE (s->prepare (7000.0, 2, 1000));
    EXPECT_FALSE (s->prepare (rate, 17, 1000));
    EXPECT_FALSE (s->prepare (rate, 2, -1));
    EXPECT_EQ (s->windowCount(), 0);

    // The refused calls above leave the object fit to be prepared.
    ASSERT_TRUE (s->prepare (rate, 2, 1000));
    EXPECT_TRUE (s->process (p, 2, 0));
    EXPECT_FALSE (s->process (p, 3, 4));
    EXPECT_FALSE (s->process (nullptr, 1, 4));
    const float* missing[2] { one, nullptr };
    EXPECT_FALSE (s->process (missing, 2, 4));
    // Three refusals of four frames: too many channels, no channel array, and a missing channel.
    // The call before prepare is not counted.
    EXPECT_EQ (s->droppedFrames, 12);
    EXPECT_EQ (s->failureKind(), LevelStatistics::framesDropped);
    // Fewer channels than prepared are accepted, and earlier refusals do not stop later input.
    EXPECT_TRUE (s->process (p, 1, 4));
    s->flush();
    EXPECT_FALSE (s->process (p, 1, 4)); // nothing after the flush
}

TEST (LevelSections, ConstructionDefaults)
{
    const auto s = std::make_unique<LevelStatistics>();
    EXPECT_EQ (s->sampleRate, 0.0);
    EXPECT_EQ (s->blockGeometry[0], 1);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ (s->blockGeometry[i], 0);
    EXPECT_EQ (s->counters[0], 0);
    EXPECT_EQ (s->counters[1], 8);
    const CostSettings& c = s->cost;
    const double expected[] { 42.0, -70.0, -55.0, 3.0, 8.0, 0.5, 0.95, 0.1, 1.0, 8.0, 2.0, 40.0 };
    // Paired with expected by position, so a setting has to be added at the same place in both
    // lists. The loop takes its length from expected, and actual must not be shorter.
    const double actual[] { c.activityBelowIntegratedLu, c.activityFloorLufs, c.tooQuietBelowLufs, c.changeLu, c.minSeconds,
                            c.minComparedShare, c.quantile, c.masterShorterByAtMost, c.highPassHz, c.lowPassHz,
                            c.settleSeconds, c.minTraceRateHz };
    for (std::size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (actual[i], expected[i]) << i;
    EXPECT_EQ (c.worstNamedAbove, 2);
    EXPECT_EQ (s->active, 0);
    EXPECT_EQ (s->setup.blockHops, 4);
}
