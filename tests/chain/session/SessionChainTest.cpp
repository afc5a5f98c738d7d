/*
 * Checks what SessionChain derives from a Session before its chain is resolved: the tuning view,
 * the excursion delta, the set of awaited analyses and the resolution key. LoadedSession supplies
 * a measured source, and the tests change one setting or item state at a time and ask again.
 * Excursions count as valid only while the threshold stored with them matches the one the current
 * settings call for.
 */
#include "core/chain/session/SessionChain.h"

#include "core/chain/StageRequests.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
// The mask bit of a kind, in the layout that chainPendingAnalyses returns.
constexpr std::uint32_t bit (AnalysisKind kind)
{
    return 1u << static_cast<unsigned> (kind);
}

// A stereo minute at 48 kHz whose loudness item read -20 LUFS and a -2 dBTP peak.
struct LoadedSession
{
    Session s;
    // The loudness item points at these readings, so a test can change a value in place and the
    // session sees it.
    std::vector<Observation> loudness { { "integratedLufs", -20.0, 1, MeasureReason::none, 0 }, { "truePeakDb", -2.0, 1, MeasureReason::none, 0 } };

    LoadedSession()
    {
        s.channels = 2;
        s.sampleRate = 48000.0;
        s.frames = 48000 * 60;
        s.sourceKey = 0x77;
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.state = ItemState::done;
        item.readings = loudness.data();
        item.readingCount = loudness.size();
        s.settings.targetIndex = *engineTuning()->targetIndexOf ("allStreaming"); // -14 LUFS, -1 dBTP
    }

    /** Marks the excursion item as made for the threshold the settings give now. */
    void excursionsMadeForToday()
    {
        // Uses the settings as they are at the call, so a later change of target or level makes
        // the stored threshold stale.
        s.excursionSourceKey = s.sourceKey;
        s.excursionThresholdKnown = true;
        s.excursionThreshold = -2.0 - excursionDeltaFor (s, s.settings).value;
    }
};
} // namespace

TEST (SessionChain, WithoutASourceNothingIsViewed)
{
    Session s;
    EXPECT_EQ (s.settings.targetIndex, engineTuning()->defaultRow);
    SessionTuning t;
    sessionTuning (s, s.settings, t);
    EXPECT_EQ (t.channels, 0u);
    EXPECT_EQ (t.sampleRate, 0u);
    EXPECT_EQ (t.frames, 0u);
    EXPECT_EQ (t.itemCount, 0u);
    EXPECT_EQ (t.excursionsValid, 0);
    EXPECT_FALSE (excursionDeltaFor (s, s.settings).present);

    // With no source every awaited analysis is reported.
    s.settings.stages.hpf.hand.on = { 1, true };
    EXPECT_NE (chainPendingAnalyses (s, s.settings) & bit (AnalysisKind::excursions), 0u);
}

TEST (SessionChain, ExcursionsAreValidOnlyForTodaysThreshold)
{
    LoadedSession loaded;
    Session& s = loaded.s;
    const OptionalNumber delta = excursionDeltaFor (s, s.settings);
    ASSERT_TRUE (delta.present);
    EXPECT_EQ (delta.value, 18.0 - 13.0);

    loaded.excursionsMadeForToday();
    SessionTuning t;
    sessionTuning (s, s.settings, t);
    EXPECT_EQ (t.itemCount, 14u);
    EXPECT_EQ (t.excursionsValid, 1);

    // An override changes the threshold the excursions should have been made for.
    SessionSettings louder = s.settings;
    // Going from -14 to -10 LUFS raises the delta by the same 4 dB, from 5 to 9. The threshold
    // needed becomes -2 - 9 = -11, which no longer matches the stored -7.
    louder.lufsOverride = { -10.0, true };
    sessionTuning (s, louder, t);
    EXPECT_EQ (t.excursionsValid, 0);
    EXPECT_EQ (excursionDeltaFor (s, louder).value, 18.0 - 9.0);
}

TEST (SessionChain, NoThresholdMatchesOnlyAnAnalysisWithoutOne)
{
    LoadedSession loaded;
    Session& s = loaded.s;
    // Without a usable peak no threshold can be formed, and that matches excursions that were made
    // without one.
    loaded.loudness[1].value = std::numeric_limits<double>::quiet_NaN();
    s.excursionSourceKey = s.sourceKey;
    s.excursionThresholdKnown = false;
    SessionTuning t;
    sessionTuning (s, s.settings, t);
    EXPECT_EQ (t.excursionsValid, 1);
    s.excursionThresholdKnown = true;
    sessionTuning (s, s.settings, t);
    EXPECT_EQ (t.excursionsValid, 0);
}

TEST (SessionChain, PendingAnalysesFollowTheDecisions)
{
    LoadedSession loaded;
    Session& s = loaded.s;
    // The limiter waits for the excursions (delta 5 dB, not analysed yet); mono bass waits for
    // the low end whether it is switched on or not, so the machine can switch it.
    EXPECT_EQ (chainPendingAnalyses (s, s.settings), bit (AnalysisKind::excursions) | bit (AnalysisKind::lowEnd120));

    loaded.excursionsMadeForToday();
    s.item (AnalysisKind::excursions).state = ItemState::done;
    EXPECT_EQ (chainPendingAnalyses (s, s.settings), bit (AnalysisKind::lowEnd120));

    // A stopped analysis is still awaited; the bit goes once the item is done.
    s.item (AnalysisKind::lowEnd120).state = ItemState::stopped;
    EXPECT_EQ (chainPendingAnalyses (s, s.settings), bit (AnalysisKind::lowEnd120));
    s.item (AnalysisKind::lowEnd120).state = ItemState::done;
    EXPECT_EQ (chainPendingAnalyses (s, s.settings), 0u);
}

TEST (SessionChain, ResolutionKeyFollowsTheSettings)
{
    LoadedSession loaded;
    Session& s = loaded.s;
    SessionTuning t;
    // The view is built once and reused, so the key changes below come from what resolutionKey
    // reads in the session itself.
    sessionTuning (s, s.settings, t);
    const std::uint64_t key = resolutionKey (s, t);
    EXPECT_EQ (resolutionKey (s, t), key);

    // A hand value of 0.0 is not the same as no hand value: its presence is part of the key.
    applyStageSetting (StageSettingRequest { StageKind::tilt }.withNumber (1, 0.0), s.settings.stages);
    EXPECT_NE (resolutionKey (s, t), key);
    s.settings.stages.tilt.hand.db.present = false;
    EXPECT_EQ (resolutionKey (s, t), key);

    // Placing the stages changes the key too, even with the settings untouched.
    s.stagesPlaced = true;
    EXPECT_NE (resolutionKey (s, t), key);
}
