// A master's damage grade follows the limiting it took: the grader renders the master the session
// delivered, and its grade is the one the ear model gives the delivered samples against the
// grader's own reference.

#include "core/grading/DamageTuning.h"
#include "core/grading/EarModel.h"
#include "core/jobs/DamageFromOdg.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/session/GradingHolder.h"
#include "tests/session/work/WorkSources.h"
#include "tests/support/DrumMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace worksources;

namespace
{
/** The loud drum mix of 16 s at 48 kHz, its drums far over its loudness. */
Source drumMix()
{
    Source s;
    s.rate = 48000;
    s.channels = drummix::drumMix (48000.0, 16.0);
    return s;
}

using Planar = std::vector<std::vector<float>>;

/** One master as a job makes it for its target, with what its grading saw. */
struct GradedMaster
{
    Planar delivered;     ///< the master's samples, as the file gets them
    Planar reference;     ///< the grader's reference render, raised back to the master's level
    GradeResult grade;
};

/** Masters `source` for the target `key` through a session set up with the job layer's records
    for it, then grades it with its renders kept; the grader's reference is taken once both
    renders are measured, before it is aligned to the master. */
GradedMaster masterAndGrade (Source& source, const char* key)
{
    GradedMaster made;
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    const TargetCatalogue& catalogue = TargetCatalogue::instance();
    std::uint64_t counter = 1;
    for (const SessionRequest& r : catalogue.jobRecords (key, {}, counter))
        EXPECT_EQ (s->apply (r).code, notRejected) << key;
    if (const auto levels = targetLoudnessAndCeiling (key, std::nullopt, std::nullopt))
        s->setTargetLoudnessAndCeiling (levels->lufs, levels->dbtp);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed) << key;
    for (const SessionRequest& r : planJobRecords (targetLevelsForPlan (key, std::nullopt), counter))
        EXPECT_EQ (s->apply (r).code, notRejected) << key;
    for (const SessionRequest& r : saturationShapeRecords (key, false, counter))
        EXPECT_EQ (s->apply (r).code, notRejected) << key;

    const SessionResult m = s->apply (masterRequest (counter++));
    EXPECT_EQ (m.code, notRejected) << key;
    const std::vector<SessionEvent> events = masterEvents (*s, m.id);
    EXPECT_EQ (countKind (events, EventKind::masterFinished), 1) << key;
    const auto frames = static_cast<std::size_t> (s->deliveredFrames);
    const std::uint32_t channels = s->deliveredChannels;
    const std::unique_ptr<float[]> pcm = s->takeDeliveredPcm();
    if (pcm == nullptr || frames == 0)
    {
        ADD_FAILURE() << key << ": no master delivered";
        return made;
    }
    for (std::uint32_t c = 0; c < channels; ++c)
        made.delivered.emplace_back (pcm.get() + c * frames, pcm.get() + (c + 1) * frames);

    s->wholeRendersAllowance = std::uint64_t { 1 } << 40;
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, m.id)).code, notRejected) << key;
    for (int step = 0; step < 400000 && s->hasWork() && made.reference.empty(); ++step)
    {
        s->run (1);
        if (s->gradingHolder == nullptr || s->gradingHolder->grader.state != DamageGrader::State::grading)
            continue;
        const DamageGrader& grader = s->gradingHolder->grader;
        if (grader.keptReference == nullptr)
            break;
        const std::int64_t n = grader.plan.frames48;
        for (std::int32_t c = 0; c < grader.channels; ++c)
        {
            std::vector<float> raised (static_cast<std::size_t> (n));
            const float* kept = grader.keptReference.get() + c * n;
            for (std::int64_t i = 0; i < n; ++i)
                raised[static_cast<std::size_t> (i)] = static_cast<float> (static_cast<double> (kept[i]) * grader.postGain);
            made.reference.push_back (std::move (raised));
        }
    }
    EXPECT_FALSE (made.reference.empty()) << key << ": the grading kept no reference";
    runToEnd (*s);
    EXPECT_EQ (s->masterCount, 1u);
    if (s->masterCount == 1)
        made.grade = s->masters[0].result.grade;
    return made;
}

/** The integrated loudness of planar 48 kHz samples, by the measuring meter. */
double integratedLufs (const Planar& signal)
{
    std::vector<const float*> pointers;
    for (const auto& c : signal)
        pointers.push_back (c.data());
    tamblet::PcmSource pcm (48000.0, pointers, static_cast<std::int64_t> (signal[0].size()));
    std::atomic<bool> never { false };
    const tamblet::MeterRun run = tamblet::measureSource (never, pcm, nullptr);
    EXPECT_TRUE (run.kind == tamblet::MeterRun::Kind::done && run.report.integratedLufs.has_value());
    return run.report.integratedLufs.value_or (std::nan (""));
}

/** The worst ODG the ear model gives `test` against `reference` in the grading's windows (the
    tuning's length and hop, from the start; a window opens while its last hop starts before the
    end). */
double worstWindowOdg (const Planar& reference, const Planar& test)
{
    const DamageTuning tuning = damageTuning();
    const auto hop = static_cast<std::int64_t> (std::floor (tuning.hopSeconds * 48000.0 + 0.5));
    const auto slots = static_cast<std::int64_t> (std::floor (tuning.windowSeconds / tuning.hopSeconds + 0.5));
    const auto frames = static_cast<std::int64_t> (std::min (reference[0].size(), test[0].size()));
    const auto channels = static_cast<std::int32_t> (reference.size());
    double worst = std::nan ("");
    EarModel model;
    EXPECT_TRUE (model.prepare (channels, std::min (frames, slots * hop)));
    for (std::int64_t e = 0; e == 0 || (e + slots - 1) * hop < frames; ++e)
    {
        const std::int64_t start = e * hop;
        const std::int64_t n = std::min (frames, (e + slots) * hop) - start;
        std::vector<const float*> r, t;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            r.push_back (reference[static_cast<std::size_t> (c)].data() + start);
            t.push_back (test[static_cast<std::size_t> (c)].data() + start);
        }
        model.reset();
        EXPECT_TRUE (model.feed (r.data(), t.data(), channels, n));
        model.close();
        model.finish();
        const WindowGrade& g = model.result;
        EXPECT_TRUE (g.status == WindowStatus::scored || g.status == WindowStatus::identical);
        worst = std::isnan (worst) ? g.odg : std::min (worst, g.odg);
    }
    return worst;
}
} // namespace

// One loud drum mix mastered for Spotify, Dense and Extreme: each louder master under the same
// ceiling took more limiting and grades at least as damaged. The grader's render of each is the
// delivered master (their loudness differs from the grader's reference as the grader found), and
// its grade is, within 0.2 ODG, the ear model's grade of the delivered samples against that
// reference matched to them in loudness.
TEST (MasterDamageGrade, MoreLimitingGradesWorseAndAgreesWithTheEarModelOnTheDeliveredMaster)
{
    Source source = drumMix();
    const char* keys[] = { "spotify", "curve4Dense", "curve4Extreme" };
    std::vector<double> loudness, damage;
    for (const char* key : keys)
    {
        SCOPED_TRACE (key);
        const GradedMaster m = masterAndGrade (source, key);
        ASSERT_FALSE (m.delivered.empty());
        ASSERT_FALSE (m.reference.empty());
        ASSERT_EQ (m.grade.status, GradeStatus::graded);
        ASSERT_TRUE (m.grade.worstOdg.present && m.grade.loudnessDifferenceLu.present);

        const double delivered = integratedLufs (m.delivered);
        const double reference = integratedLufs (m.reference);
        EXPECT_NEAR (m.grade.loudnessDifferenceLu.value, delivered - reference, 0.05);

        Planar matched = m.reference;
        const double gain = std::pow (10.0, (delivered - reference) / 20.0);
        for (auto& c : matched)
            for (float& x : c)
                x = static_cast<float> (static_cast<double> (x) * gain);
        const double heard = worstWindowOdg (matched, m.delivered);
        EXPECT_NEAR (m.grade.worstOdg.value, heard, 0.2);

        loudness.push_back (delivered);
        damage.push_back (tamblet::brimvale::damageFromOdg (m.grade));
    }
    // The same ceiling for all three: the louder master took the more limiting.
    ASSERT_LT (loudness[0], loudness[1]);
    ASSERT_LT (loudness[1], loudness[2]);
    EXPECT_LE (damage[0], damage[1]);
    EXPECT_LE (damage[1], damage[2]);
    EXPECT_GT (damage[2], damage[0] + 0.2) << "Extreme's limiting is heard";
}
