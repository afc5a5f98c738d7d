// A master made on a worker team is the master made on one thread: the same samples, readings and
// damage grade whether the session is lent no team (everything on the caller, as a job of one
// member runs it) or a team of four or fifteen, which spreads the analysis pass, the true-peak
// segments of the probes and of the gain search's last measurement, and the grader's windows and
// renders over its members.

#include "core/jobs/TargetCatalogue.h"
#include "core/numeric/WorkerTeam.h"
#include "tests/session/work/WorkSources.h"
#include "tests/support/DrumMix.h"
#include "tests/support/SameGrade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace worksources;

namespace
{
/** One master to make on teams of every size: the target key, the modes' tape saturation, and
    whether the grading keeps its renders whole (as a job does while the process's allowance
    holds them) or walks them in batches. */
struct TeamRow
{
    const char* key;
    bool warm;
    bool wholeRenders;
    bool limits;     ///< the master's peaks are held under the source's raised by the gain
};

std::ostream& operator<< (std::ostream& out, const TeamRow& row)
{
    return out << row.key << (row.warm ? " warm" : "") << (row.wholeRenders ? " whole" : " batches");
}

/** What a master leaves that a team could change: its delivered samples, its headline readings,
    whether it was dithered, and its damage grade. */
struct TeamMaster
{
    std::vector<float> pcm;               ///< planar, channel c from c × frames
    std::int64_t frames = 0;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t outputBits = 0;
    std::array<HeadlineReading, 6> headline {};
    std::uint8_t ditherApplied = 0;
    GradeResult grade;
};

/** 12 s of the loud drum mix at 44.1 kHz: two grading windows, read from a rate the grader
    resamples. */
Source& drums()
{
    static Source source = [] {
        Source s;
        s.rate = 44100;
        s.channels = drummix::drumMix (44100.0, 12.0);
        return s;
    }();
    return source;
}

/** Masters `source` for `row` as a job does (the job layer's records for its key, the plan and
    saturation records, then the master, delivered and graded), on a session lent a team of
    `members` when that is more than one, as a job lends it. */
TeamMaster masterOnTeam (Source& source, const TeamRow& row, std::int32_t members)
{
    TeamMaster made;
    // Declared before the session, which borrows it.
    WorkerTeam team;
    auto s = std::make_unique<Session>();
    if (members > 1)
    {
        EXPECT_EQ (team.prepare (members), members);
        s->team = &team;
    }
    if (! row.wholeRenders)
        s->wholeRendersAllowance = 0;

    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    std::uint64_t counter = 1;
    for (const SessionRequest& r : TargetCatalogue::instance().jobRecords (row.key, {}, counter))
        EXPECT_EQ (s->apply (r).code, notRejected);
    if (const auto levels = targetLoudnessAndCeiling (row.key, std::nullopt, std::nullopt))
        s->setTargetLoudnessAndCeiling (levels->lufs, levels->dbtp);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    for (const SessionRequest& r : planJobRecords (targetLevelsForPlan (row.key, std::nullopt), counter))
        EXPECT_EQ (s->apply (r).code, notRejected);
    for (const SessionRequest& r : saturationShapeRecords (row.key, row.warm, counter))
        EXPECT_EQ (s->apply (r).code, notRejected);

    const SessionResult m = s->apply (masterRequest (counter++));
    EXPECT_EQ (m.code, notRejected);
    EXPECT_EQ (countKind (masterEvents (*s, m.id), EventKind::masterFinished), 1);
    made.frames = s->deliveredFrames;
    made.channels = s->deliveredChannels;
    made.rate = s->deliveredRate;
    const std::unique_ptr<float[]> pcm = s->takeDeliveredPcm();
    if (pcm == nullptr || made.frames <= 0 || s->masterCount != 1)
    {
        ADD_FAILURE() << "no master delivered";
        return made;
    }
    made.pcm.assign (pcm.get(), pcm.get() + made.frames * made.channels);
    const MasterRecord& record = s->masters[0];
    made.outputBits = record.request.outputBits;
    made.headline = record.result.block.headline;
    made.ditherApplied = record.result.block.ditherApplied;
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, m.id)).code, notRejected);
    runToEnd (*s);
    EXPECT_EQ (s->masterCount, 1u);
    made.grade = s->masters[0].result.grade;
    return made;
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** The first sample at which two masters' PCM differs, -1 when none does. */
std::int64_t firstDifference (const TeamMaster& a, const TeamMaster& b)
{
    const std::size_t n = std::min (a.pcm.size(), b.pcm.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp (&a.pcm[i], &b.pcm[i], sizeof (float)) != 0)
            return static_cast<std::int64_t> (i);
    return a.pcm.size() == b.pcm.size() ? -1 : static_cast<std::int64_t> (n);
}

class MasterTeamBits : public ::testing::TestWithParam<TeamRow>
{
};
} // namespace

// Every loudness mode (Dense with tape saturation) and the club, streaming and CD targets, graded
// on kept renders and on batches: the master made without a team holds its peaks and is graded
// in two windows; a team of four and one of fifteen deliver the same PCM bytes, readings and
// grade.
TEST_P (MasterTeamBits, ATeamOfFourOrFifteenMastersAndGradesToTheBitsOfOneThread)
{
    const TeamRow row = GetParam();
    Source& source = drums();
    const TeamMaster alone = masterOnTeam (source, row, 1);
    ASSERT_FALSE (alone.pcm.empty());
    ASSERT_EQ (alone.channels, 2u);
    EXPECT_EQ (alone.rate, 44100u);

    const HeadlineReading& peak = alone.headline[SearchEndResults::truePeak];
    const HeadlineReading& gain = alone.headline[SearchEndResults::gainApplied];
    ASSERT_TRUE (alone.headline[SearchEndResults::loudness].valid && peak.valid && gain.valid);
    if (row.limits)
    {
        // The source peaks at -0.5 dBFS, so its true peak is at least that: raised by the gain,
        // the master's peaks stand a decibel or more under it only when the chain held them.
        EXPECT_LT (peak.value, -0.5 + gain.value - 1.0);
        EXPECT_EQ (alone.headline[SearchEndResults::loudnessRange].valid, 1);
    }
    ASSERT_EQ (alone.grade.status, GradeStatus::graded);
    ASSERT_TRUE (alone.grade.worstOdg.present);
    EXPECT_EQ (alone.grade.gradedWindows, 2u);

    // A CD master goes out dithered on the 16-bit grid.
    if (std::string (row.key) == "cd")
    {
        EXPECT_EQ (alone.outputBits, 16u);
        EXPECT_EQ (alone.ditherApplied, 1);
        const std::size_t offGrid = static_cast<std::size_t> (std::count_if (alone.pcm.begin(), alone.pcm.end(), [] (float x) {
            const double steps = static_cast<double> (x) * 32768.0;
            return steps != std::nearbyint (steps);
        }));
        EXPECT_EQ (offGrid, 0u);
    }

    for (const std::int32_t members : { 4, 15 })
    {
        SCOPED_TRACE ("a team of " + std::to_string (members));
        const TeamMaster team = masterOnTeam (source, row, members);
        EXPECT_EQ (team.frames, alone.frames);
        EXPECT_EQ (team.channels, alone.channels);
        EXPECT_EQ (team.rate, alone.rate);
        EXPECT_EQ (team.outputBits, alone.outputBits);
        EXPECT_EQ (team.ditherApplied, alone.ditherApplied);
        EXPECT_EQ (firstDifference (team, alone), -1) << "the PCM bytes";
        for (std::size_t h = 0; h < alone.headline.size(); ++h)
        {
            EXPECT_EQ (team.headline[h].valid, alone.headline[h].valid) << h;
            EXPECT_TRUE (sameBits (team.headline[h].value, alone.headline[h].value))
                << "headline " << h << ": " << team.headline[h].value << " against " << alone.headline[h].value;
        }
        samegrade::expectSameGrade (team.grade, alone.grade);
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, MasterTeamBits,
                          ::testing::Values (TeamRow { "curve4Clean", false, true, true }, TeamRow { "curve4Dense", true, false, true },
                                             TeamRow { "curve4Extreme", false, true, true }, TeamRow { "club", false, false, true },
                                             TeamRow { "spotify", false, true, false }, TeamRow { "cd", false, false, true }),
                          [] (const ::testing::TestParamInfo<TeamRow>& info) {
                              std::string name = info.param.key;
                              name += info.param.warm ? "Warm" : "";
                              name += info.param.wholeRenders ? "WholeRenders" : "Batches";
                              return name;
                          });

