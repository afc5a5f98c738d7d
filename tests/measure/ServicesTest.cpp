/*
 * Checks how loudness measurements turn into playback verdicts for each streaming service, and how
 * a report is classed as unmastered. The verdict tests look a service up by key, hand its policy
 * the measured loudness and true peak together with the target of its row, and compare gain,
 * resulting loudness and reason. Inputs are mostly whole numbers, so the differences are exact and
 * can be compared with ==.
 */
#include "core/measure/CoreTargets.h"
#include "core/measure/StreamingService.h"
#include "core/measure/UnmasteredKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet;

namespace
{
std::vector<StreamingService> services() { return streamingServices(); }

// Returns a reference into the given vector, which must outlive it; a temporary list would leave
// it dangling. An unknown key throws, so a misspelt test case fails instead of being skipped.
const StreamingService& service (const std::vector<StreamingService>& all, const std::string& key)
{
    for (const auto& s : all)
        if (s.key == key)
            return s;
    throw std::logic_error ("no service " + key);
}

// Stands for a signal without a measurable peak: headroom is then unlimited and the full gain
// applies.
constexpr double noPeak = -std::numeric_limits<double>::infinity();
} // namespace

TEST (StreamingServices, VerdictCases)
{
    const auto all = services();
    // Spotify at -20 needs +6 dB to reach -14. A peak of -3 leaves 2 dB up to the ceiling of -1,
    // so it plays at -18; a peak of -7 lands exactly on the ceiling and still counts as full. A
    // peak of 0.5 is already over, and the gain stops at 0 instead of turning negative.
    const struct
    {
        const char* key;
        double integrated, truePeak;
        double gain, played;
        Upward upward;
    } cases[] = {
        { "spotify", -8, -0.5, -6, -14, Upward::notNeeded },
        { "spotify", -20, -8, 6, -14, Upward::full },
        { "spotify", -20, -3, 2, -18, Upward::partlyByPeaks },
        { "spotify", -20, 0.5, 0, -20, Upward::partlyByPeaks },
        { "spotify", -20, noPeak, 6, -14, Upward::full },
        { "spotify", -20, -7, 6, -14, Upward::full },
        { "spotifyLoud", -14, -3, 3, -11, Upward::withLimiter },
        { "spotifyLoud", -14, -4, 3, -11, Upward::full },
        { "youtube", -18, -3, 0, -18, Upward::never },
        { "soundcloud", -18, -3, 0, -18, Upward::unknown },
        { "deezer", -18, -3, 0, -18, Upward::unknown },
    };
    for (const auto& c : cases)
    {
        const auto& s = service (all, c.key);
        const auto v = s.policy->verdictFor ({ c.integrated, c.truePeak }, s.row.lufs);
        EXPECT_EQ (v.gainDb, c.gain) << c.key << " " << c.integrated << " " << c.truePeak;
        EXPECT_EQ (v.playedLufs, c.played) << c.key;
        EXPECT_EQ (v.upward, c.upward) << c.key;
        EXPECT_EQ (v.targetLufs, s.row.lufs);
        // Positive when the material is louder than the target: -8 against -14 gives 6, and the
        // gain is its negative.
        EXPECT_EQ (v.deltaDb, c.integrated - s.row.lufs);
    }

    const auto& spotify = service (all, "spotify");
    const auto exact = spotify.policy->verdictFor ({ -14.0, -1.0 }, -14.0);
    EXPECT_EQ (exact.upward, Upward::notNeeded);
    EXPECT_EQ (exact.gainDb, 0.0);
    // EXPECT_EQ treats -0 and 0 as equal, so the sign needs its own check.
    EXPECT_TRUE (std::signbit (exact.gainDb)) << "an exact match turns down by -0";
}

TEST (StreamingServices, NineInOrderSharingPolicies)
{
    const auto all = services();
    const char* keys[] = { "spotify", "spotifyLoud", "youtube", "youtubeMusic", "appleMusic", "tidal", "amazon", "deezer", "soundcloud" };
    ASSERT_EQ (all.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (all[i].key, keys[i]);
    // Compares the policy pointers: services with the same rule share one object.
    EXPECT_EQ (all[2].policy, all[6].policy);
    EXPECT_EQ (all[7].policy, all[8].policy);
    EXPECT_NE (all[0].policy, all[4].policy);
    EXPECT_EQ (all[1].policy->describe(), std::make_pair (PolicyKind::withLimiter, -1.0)) << "the policy's own ceiling";
    EXPECT_EQ (all[3].name, "YouTube Music");

    // A single missing target row makes the whole binding throw, rather than leaving that service
    // out of the list.
    EXPECT_THROW (bindStreamingServices ([] (std::string_view key) -> std::optional<TargetRow> {
                      if (key == "tidal")
                          return std::nullopt;
                      return TargetRow {};
                  }),
                  std::runtime_error);
}

TEST (StreamingServices, NoVerdictsWithoutIntegratedLoudness)
{
    const auto all = services();
    LoudnessReport report;
    EXPECT_TRUE (verdictsFor (all, report).empty());
    // Only the loudness is set; the true peak stays empty, and a missing peak must not hold back
    // the gain.
    report.integratedLufs = -20.0;
    const auto verdicts = verdictsFor (all, report);
    ASSERT_EQ (verdicts.size(), 9u);
    EXPECT_EQ (verdicts[0].upward, Upward::full) << "no true peak counts as -inf";
    EXPECT_EQ (verdicts[1].upward, Upward::full);
    EXPECT_EQ (verdicts[1].name, "Spotify Loud");
}

TEST (UnmasteredKind, Cases)
{
    const struct
    {
        std::optional<double> integrated, truePeak;
        int clipRuns;
        UnmasteredKind kind;
    } cases[] = {
        { std::nullopt, 5.0, 9, UnmasteredKind::none },
        { -14.0, 1.5, 0, UnmasteredKind::peaksOver },
        { -14.0, 0.5, 3, UnmasteredKind::clipped },
        { -14.0, 0.5, 2, UnmasteredKind::none },
        { -12.0, 1.5, 9, UnmasteredKind::none },
        { -16.0, 1.5, 0, UnmasteredKind::quiet },
        { -16.0, 2.5, 0, UnmasteredKind::peaksOver },
        { -15.0, std::nullopt, 0, UnmasteredKind::quiet },
        { -13.0, 1.1, 0, UnmasteredKind::peaksOver },
    };
    for (const auto& c : cases)
    {
        LoudnessReport report;
        report.integratedLufs = c.integrated;
        report.truePeakDbtp = c.truePeak;
        report.clipRuns = c.clipRuns;
        // The zeros from value_or appear in the failure message alone; the classification sees the
        // empty values.
        EXPECT_EQ (unmasteredKind (report), c.kind) << c.integrated.value_or (0) << " " << c.truePeak.value_or (0);
    }
}
