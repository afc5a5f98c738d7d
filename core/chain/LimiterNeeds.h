#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/OptionalNumber.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** Why the peak clipper does not cut a source's needles; `cuts` when it cuts. The names are the
    catalogue's "needlesWhy" terms. */
enum class NeedlesWhy : std::uint8_t
{
    cuts = 0,
    shell = 1,        ///< the limiter stage is not offered
    target = 2,       ///< the target forbids the clipper
    quiet = 3,        ///< the input is quiet
    noReadings = 4,   ///< no finite delta or PLR
    littleNeed = 5,   ///< the delta is small enough for the limiter alone
    pending = 6,      ///< the excursion analysis is not usable yet
    unmeasured = 7,   ///< the excursion analysis ended without its readings
    noExcursions = 8, ///< the source has no excursion runs
    clipped = 9,      ///< the clip rate keeps the clipper busy
    lowPlr = 10,
    bass = 11,
    longNeedles = 12
};

/** The peak clipper's verdict on a source: whether it cuts the needles the limiter would
    otherwise have to take, by how much, and if not, why not. Fields a path does not reach stay
    zero. */
struct PeakClipperNeed
{
    std::uint8_t decision = 0;  ///< 0 no cut, 1 a short cut, 2 a cut between
    NeedlesWhy reason = NeedlesWhy::cuts;
    MeasureReason detail = MeasureReason::none; ///< for `unmeasured`: the item's reason, or `unsupported` for missing readings
    OptionalNumber truePeakDelta;
    OptionalNumber cutDb;
    OptionalNumber p90Ms;
    OptionalNumber bassDoseShare;
    OptionalNumber plrDb;
    OptionalNumber clipsPerMinute;
    std::uint64_t clipRunCount = 0;
};

/** The needles knob with hand values laid over it. */
struct NeedlesSetting
{
    std::uint8_t mode = 0;      ///< 0 machine, 1 a fixed cut, 2 none
    double needlesDb = 0.0;
    bool byHand = false;        ///< a hand mode or cut was used
};

/** How far the source's peak-to-loudness ratio exceeds the room between the ceiling and the
    loudness: (true peak - integrated) - (ceiling - loudness), the overrides counting in place of
    the row's "tp" and "lufs". Absent unless the loudness item is done with both readings valid
    and finite. */
OptionalNumber excursionThresholdDelta (const EngineTuning& tuning, TargetRowIndex row, const OptionalNumber& lufsOverride,
                                        const OptionalNumber& tpOverride, const AnalysisItem* loudness) noexcept;

/** The peak clipper's verdict; the first rule that applies decides. */
PeakClipperNeed limiterNeedTuning (const SessionTuning& tuning) noexcept;

/** The needles mode and cut: the machine values, or with useHand a hand cut replacing the
    machine's and the hand mode, else manual when only the cut was set by hand. */
NeedlesSetting effectiveNeedles (const LimiterLayers& limiter, bool useHand) noexcept;
} // namespace vantrel::session
