#pragma once

#include <optional>
#include <string>

namespace tamblet::brimvale
{
/** One master request as a caller hands it to the master pool. A value-initialised order grades
    the master's damage and overrides nothing. */
struct MasterOrder
{
    /** Catalogue key or alias of the target. */
    std::string targetKey;
    /** Target loudness override, LUFS (the own target's loudness). */
    std::optional<double> ownLufs;
    /** True-peak ceiling override, dBTP. */
    std::optional<double> ownDbtp;
    /** After the master is made, deliver it and grade its damage, ending with `damaged`. */
    bool gradeDamage = true;
    /** Master a source that clips; without it such a master fails with `FailReason::clippedRefused`. */
    bool clippedConsent = false;
    /** Warm (tape) saturation for the loudness modes. */
    bool warm = false;
    /** Damage limit (0..4) of a Damage-stop search; absent: the catalogue's limit of the key. */
    std::optional<double> damageLimit;
    /** Fixed curve-4 drive, dB; a present drive also rules out the Damage-stop search. */
    std::optional<double> driveDb;
    /** Curve-4 ceiling loudness handed to the session, LUFS. */
    std::optional<double> ceilingLufs;
};
} // namespace tamblet::brimvale
