#pragma once

#include <string>

namespace vantrel::session
{
// The English words that every measurement report shares about a streaming verdict.

/** The key of a service's upward treatment: 0 "not_needed", 1 "full", 2 "partly_by_peaks",
    3 "with_limiter", 4 "never", any other value "unknown". A constant, never null. */
const char* upwardKey (int upward) noexcept;

/** The key of an unmastered-mix kind: 1 "quiet", 2 "peaks_over", 3 "clipped", any other value
    (0 is none) "none". A constant, never null. */
const char* unmasteredKey (int kind) noexcept;

/** What a streaming service does with the track, from its verdict numbers: the target and the
    played loudness in LUFS, the gain in dB and the upward treatment. The delta is part of the
    verdict but does not change the words. Empty for an upward value outside 0..5. */
std::string whatItDoes (double target, double delta, double gain, double played, int upward);
} // namespace vantrel::session
