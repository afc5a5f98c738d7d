#pragma once

// Whole windows graded by one ear model, for the ear model's tests.
#include "core/grading/EarModel.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gradingsignals
{
inline constexpr std::int64_t threeSeconds = 3 * 48000;

/** The grade of one window: the model prepared for the pair, fed it whole, closed and finished. */
inline vantrel::session::WindowGrade gradeOf (vantrel::session::EarModel& model, const Channels& reference, const Channels& test)
{
    const auto r = pointers (reference), t = pointers (test);
    const auto n = static_cast<std::int64_t> (reference[0].size());
    EXPECT_TRUE (model.prepare (static_cast<std::int32_t> (reference.size()), n));
    EXPECT_TRUE (model.feed (r.data(), t.data(), static_cast<std::int32_t> (reference.size()), n));
    model.close();
    model.finish();
    return model.result;
}

/** One model output variable of a window's grade. */
inline double mov (const vantrel::session::WindowGrade& g, vantrel::session::Mov m)
{
    return g.movs[static_cast<int> (m)];
}
} // namespace gradingsignals
