#pragma once

#include "core/grading/GradeResult.h"

namespace tamblet::brimvale
{
/** A graded master's damage on the searches' 0..4 scale (0 imperceptible, 4 very annoying): minus
    its worst objective difference grade, limited to 0..4. NaN when the result is not graded or
    holds no finite grade, so an ungraded take never passes for an undamaged one. */
double damageFromOdg (const vantrel::session::GradeResult& result) noexcept;
} // namespace tamblet::brimvale
