#pragma once

#include "core/measure/AnalysisObserver.h"
#include "core/measure/AudioSource.h"
#include "core/measure/LoudnessReport.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tamblet
{
/** The result of driving the meters over one source. */
struct MeterRun
{
    enum Kind { done = 0, cancelled = 1, readFailure = 2, formatRefused = 3, tooLong = 4 };

    int kind = done;
    LoudnessReport report;    ///< meaningful only when done
    std::string message;      ///< empty when done
    std::int64_t framesRead = 0; ///< frames read before a read failure; 0 otherwise
};

/** Measures a source front to back in 100 ms blocks. The flag is cleared at the start and read
    before every block; the observer takes part only when the source declares its length. */
MeterRun measureSource (std::atomic<bool>& cancelFlag, AudioSource& source, AnalysisObserver* observer);
} // namespace tamblet
