// Built twice: into the grading tests at the release optimisation level, and with the grading and
// numeric sources recompiled at -O0. Both must give the stored hash of one fixed pair's grade,
// since grades are compared across machines and builds. The constant is the release build's.
#include "core/grading/EarModel.h"
#include "core/numeric/Fnv1a.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
constexpr std::uint64_t storedGradeHash = 0x2464173004139583ull;

TEST (EarModelBits, AFixedPairGradesToTheStoredBits)
{
    const Channels reference = musicLike (72000, 2);
    const Channels test = withNoise (reference, 25.0);
    EarModel model;
    ASSERT_TRUE (model.prepare (2, 72000));
    const auto r = pointers (reference), t = pointers (test);
    ASSERT_TRUE (model.feed (r.data(), t.data(), 2, 72000));
    model.close();
    model.finish();
    const WindowGrade& g = model.result;
    EXPECT_EQ (g.status, WindowStatus::scored);

    Fnv1a hash;
    hash.word (static_cast<std::uint32_t> (g.status));
    for (double m : g.movs)
        hash.number (m);
    hash.number (g.distortionIndex);
    hash.number (g.odg);
    hash.number (g.nmrDb[0]);
    hash.number (g.nmrDb[1]);
    hash.number (g.differenceDb[0]);
    hash.number (g.differenceDb[1]);
    EXPECT_EQ (hash.h, storedGradeHash) << std::hex << hash.h << std::dec << " odg " << g.odg;
}
} // namespace
