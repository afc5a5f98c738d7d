#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/OptionalNumber.h"
#include "core/chain/TuningLaws.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** The source's levels moved to the reference loudness. */
struct InputLevels
{
    OptionalNumber gainDb;          ///< "input.referenceLufs" minus the source's integrated loudness
    OptionalNumber shortTermP95Db;  ///< the source's short-term 95th percentile plus gainDb
    OptionalNumber truePeakDb;      ///< the source's true peak plus gainDb
};

/** The tempo the glue's release follows. */
struct TempoChoice
{
    bool found = false;      ///< a tempo is chosen, detected or the unsure default
    bool detected = false;   ///< the analysis gave it with full confidence
    double bpm = 0.0;
    MeasureReason reason = MeasureReason::none; ///< the tempo item's reason, `noSignal` when it finished without a headline tempo
};

/** Whether the glue runs, and what its parameters are placed from. */
enum class GlueStatus : std::uint8_t
{
    notActive = 0,             ///< the glue does not run
    active = 1,                ///< it runs, placed on the source's short-term loudness
    activeWithoutShortTerm = 2 ///< it would run, but the source has no short-term reading: only depth and mix hold
};

/** The glue compressor's parameters. */
struct GlueParams
{
    GlueStatus status = GlueStatus::notActive;
    double depthDb = 0.0;         ///< the wanted reduction at the detector level, dB
    double mix = 0.0;             ///< the effective mix
    OptionalNumber ratio;
    OptionalNumber thresholdDb;   ///< absolute threshold
    OptionalNumber kneeDb;
    OptionalNumber attackMs;
    OptionalNumber bpm;           ///< the tempo the release follows
    OptionalNumber releaseMs;     ///< one beat divided by the divisor
    OptionalNumber releaseUsedMs; ///< releaseMs within the release limits
    bool releaseClamped = false;  ///< the limits changed the release
    bool tempoDetected = false;   ///< the tempo came from the analysis with full confidence
    OptionalNumber detectorDb;    ///< the level the threshold is placed from
    OptionalNumber headlineBpm;   ///< the analysis's tempo when it was not trusted
};

/** The levels from the loudness item (0) and the traces item (2): nothing unless the loudness
    item is done with a finite integrated loudness. */
InputLevels inputLevels (const EngineTuning& tuning, std::span<const AnalysisItem> items) noexcept;

/** The tempo item's first finite headline tempo above 0 when the item is done; else absent. */
OptionalNumber headlineBpm (const AnalysisItem* tempo) noexcept;

/** The tempo for the release: the detected one, the unsure default while the analysis did not
    trust its tempo, or none while the item is pending or stopped. */
TempoChoice compressorTempo (const EngineTuning& tuning, const AnalysisItem& tempo) noexcept;

/** The glue's parameters for a wanted reduction: the searched shape, the threshold placed from
    the short-term level, and the release from the tempo item (null for none). Without a tempo,
    noTempoFallback leaves the release fields absent; otherwise the unsure tempo serves. */
GlueParams glueParamsForReduction (const EngineTuning& tuning, double reductionDb, bool noTempoFallback,
                                   const InputLevels& levels, const AnalysisItem* tempo) noexcept;

/** Lays the "glue.ticked" defaults over the ratio, knee, attack and release; the threshold and
    detector stay. */
void applyGlueTicked (const EngineTuning& tuning, GlueParams& params) noexcept;

/** The level a saturation drive adds to a signal peaking at peakDb, dB. */
double saturationLiftDb (double driveDb, double peakDb) noexcept;
} // namespace vantrel::session
