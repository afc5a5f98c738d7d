#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/grading/GradeResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The thread-sanitizer build compiles tests that use this header, so its includes are written
// from the repository root.
namespace samegrade
{
/** Expects two doubles to be the same bits, NaNs and signed zeros included. */
inline void expectSameBits (double a, double b, const std::string& what)
{
    EXPECT_EQ (std::memcmp (&a, &b, sizeof a), 0) << what << ": " << a << " against " << b;
}

/** Expects two optional numbers to be both absent or both present with the same bits. */
inline void expectSameNumber (const vantrel::session::OptionalNumber& a, const vantrel::session::OptionalNumber& b,
                              const std::string& what)
{
    EXPECT_EQ (a.present, b.present) << what;
    expectSameBits (a.value, b.value, what);
}

/** Expects two grades to agree in every field, each number to the bit. */
inline void expectSameGrade (const vantrel::session::GradeResult& a, const vantrel::session::GradeResult& b)
{
    EXPECT_EQ (a.status, b.status);
    EXPECT_EQ (a.reason, b.reason);
    EXPECT_EQ (a.windowStatus, b.windowStatus);
    EXPECT_EQ (a.grade, b.grade);
    expectSameNumber (a.worstOdg, b.worstOdg, "worstOdg");
    expectSameNumber (a.distortionIndex, b.distortionIndex, "distortionIndex");
    expectSameNumber (a.worstStartSeconds, b.worstStartSeconds, "worstStartSeconds");
    EXPECT_EQ (a.gradedWindows, b.gradedWindows);
    EXPECT_EQ (a.belowFloorWindows, b.belowFloorWindows);
    EXPECT_EQ (a.ungradedWindows, b.ungradedWindows);
    expectSameNumber (a.belowFloorShare, b.belowFloorShare, "belowFloorShare");
    expectSameBits (a.windowSeconds, b.windowSeconds, "windowSeconds");
    expectSameBits (a.hopSeconds, b.hopSeconds, "hopSeconds");
    expectSameNumber (a.loudnessDifferenceLu, b.loudnessDifferenceLu, "loudnessDifferenceLu");
}
} // namespace samegrade
