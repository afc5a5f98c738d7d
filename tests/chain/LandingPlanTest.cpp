/*
 * Checks how planLanding decides whether a source can be delivered without full mastering, and
 * which notes landingPlanNotes writes about it. The rules come from the built-in tuning, either a
 * mode's own or those for an explicit target. Each plan is made from those rules, the source's
 * loudness and peak, the ceiling and the slightly lower aim. The same rules then go with the plan
 * into the notes, so the numbers and the texts are checked together.
 */
#include "core/chain/LandingPlan.h"
#include "core/messages/MessageWriter.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;
using config::LoudnessMode;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();
constexpr double ceiling = -1.0;
constexpr double aim = -1.15; // the ceiling less the limiter's margin

// Gives the notes as finished texts, in their order. Only the first count entries of messages are
// read, so a plan without notes gives an empty list.
std::vector<std::string> renderedNotes (const LandingRules& rules, const LandingPlan& plan)
{
    const LandingNotes notes = landingPlanNotes (rules, plan);
    std::vector<std::string> texts;
    for (std::uint8_t i = 0; i < notes.count; ++i)
        texts.push_back (renderMessage (notes.messages[i], 0));
    return texts;
}

struct PlanCase
{
    const char* what;
    bool quiet;          // the rules of a -14 LUFS target, else the mode's own
    double lufs, peak;
    std::uint8_t planned, overBudget;
    DeliveryCase kind;
    // For an as-is landing extra is the whole excess of the peak over the aim: 0.5 + 1.15 = 1.65,
    // of which the limiter takes 1.0 and gain 0.65. For a quiet landing it is what the limiter
    // could not take.
    double gain, push, extra;
    std::vector<std::string> notes;
};
} // namespace

TEST (LandingPlan, AsIsAndQuietLandings)
{
    const NodeRef tuning = engineTuning()->tuning;
    const LandingRules asIs = readRule4 (tuning, LoudnessMode::curve4Clean, {});
    const LandingRules quiet = readLandingRules (tuning, LoudnessMode::curve4Clean, {}, -14.0, unset);
    // The table below is worked out from these rules. If the tuning changes, the test stops here
    // instead of failing row by row.
    ASSERT_EQ (asIs.asIsAtLufs, -11.0);
    ASSERT_EQ (quiet.quiet, 1);

    const PlanCase cases[] = {
        { "quieter than the mode", false, -12.0, -1.5, 0, 0, DeliveryCase::none, 0.0, 0.0, 0.0, {} },
        { "peaks under the ceiling", false, -10.5, -1.5, 1, 0, DeliveryCase::asIs, 0.0, 0.0, 0.0,
          { "Already as loud as this mode (\u221211.0\u00a0LUFS): delivered as is, bit for bit." } },
        // The push of 0.65 dB comes out of -0.5 + 1.15 a hair below 0.65, and shows as 0.6.
        { "peaks by the limiter", false, -10.5, -0.5, 1, 0, DeliveryCase::changed, 0.0, 0.65, 0.65,
          { "Already as loud as this mode (\u221211.0\u00a0LUFS): peaks only, limiter 0.6\u00a0dB." } },
        { "peaks by limiter and gain", false, -10.5, 0.5, 1, 0, DeliveryCase::changed, -0.65, 1.0, 1.65,
          { "Already as loud as this mode (\u221211.0\u00a0LUFS): peaks only, limiter 1.0\u00a0dB, the rest by gain "
            "\u22120.6\u00a0dB." } },
        { "over the budget", false, -10.5, 1.0, 0, 1, DeliveryCase::none, 0.0, 0.0, 2.15,
          { "Already as loud as this mode (\u221211.0\u00a0LUFS), but its peaks are 2.2\u00a0dB over the ceiling: mastered." } },
        { "quiet, the limiter takes the peaks", true, -20.0, -6.0, 1, 0, DeliveryCase::changed, 6.0, 1.15, 0.0,
          { "Target \u221214.0\u00a0LUFS is a ceiling: gain 6.0\u00a0dB, limiter 1.2\u00a0dB on the peaks, nothing else." } },
        { "quiet, the limiter held back", true, -20.0, -3.0, 1, 0, DeliveryCase::changed, 3.85, 2.0, 2.15,
          { "Target \u221214.0\u00a0LUFS is a ceiling: gain 3.8\u00a0dB, limiter 2.0\u00a0dB on the peaks, nothing else.",
            "The limiter stops at 2.0\u00a0dB: the master stays 2.2\u00a0LU under the target." } },
        { "quiet, within the tolerance", true, -14.05, -3.0, 1, 0, DeliveryCase::asIs, 0.0, 0.0, 0.0,
          { "Already as loud as this mode (\u221214.1\u00a0LUFS): delivered as is, bit for bit." } },
    };
    for (const auto& c : cases)
    {
        const LandingRules& rules = c.quiet ? quiet : asIs;
        // Over the budget: 1.0 + 1.15 = 2.15 dB exceeds the 1 dB of limiter plus 1 dB of gain
        // allowed. Quiet and held back: 6 dB of gain would lift the peak from -3 to 3, which is
        // 4.15 over the aim. The limiter stops at 2.0, so 2.15 comes off the gain and 3.85 is
        // left.
        const LandingPlan plan = planLanding (rules, c.lufs, c.peak, ceiling, aim);
        EXPECT_EQ (plan.planned, c.planned) << c.what;
        EXPECT_EQ (plan.overBudget, c.overBudget) << c.what;
        EXPECT_EQ (plan.kind, c.kind) << c.what;
        // The plan is marked quiet only when it is planned, not merely because quiet rules were
        // passed.
        EXPECT_EQ (plan.quiet, c.planned != 0 && c.quiet ? 1 : 0) << c.what;
        EXPECT_NEAR (plan.gainDb, c.gain, 1e-12) << c.what;
        EXPECT_NEAR (plan.pushDb, c.push, 1e-12) << c.what;
        EXPECT_NEAR (plan.extraDb, c.extra, 1e-12) << c.what;
        // The texts are compared character by character. They hold the minus sign U+2212 and
        // no-break spaces, so an ordinary hyphen or space in an expected text would fail.
        EXPECT_EQ (renderedNotes (rules, plan), c.notes) << c.what;
    }
}

TEST (LandingPlan, NothingForUnusableInput)
{
    const NodeRef tuning = engineTuning()->tuning;
    const LandingRules asIs = readRule4 (tuning, LoudnessMode::curve4Clean, {});
    // One argument is spoiled at a time. The other three belong to a source that is planned as is
    // in the test above, so the bad value alone causes the refusal.
    for (const double bad : { unset, std::numeric_limits<double>::infinity() })
    {
        EXPECT_EQ (planLanding (asIs, bad, -1.5, ceiling, aim).planned, 0);
        EXPECT_EQ (planLanding (asIs, -10.5, bad, ceiling, aim).planned, 0);
        EXPECT_EQ (planLanding (asIs, -10.5, -1.5, bad, aim).planned, 0);
        EXPECT_EQ (planLanding (asIs, -10.5, -1.5, ceiling, bad).planned, 0);
    }
    // No rule: no level to land on.
    EXPECT_EQ (planLanding (LandingRules {}, -10.5, -1.5, ceiling, aim).planned, 0);
    // These rules are marked quiet but their target is still NaN. The levels are those of the
    // quiet row that lands with 6 dB of gain, so only the target is lacking.
    LandingRules quietWithoutTarget = asIs;
    quietWithoutTarget.quiet = 1;
    EXPECT_EQ (planLanding (quietWithoutTarget, -20.0, -6.0, ceiling, aim).planned, 0);
}

TEST (LandingPlan, AsIsGainTowardAnExplicitTarget)
{
    // A -10 LUFS target in dense lands a -9 LUFS source as is, 1 dB down by gain.
    const LandingRules rules = readLandingRules (engineTuning()->tuning, LoudnessMode::curve4Dense, {}, -10.0, unset);
    // After 1 dB down the peak is at -2.5, under the aim of -1.15, so the limiter has nothing to
    // do. The gain alone makes the delivery a changed one.
    const LandingPlan plan = planLanding (rules, -9.0, -1.5, ceiling, aim);
    EXPECT_EQ (plan.planned, 1);
    EXPECT_EQ (plan.kind, DeliveryCase::changed);
    EXPECT_NEAR (plan.gainDb, -1.0, 1e-12);
    EXPECT_EQ (renderedNotes (rules, plan),
               std::vector<std::string> { "Already as loud as this mode (\u221210.1\u00a0LUFS): peaks only, limiter 0.0\u00a0dB, "
                                          "the rest by gain \u22121.0\u00a0dB." });
}
