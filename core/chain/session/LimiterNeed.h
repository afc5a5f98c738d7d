#pragma once

namespace vantrel::session
{
struct Session;

/** The levels a session's target asks for. */
struct TargetLevels
{
    double lufs = -14.0;   ///< programme loudness, LUFS
    double tp = -1.0;      ///< true-peak ceiling, dBTP
};

/** What the limiter will have to take off the source's peaks, in dB. */
struct LimiterNeed
{
    double needDb = 0.0;
    bool known = false;
};

/** The source's peak-to-loudness ratio beyond the room between the target's ceiling and its
    loudness; the request's loudness and peak overrides count in place of the target's levels
    when set. Known only when the session has channels and its source analysis is done with a
    valid, finite "integratedLufs" and "truePeakDb". */
LimiterNeed limiterNeed (const Session& session, const TargetLevels& target) noexcept;
} // namespace vantrel::session
