#pragma once

namespace vantrel::session
{
// The user's own landing levels of a curve-4 master: a loudness in LUFS and a ceiling in dBTP,
// each NaN when not set.

/** True when either level is set (a number, not NaN). */
bool anyLevelSet (double lufs, double tpDbtp) noexcept;

/** True when -40 <= lufs <= 0 and -20 <= tp <= 0; a NaN level fails. */
bool targetLevelsInRange (double lufs, double tpDbtp) noexcept;
} // namespace vantrel::session
