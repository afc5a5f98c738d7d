// A finished curve master's limiter and ceiling notes come after its landing notes and before
// the note of peaks above the ceiling.
#include "core/messages/MessageIds.h"
#include "core/session/work/MasterFinish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vantrel::session;

namespace
{
// Returns the position of the first note with this id, or -1 when there is none, so a caller has
// to rule out -1 before it compares positions.
int indexOf (const MasterResultNotes& notes, std::uint16_t id)
{
    for (int i = 0; i < notes.count; ++i)
        if (notes.messages[static_cast<std::size_t> (i)].id == id)
            return i;
    return -1;
}
} // namespace

TEST (MasterCurveNotes, TheLimiterAndCeilingNotesFollowTheLandingAndPrecedeThePeaks)
{
    auto engine = std::make_unique<MasterEngine>();
    SearchEndResults& r = engine->results;
    r.readingsValid = 1;
    r.delivered = 1;
    r.mode = 14;
    r.headline[SearchEndResults::loudness] = { -9.3, 1 };
    // A true peak of -0.5 is 0.5 dB over the ceiling of -1.0 set next, which gives the master a
    // peaks note to order against.
    r.headline[SearchEndResults::truePeak] = { -0.5, 1 };
    r.ceiling = -1.0;
    r.fallbackOverCeiling = 1;
    r.curve.present = 1;
    r.curve.limiterTakenDb = { 0.8, 1 };
    r.curve4.planPresent = 1;
    r.curve4.ceilingLufs = { -9.0, 1 };
    r.curve4.heldLowerByLu = 0.3;
    r.curve4.heldLower[Curve4Figures::keptLowered] = 1;

    const MasterResultNotes notes = masterResultNotes (*engine, LandingReport {}, engineResultOf (*engine));
    const int limiter = indexOf (notes, messageId::masterCurve4Limiter);
    const int ceiling = indexOf (notes, messageId::masterCurve4Ceiling);
    const int peaks = indexOf (notes, messageId::masterPeaksAboveCeiling);
    // With the limiter note missing, the next checks would compare against positions counted from
    // -1, hence the assertion.
    ASSERT_GE (limiter, 0);
    EXPECT_EQ (ceiling, limiter + 1);
    EXPECT_EQ (peaks, ceiling + 1);
    // Either landing note may be absent; one that was posted must stand before the limiter note.
    for (std::uint16_t landing : { messageId::masterLandingReached, messageId::masterLandingWall })
        if (const int at = indexOf (notes, landing); at >= 0)
            EXPECT_LT (at, limiter);

    // Without a curve result neither note is posted.
    r.curve.present = 0;
    // `r` refers to the engine's own results, so this second call sees the cleared flag while the
    // curve-4 figures are still set.
    const MasterResultNotes plain = masterResultNotes (*engine, LandingReport {}, engineResultOf (*engine));
    EXPECT_EQ (indexOf (plain, messageId::masterCurve4Limiter), -1);
    EXPECT_EQ (indexOf (plain, messageId::masterCurve4Ceiling), -1);
    EXPECT_EQ (plain.count + 2, notes.count);
}
