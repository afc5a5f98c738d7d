#pragma once

#include "core/measure/AnalysisObserver.h"
#include "core/measure/AudioSource.h"
#include "core/measure/LoudnessReport.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tamblet
{
/** Whether a measurement computes the wave trace: only callers that draw it pay for it, so the
    others' memory does not grow with the programme's length. */
enum class WaveTrace { leftOut, drawn };

/** The result of driving the meters over one source. */
struct MeterRun
{
    /** How the run ended. */
    enum class Kind : int { done = 0, cancelled = 1, readFailure = 2, formatRefused = 3, tooLong = 4 };

    Kind kind = Kind::done;
    LoudnessReport report;    ///< meaningful only when done
    std::string message;      ///< empty when done
    std::int64_t framesRead = 0; ///< frames read before a read failure; 0 otherwise
};

/** Measures a source front to back in 100 ms blocks. The flag is cleared at the start and read
    before every block, with the observer's stop request; the observer's progress and partial
    reports take part only when the source declares its length. The
    report holds wave columns only when the trace is drawn. */
MeterRun measureSource (std::atomic<bool>& cancelFlag, AudioSource& source, AnalysisObserver* observer,
                        WaveTrace trace = WaveTrace::leftOut);
} // namespace tamblet
