#pragma once

#include "core/measure/AnalysisObserver.h"
#include "core/measure/AudioSource.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/LoudnessReport.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamblet
{
/** One successful measurement. */
struct Measured
{
    std::string path;               ///< as given to measure
    LoudnessReport report;
    std::vector<Verdict> verdicts;  ///< one per service; empty without integrated loudness
};

/** Why a measurement failed. */
enum class MeasureFailure : int { none = 0, noSuchFile = 1, notAudio = 2, outsideLimits = 3, tooLong = 4, readError = 5, cancelled = 6 };

/** The result of measuring one file. */
struct MeasureOutcome
{
    std::optional<Measured> measured;     ///< present only on success
    std::string error;                    ///< empty on success
    MeasureFailure failure = MeasureFailure::none;
    SourceFormat format { 0.0, 0, -1 };   ///< of the opened source; {0, 0, −1} when it did not open
    std::int64_t framesRead = 0;          ///< frames read before a read error; 0 otherwise
};

/** Turns one audio file into a MeasureOutcome with every service's verdict. The factory and the
    service rows are the caller's and outlive the Measurer. */
class Measurer
{
public:
    Measurer (SourceFactory& factory, const std::vector<StreamingService>& services);

    /** Stops a running measurement within one block; callable from any thread. A cancel made
        before a measurement starts has no effect. */
    void cancel() noexcept;

    /** Opens and measures a file on the calling thread; the report holds the wave trace only
        when it is asked for. */
    MeasureOutcome measure (const std::string& path, AnalysisObserver* observer, WaveTrace trace = WaveTrace::leftOut);

private:
    SourceFactory* factory;
    const std::vector<StreamingService>* services;
    std::atomic<bool> cancelled { false };
};
} // namespace tamblet
