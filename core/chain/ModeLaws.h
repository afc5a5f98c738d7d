#pragma once

#include "core/chain/ModeProfile.h"
#include "core/tuning/FrozenDoc.h"

#include <cstdint>

// The small pure laws that the master plan, the session and the pass engine share: the limiter
// budgets of the landing, the expected pass counts, the glue and limiter laws of the curve modes
// and the frame and block counts. Modes are `LoudnessMode` codes, `tuning` the root of the tuning
// document; every key is read leniently, so a missing value gives NaN or 0, never a stop. Every
// dB conversion goes through the portable 10^x and log10, so the results are the same bits on
// every machine.
namespace vantrel::session
{
/** The max mode (1..4) a mode stands on: curve and curve-3 modes their own, every curve-4 mode
    maxExtreme (3); any other code is returned unchanged. */
std::uint8_t baseMaxMode (std::uint8_t mode) noexcept;

/** The passes a master of this mode is expected to take: a curve mode's profile passes (at least
    1), "progress.master.expectedPassesMax*" for the max modes, "progress.master.expectedPasses"
    for any other; 0 when the key is missing or not an integer. */
std::uint32_t expectedPasses (NodeRef tuning, std::uint8_t mode) noexcept;

/** The limiter budget of a target loudness from "landing.limiterBudget": quietDb below the first
    middleLufs bound, middleDb up to the second (both bounds belong to the middle), loudDb above.
    NaN for a NaN target or when the bounds are missing or not finite. */
double limiterBudgetDb (NodeRef tuning, double targetLufs) noexcept;

/** The budget of the max mode a mode stands on, "landing.max.<mode>.budgetDb"; NaN when it stands
    on none or the value is missing. */
double maxModeBudgetDb (NodeRef tuning, std::uint8_t mode) noexcept;

/** Whether the max mode a mode stands on lands cleaner: 0 when it stands on none; otherwise
    "landing.max.<mode>.cleaner", 1 unless that is the boolean false. */
std::uint8_t maxModeCleaner (NodeRef tuning, std::uint8_t mode) noexcept;

/** The glue of a curve-3 master: needDb × glueShare × the PLR share (fading from gluePlrFromDb
    over gluePlrSpanDb, at least glueFloor, at most 1), within 0..glueMaxDb. */
double gainLawValue (const ModeProfile& profile, double needDb, double plrDb) noexcept;

/** The limiter need of a curve-3 master: how far the source's PLR exceeds the PLR that the target
    and ceiling leave, by the need law (needA, needB); at least 0, 0 when not finite. */
double lawOffsetValue (const ModeProfile& profile, double plrDb, double ceilingDbTp, double targetLufs) noexcept;

/** The reduction the wet path of a stage mixed in at `mix` must make for the mixed signal to lose
    depthDb, at most capDb (capDb also when the dry part alone is louder than the aim); 0 when
    there is nothing to reduce. */
double wetReductionOrZero (double depthDb, double mix, double capDb) noexcept;

/** The wet reduction that makes the mixed signal lose wantedDb at `mix`, at most capDb: capDb
    when the mix is not above 0 or the dry part alone is louder than the aim. Unlike
    `wetReductionOrZero`, a wanted reduction of 0 or less is worked out, not taken as nothing. */
double wetReductionFor (double wantedDb, double mix, double capDb) noexcept;

/** The reduction of a signal whose wet path, reduced by wetDb, is mixed in at `mix`:
    -20 log10(mix 10^(-wetDb/20) + 1 - mix), 0 when that argument is not above 0. */
double mixedReductionDb (double wetDb, double mix) noexcept;

/** The mix at which a wet path reduced by wetDb reduces the mixed signal by wantedDb: 0 when
    nothing is wanted, 1 when the wet path cannot give more than is wanted, else within 0..1. */
double mixShareFor (double wetDb, double wantedDb) noexcept;

/** The soft knee of a curve master's limiter: limiterA × ln(1 + x / limiterB), never above x;
    0 for x not above 0. */
double logKneeCurve (const ModeProfile& profile, double x) noexcept;

/** Blocks of `block` frames that hold `frames` frames plus ceil(x) when x is finite and above 0;
    0 when either count is not above 0. */
std::uint64_t blockCount (double x, std::int64_t frames, std::int64_t block) noexcept;

/** Frames of `ms` milliseconds at `rate`, rounded half up, at least 1 (1 also when not finite). */
std::int64_t msToFrames (double rate, double ms) noexcept;

/** a / b rounded up; 0 when either is not above 0. */
std::uint64_t ceilDiv (std::int64_t a, std::int64_t b) noexcept;

/** The frames of 10 ms at rate x, rounded half up, at least 1. */
std::int64_t roundHundredths (double x) noexcept;

/** The bytes of the cut-column trace of a curve-3 master with n columns: 16 per 64 columns, 20 per
    column and a fixed 256 KiB; the largest value when that does not fit. */
std::uint64_t cutColumnBytes (std::uint64_t n) noexcept;
} // namespace vantrel::session
