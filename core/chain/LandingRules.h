#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/CeilingApproach.h"
#include "core/tuning/sections/TargetRecord.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The rule a curve-4 master lands by, read from "landing.rule4" of the tuning. A NaN lambda means
    that no rule applies and every other field is to be ignored. The fields the landing plan does
    not read serve the pass engine's landing search. */
struct LandingRules
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double lambda = nan;                ///< least loudness per dB of gain that keeps a search climbing
    double slopeMin = nan;              ///< the push search's slope threshold; lambda when NaN
    double limiterPushDb = nan;         ///< the limiter push the rule allows, dB
    double gainOffsetDb = 1.0;          ///< 0 once a rule is read
    double stepDb = 1.0;                ///< the search's gain step per pass
    double floorLufs = -14.0;
    double overLimit = 15.0;
    double halfStepDb = nan;            ///< half of stepDb when NaN
    std::uint8_t familyOption = 0;      ///< the caller's option, or 2 when it gave none (once a rule is read)
    std::uint8_t ruleRead = 0;          ///< 1 when a rule was read
    double pumpCapDb = nan;
    double ceilingLufs = nan;           ///< the loudest level the rule lets a master reach
    std::uint8_t flagA = 1;
    std::uint8_t ruleFlag = 0;          ///< 1 when a rule is read: the search starts from the floor gain
    std::uint8_t bypass = 0;
    double asIsAtLufs = nan;            ///< a source at least this loud lands as is
    double asIsLimiterMaxDb = 1.0;
    double asIsGainMaxDb = 1.0;
    double damageMax = nan;
    double targetLufs = nan;            ///< the aimed level, when the caller gives one
    std::uint8_t quiet = 0;             ///< the aimed level lies below every rule-4 ceiling
    double quietLimiterMaxDb = 2.0;
    config::CeilingApproach approach = config::CeilingApproach::whole;
    std::int32_t approachProbes = 0;
    double approachWithinLu = 0.05;
    double fixedGainDb = nan;
};

/** The rule's limits at one loudness, each NaN when it cannot be worked out. */
struct LandingLimits
{
    double lambda = LandingRules::nan;
    double limiterPushDb = LandingRules::nan;
    double damageMax = LandingRules::nan;
};

// Every key below is read leniently (`NodeRef::numberOrNaN`): a missing or unusable value disables
// the rule instead of stopping the program. `tuning` is the root of the tuning document.

/** The rule of a loudness mode: curve4Clean, curve4Dense and curve4Extreme read their family's
    table; every other mode, curve4Nuke included, gets the defaults (no rule). */
LandingRules readRule4 (NodeRef tuning, config::LoudnessMode mode, OptionalByte option) noexcept;

/** The lambda, limiter push and damage limit at a loudness, interpolated between the families'
    ceilings, held at the loudest family above them and clamped toward the target limits below the
    quietest. */
LandingLimits readLandingLimits (NodeRef tuning, double levelLufs) noexcept;

/** The rule of a mode for a caller that aims at an explicit level (`targetLufs`) and may cap it
    (`ceilingLufs`); NaN means not given. A target below every rule-4 ceiling is a quiet landing. */
LandingRules readLandingRules (NodeRef tuning, config::LoudnessMode mode, OptionalByte option, double targetLufs,
                               double ceilingLufs) noexcept;

/** True when a finite level lies below the quietest of the three families' ceilings; false when
    any ceiling is missing. */
bool belowRule4Ceilings (NodeRef tuning, double levelLufs) noexcept;
} // namespace vantrel::session
