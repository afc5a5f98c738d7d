#pragma once

#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/ObservationStore.h"

#include <cstdint>

namespace vantrel::session
{
/** One channel's hum verdict as the readings carry it. */
struct HumVerdict
{
    std::uint8_t valid = 0;          ///< the status is decided
    HumStatus status = HumStatus::decided; ///< no such channel, not finished, else the channel's reason
    std::uint8_t mains = 0;          ///< 0 none, 1 50 Hz, 2 60 Hz
    HumPeak peak;                    ///< the chosen candidate's accepted peak
    double fundamentalHz = 0.0;
    std::uint8_t fundamentalObserved = 0;
    std::uint8_t fundamentalDerived = 0; ///< found, but not at its fundamental
    std::int32_t baseHarmonic = 0;
    std::int32_t harmonicsObserved = 0;
    std::int64_t frames = 0, finiteFrames = 0, holedFrames = 0, quietFrames = 0, silentFrames = 0;
    std::int64_t quietStretches = 0, eligibleStretches = 0, storedStretches = 0;
    std::uint8_t stretchesComplete = 1;
    std::int64_t totalSamples = 0;
    std::int64_t tailUncoveredSamples = 0; ///< samples fed beyond the last complete window
};

/** The verdict of `channel`; the counters are filled whenever the analyser holds the channel,
    the candidate's values only when the verdict is valid and a candidate was chosen. */
HumVerdict humVerdict (const HumAnalyzer& analyser, std::int32_t channel) noexcept;

/** Records the hum item of a finished analyser: "sampleRate", "windowSamples", "hopSamples" and
    "binHz", then each channel's 21 readings, then the arrays "candidates" and "harmonics", written
    here, and "stretches", whose rows `exportHumRows` fills. */
void recordHumReadings (ObservationStore& store, const HumAnalyzer& analyser) noexcept;

/** Writes the next rows, at most 128, of the item's third array: each stored stretch as its
    channel, index, start and end sample and windows, channel after channel. `cursor` counts the
    rows written and moves on; true once every row is written. */
bool exportHumRows (const HumAnalyzer& analyser, ObservationStore& store, std::uint64_t& cursor) noexcept;
} // namespace vantrel::session
