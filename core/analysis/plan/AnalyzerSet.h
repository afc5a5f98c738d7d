#pragma once

#include "core/analysis/AnalysisSettings.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
struct AnalysisPlan;
struct ClipRunAnalyzer;
struct CoreLoudnessMeter;
struct CrestAnalyzer;
struct EnvelopeIndex;
struct ForensicsAnalyzer;
struct HumAnalyzer;
struct LoudnessTraces;
struct LowEndAnalyzer;
struct StereoBurstAnalyzer;
struct StereoColumns;
struct TempoAnalyzer;

/** The session's owner of analyser objects: one slot per analysis kind worked by an analyser,
    empty until the kind is prepared. Every analyser it holds was prepared for one and the same
    plan and source format, and each prepared kind books a memory budget so the session knows
    what its analysis holds without walking the analysers. One thread at a time. */
struct AnalyzerSet
{
    AnalyzerSet();
    ~AnalyzerSet();
    AnalyzerSet (const AnalyzerSet&) = delete;
    AnalyzerSet& operator= (const AnalyzerSet&) = delete;

    /** Builds and prepares the analyser of `kind` for the source; true when it is ready, also
        when it was ready before (it is never prepared twice). False for a kind of 14 or more, a
        kind the plan cannot run, a plan or format other than the one the set was first prepared
        for, or a refusal of the analyser's own set-up. On success the kind's budget is its
        planned memory plus 8192 bytes. */
    bool prepare (std::uint8_t kind, const AnalysisFormat& format, const AnalysisPlan& plan,
                  std::uint8_t withSpectrum) noexcept;

    /** Frees the analyser of `kind` and clears its budget; kinds above 13 are ignored. */
    void drop (std::uint8_t kind) noexcept;

    /** The bytes the set accounts for: its own record and every kind's budget. */
    std::uint64_t footprint() const noexcept;

    CoreLoudnessMeter* loudness() const noexcept { return meter.get(); }
    ClipRunAnalyzer* clipRuns() const noexcept { return clips.get(); }
    LoudnessTraces* traces() const noexcept { return loudnessTraces.get(); }
    EnvelopeIndex* waveform() const noexcept { return envelope.get(); }
    TempoAnalyzer* tempo() const noexcept { return tempoAnalyzer.get(); }
    StereoColumns* stereoColumns() const noexcept { return stereo.get(); }
    StereoBurstAnalyzer* stereoBursts() const noexcept { return bursts.get(); }
    /** The low-end analyser of kind 3, 4 or 13; null for another kind or an empty slot. */
    LowEndAnalyzer* lowEnd (std::uint8_t kind) const noexcept;
    CrestAnalyzer* crest() const noexcept { return crestAnalyzer.get(); }
    HumAnalyzer* hum() const noexcept { return humAnalyzer.get(); }
    ForensicsAnalyzer* forensics() const noexcept { return forensicsAnalyzer.get(); }

    std::uint64_t planFingerprint = 0;
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint8_t prepared = 0;
    std::uint64_t budgets[14] {};

private:
    bool build (std::uint8_t kind, double rate, std::uint32_t channelCount, const AnalysisPlan& plan,
                std::uint8_t withSpectrum, const AnalysisFormat& format) noexcept;

    // One slot a measuring kind; kind 12 is the session's own work and has none.
    std::unique_ptr<CoreLoudnessMeter> meter;
    std::unique_ptr<ClipRunAnalyzer> clips;
    std::unique_ptr<LoudnessTraces> loudnessTraces;
    std::unique_ptr<EnvelopeIndex> envelope;
    std::unique_ptr<TempoAnalyzer> tempoAnalyzer;
    std::unique_ptr<StereoColumns> stereo;
    std::unique_ptr<StereoBurstAnalyzer> bursts;
    std::unique_ptr<LowEndAnalyzer> lowEnds[3]; ///< kinds 3, 4 and 13
    std::unique_ptr<CrestAnalyzer> crestAnalyzer;
    std::unique_ptr<HumAnalyzer> humAnalyzer;
    std::unique_ptr<ForensicsAnalyzer> forensicsAnalyzer;
};
} // namespace vantrel::session
