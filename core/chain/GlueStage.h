#pragma once

#include "core/chain/CompressorBlock.h"
#include "core/chain/GlueParams.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"

namespace vantrel::session
{
/** The saturation's level lift on the source's peak. */
struct SaturationLift
{
    bool active = false;
    double driveDb = 0.0;
    OptionalNumber liftDb;  ///< the level the drive adds at the source's true peak
    OptionalNumber peakDb;  ///< the source's true peak at the reference loudness
};

/** The compressor and saturation blocks of a master plan with the chain's glue routing. */
struct GlueSaturationBlocks
{
    CompressorBlock compressor;
    SaturationBlock saturation;
    GlueRouting routing;
    std::uint8_t saturationLiftMissing = 0;  ///< 1 when the saturation has no lift
};

/** The glue's machine values, with useHand each present hand value laid over them and the
    effective switch. */
GlueValues effectiveGlueSetting (const GlueLayers& glue, bool useHand) noexcept;

/** True when the glue was ticked by hand with no depth of its own: no hand "upToDb" and a
    machine "upToDb" not above 0. */
bool glueTickedWithoutDepth (const GlueLayers& glue) noexcept;

/** The glue's wanted reduction: "glue.whenTicked" when ticked without depth, else the effective
    "upToDb". */
double glueDepth (const EngineTuning& tuning, const GlueLayers& glue) noexcept;

/** The saturation's counterpart of glueTickedWithoutDepth, on "drive". */
bool saturationTickedWithoutDrive (const SaturationLayers& saturation) noexcept;

/** The saturation's drive: "saturation.whenTicked" when ticked without drive, else the
    effective "drive". */
double saturationDrive (const EngineTuning& tuning, const SaturationLayers& saturation) noexcept;

/** The glue's parameters for its depth alone, with the ticked defaults when ticked without
    depth; status stays 0. */
GlueParams machineGlueParams (const SessionTuning& tuning, const StageLayers& stages) noexcept;

/** The glue's parameters with the hand values applied: active (status 1, or 2 without a
    short-term reading) when offered, switched on or set by share, with a depth and a share not
    zero. */
GlueParams resolveGlueParams (const SessionTuning& tuning, const StageLayers& stages) noexcept;

/** The saturation's drive and, when it runs on a source with a true peak, its lift. */
SaturationLift saturationLift (const SessionTuning& tuning, const StageLayers& stages) noexcept;

/** Writes the compressor and saturation blocks from the resolved glue and the effective
    saturation. */
void fillCompressorBlock (const SessionTuning& tuning, const StageLayers& stages, GlueSaturationBlocks& out) noexcept;
} // namespace vantrel::session
