#pragma once

#include "core/measure/Measurer.h"

#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** One point of a loudness curve. */
struct CurvePoint
{
    double seconds = 0.0;               ///< the end of the 100 ms block the point stands for
    std::optional<double> shortTerm;    ///< LUFS; absent before the 3 s window is full, or silent
    std::optional<double> momentary;    ///< LUFS; absent before the 400 ms window is full, or silent
};

/** A file's short-term and momentary loudness, one point a step. */
struct LoudnessCurve
{
    std::string file;                   ///< the measured path, as named
    double stepSeconds = 0.0;
    std::vector<CurvePoint> points;     ///< in time order
};

/** The curve of a measured file with a point every `stepTenths` 100 ms blocks, each at the end
    of its step: floor(blocks / stepTenths) points. A step below one block gives no points. */
LoudnessCurve buildCurve (const Measured& measured, int stepTenths);
} // namespace tamblet::cli
