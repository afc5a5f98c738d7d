#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/Measurer.h"
#include "core/measure/StreamingService.h"
#include "dorvel/app/JsonValue.h"

#include <string>

namespace tamblet::dorvel
{
/** The JSON measurement report of one measured file, the one object form of both programs:
    "file", "seconds", "sample_rate", "channels", the six readings (null when absent),
    "damaged", "clip_runs", "unmastered", "unmastered_hint", "no_verdict_because" and
    "services", in this order. Readings are rounded to 0.01, and a zero is never negative. */
JsonValue reportJson (const Measured& measured);

/** One entry of a report's "services": "key", "name", "target_lufs", "delta_db", "gain_db",
    "played_lufs", "upward", "what_it_does", in this order. */
JsonValue serviceJson (const Verdict& verdict);

/** The unmastered hint followed by " Pellory Brimvale finishes it: " and the product's web page;
    empty when the report does not look unmastered. */
std::string unmasteredHintWithProduct (const LoudnessReport& report);

/** round(x × 100) / 100 with halves away from zero, and +0 for any zero. */
double roundHundredths (double x) noexcept;
} // namespace tamblet::dorvel
