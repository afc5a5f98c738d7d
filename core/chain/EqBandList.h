#pragma once

#include "core/chain/BandSettings.h"
#include "core/chain/EqCurve.h"
#include "core/chain/EqWarning.h"
#include "core/chain/SessionSettings.h"
#include "core/tuning/sections/EngineTuning.h"

#include <span>

namespace vantrel::session
{
/** Fills the equaliser bands the chain settings drive, each from the stages' effective values:
    band 0 the high-pass, band 1 the tilt, band 2 the low shelf, and the five named bands (body,
    mud, forward, brightness, air) at the positions the tuning's "bands" table gives, shaped by
    the bands document. A band whose gain is 0 or whose stage is off stays off. The other
    positions keep what they hold. A tuning key missing or of the wrong kind stops the program. */
void readEqBands (const EngineTuning& tuning, const StageLayers& stages, std::span<BandSettings, bandCount> bands) noexcept;

/** The dynamic equaliser's band records of a chain: readEqBands over the given records. Returns
    true when any band record is on afterwards, which puts the equaliser in the chain. */
bool designEqBands (const StageLayers& stages, const EngineTuning& tuning, std::span<BandSettings, bandCount> bands) noexcept;

/** The curve of the default band list filled by readEqBands, over all 24 bands; false as
    eqCurve gives it. */
bool eqCurveFull (const StageLayers& stages, const EngineTuning& tuning, double sampleRate, std::span<CurvePoint> points) noexcept;

/** The same curve with the high-pass left out. */
bool eqCurveWithoutHighPass (const StageLayers& stages, const EngineTuning& tuning, double sampleRate,
                             std::span<CurvePoint> points) noexcept;

/** The warning of a band list against the tuning's "eq.curve.warnDb". */
EqWarning eqCurveWarning (std::span<const BandSettings, bandCount> bands, const EngineTuning& tuning, double sampleRate) noexcept;

/** The warning of the band list the chain settings make. */
EqWarning eqWarningFor (const StageLayers& stages, const EngineTuning& tuning, double sampleRate) noexcept;
} // namespace vantrel::session
