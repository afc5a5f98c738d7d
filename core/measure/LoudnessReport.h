#pragma once

#include "core/measure/WaveTraceMeter.h"

#include <optional>
#include <vector>

namespace tamblet
{
using vantrel::session::WaveColumn;

/** Everything one measurement says about a programme. Absent readings are empty optionals. */
struct LoudnessReport
{
    double sampleRate = 0.0;
    int channels = 0;
    double seconds = 0.0;                     ///< frames read ÷ rate; declared length in a partial report
    std::optional<double> integratedLufs;     ///< gated; absent at −70 LUFS or below
    std::optional<double> truePeakDbtp;       ///< larger of true and sample peak
    std::optional<double> lraLu;              ///< with integrated loudness and two 3 s blocks
    std::optional<double> shortTermMaxLufs;   ///< from the 30th 100 ms block on
    std::optional<double> momentaryMaxLufs;   ///< from the 4th 100 ms block on
    std::optional<double> plrDb;              ///< true peak − integrated
    std::vector<float> shortTerm;             ///< one value per full 100 ms block
    std::vector<float> momentary;             ///< one value per full 100 ms block
    std::optional<std::vector<WaveColumn>> waveColumns; ///< absent when the caller did not ask for the wave trace
    double waveColumnSeconds = 0.0;
    bool damaged = false;                     ///< either of the two below
    bool nonFinite = false;                   ///< a 10 ms sub-block held a non-finite value, read as silence
    bool brokenStream = false;                ///< the source met audio it could not deliver whole: only the audio before it was read
    int clipRuns = 0;
};
} // namespace tamblet
