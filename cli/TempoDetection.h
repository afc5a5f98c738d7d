#pragma once

#include "core/analysis/TempoAnalyzer.h"
#include "core/measure/AudioSource.h"
#include "core/measure/SourceFactory.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** One tempo the whole-track search weighed, in the analyser's order. */
struct TempoCandidate
{
    double tempo = 0.0;  ///< BPM, rounded to 0.1
    double score = 0.0;
};

/** One file's tempo as the tempo command and the MCP tool show it. */
struct TempoResult
{
    double seconds = 0.0;           ///< frames fed to the analyser ÷ sample rate
    bool determined = false;        ///< false when too short, silent or without a beat to lock on
    double tempo = std::numeric_limits<double>::quiet_NaN();       ///< BPM in steps of 0.1
    double confidence = std::numeric_limits<double>::quiet_NaN();  ///< 0..1 in steps of 0.01
    std::string confidenceLabel;    ///< "high", "medium", "low" or "undetermined"
    std::vector<double> alternatives; ///< the half and the double tempo that lie within 60..180 BPM
    double beatPeriod = std::numeric_limits<double>::quiet_NaN();  ///< seconds between beats
    double firstBeat = std::numeric_limits<double>::quiet_NaN();   ///< seconds
    bool varies = false;            ///< the tempo varies over the track
    std::optional<double> rangeLow;  ///< BPM, when the span over the track could be measured
    std::optional<double> rangeHigh;
    double wholeTrackTempo = std::numeric_limits<double>::quiet_NaN(); ///< the whole track's own tempo
    std::vector<TempoCandidate> candidates; ///< at most five
    bool nonFinite = false;         ///< samples that are not numbers were met and fed as silence
    bool brokenStream = false;      ///< the stream broke off: only the audio before the break was analysed
};

/** How a detection ended. */
enum class TempoStatus : std::uint8_t
{
    done = 0,
    readFailed = 1,  ///< the source failed while being read
    refused = 2,     ///< the detector does not take the source's rate, channels or length
    cancelled = 3
};

/** What `detectTempo` gives: a status and, when done, the result (fresh otherwise). */
struct TempoDetection
{
    TempoStatus status = TempoStatus::refused;
    TempoResult result;
};

/** One file's detection: the path as passed, why it failed (empty on success) and the result. */
struct TempoReport
{
    std::string file;
    std::string failure;
    TempoResult result;
};

/** Called after each block with the share done, 0..1, growing from block to block. */
using TempoProgress = std::function<void (double)>;

/** Feeds a source to the core's tempo analyser and finishes it. The cancel flag is cleared at the
    start and read before every block and every finishing step. A source of known length streams
    through one 8192-frame buffer per channel; one of unknown length is read whole first. A
    reader that ends early is analysed with the frames it gave. */
TempoDetection detectTempo (std::atomic<bool>& cancel, AudioSource& source, const TempoProgress& progress);

/** The result of a finished analyser: its readings with `seconds` counting the frames it was fed. */
TempoResult tempoResult (const vantrel::session::TempoAnalyzer& analyser, double sampleRate);

/** Opens the path with the factory and detects its tempo; a failure is said in words. */
TempoReport detectFileTempo (SourceFactory& factory, const std::string& path, std::atomic<bool>& cancel,
                             const TempoProgress& progress);

/** The tempo with one decimal and " BPM", or "no steady beat found" when none was determined. */
std::string tempoHeadline (const TempoResult& result);
} // namespace tamblet::cli
