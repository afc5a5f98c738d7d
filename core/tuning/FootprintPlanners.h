#pragma once

#include "core/tuning/AnalyzerSettings.h"
#include "core/tuning/LimiterFootprint.h"

#include <cstdint>

// Footprint planners: for a sample rate, a channel count, a block length and an object's settings
// they either refuse or give the element count of every buffer the object will hold, so that the
// object can allocate everything before processing starts. They are pure functions: they allocate
// nothing and keep nothing, and the tuning binder asks the same questions the objects ask when
// they are prepared, so a value that binds also prepares. All counts are elements, never bytes.
namespace vantrel::session
{
/** The buffers of the stereo-burst analyser. */
struct AnalysisFootprint
{
    bool ok = false;
    std::uint32_t hopFrames = 0;      ///< frames per analysis hop
    std::uint32_t baselineHops = 0;   ///< hops in the baseline window
    std::uint64_t baselineValues = 0; ///< the baseline window
    std::uint64_t sortedValues = 0;   ///< its sorted copy
    std::uint64_t baselineFlags = 0;  ///< one flag per baseline hop
    std::uint64_t eventCapacity = 0;  ///< bursts kept
    std::uint64_t channels = 0;
};

/** The buffers of the crest analyser's band-energy meter. */
struct BandMeterFootprint
{
    bool ok = false;
    std::uint32_t hopFrames = 0;      ///< frames per hop
    std::uint64_t hops = 0;           ///< hops of the whole source, one more than whole hops fit
    std::uint64_t bandValues = 0;     ///< ten values per hop
    std::uint64_t hopFlags = 0;       ///< one per hop
    std::uint64_t channelScratch = 0; ///< 4096 per channel
    std::uint64_t channels = 0;
};

/** The delay a look-ahead stage holds. */
struct LookaheadFootprint
{
    std::uint64_t channels = 0;
    std::uint32_t lookaheadFrames = 0;
};

/** The buffers of a low-note analyser, whose spectrum has N = 2^order samples per channel. */
struct NoteFootprint
{
    bool ok = false;
    bool ready = false;                  ///< true in every plan that was made
    std::uint64_t spectrumSamples = 0;   ///< 2N: mid and side windows
    std::uint64_t spectrumHoles = 0;     ///< 2N: a hole flag per window sample
    std::uint64_t windowValues = 0;      ///< N
    std::uint64_t workValues = 0;        ///< N complex values of the transform
    std::uint64_t spectrumPowers = 0;    ///< N + 2: the one-sided spectra of mid and side
    std::uint64_t blockRows = 0;         ///< blocks kept, from the settings
    std::uint64_t bands = 0;             ///< one record per note
    std::uint64_t bandWeights = 0;       ///< spectrum bins over all notes
    std::uint64_t bandWeightCounts = 0;  ///< the bin count of each note
    std::uint64_t bandSums = 0;          ///< three running sums per note
    std::uint64_t latestPowers = 0;      ///< mid and side power of the latest window, per note
    std::uint64_t dutyCounts = 0;        ///< per note
    std::uint64_t dutyLevelSums = 0;     ///< per note
    std::uint64_t medianScratch = 0;     ///< per note
    std::uint64_t tenMsFrames = 0;       ///< frames per 10 ms
    std::uint32_t noteCount = 0;
};

/** The buffers of an FFT analyser's spectrum window, N = 2^order. */
struct SpectrumFootprint
{
    bool ok = false;
    std::uint64_t samples = 0;        ///< channels x N
    std::uint64_t holes = 0;          ///< channels x N hole flags
    std::uint64_t windowValues = 0;   ///< N
    std::uint64_t workValues = 0;     ///< N complex values of the transform
    std::uint64_t spectrumValues = 0; ///< (N / 2 + 1) x channels
};

/** The buffers of an oversampled stage with factor F and C channels. */
struct StageFootprint
{
    std::uint64_t oversampledSamples = 0; ///< F x C x block
    std::uint64_t baseSamples = 0;        ///< C x block
    std::uint64_t oversampledPointers = 0; ///< C
    std::uint64_t basePointers = 0;       ///< C
    std::uint64_t filterStates = 0;       ///< 2C
    std::uint64_t delayLines = 0;         ///< C
    std::uint32_t latencyFrames = 0;      ///< base-rate frames through the oversampler
    LimiterFootprint oversampler;         ///< all 0 when F is 1
};

/** The buffers of a polyphase FIR stage. */
struct FirFootprint
{
    LimiterFootprint oversampler;
    std::uint64_t oversampledSamples = 0; ///< block x channels x factor
    std::uint64_t history = 0;            ///< the dry delay line: max(2, taps + 1) per channel
    std::uint64_t blockBuffer = 0;        ///< max(1, block) per channel
    std::uint32_t latencyFrames = 0;
};

/** The buffers of the whole mastering chain. A stage that is off keeps the values given here. */
struct Footprint
{
    /** A delay that holds a stage's dry signal while the stage works. */
    struct DelayPair
    {
        std::uint64_t history = 2; ///< max(latency + 2, 2) per channel
        std::uint64_t block = 1;   ///< block per channel
    };

    std::uint64_t blockSamples = 0;       ///< block x channels
    std::uint64_t keyHighPassSamples = 0; ///< block x channels when the key high-pass is on
    std::uint64_t equaliserBands = 0;     ///< 24 when the bands stage is on
    std::uint8_t bandsOn = 0;
    std::uint8_t glueOn = 0;
    std::uint8_t oversampledOn = 0;
    std::uint8_t limiterOn = 0;
    std::uint64_t equaliserSamples = 0;   ///< block x channels when the bands stage is on
    LookaheadFootprint glue;
    StageFootprint oversampled;
    LimiterSizes limiter { .footprint = {}, .peakWindow = 1, .slowWindow = 1, .releaseWindow = 1 };
    DelayPair glueDelay;
    DelayPair oversampledDelay;
    DelayPair limiterDelay;
    std::uint32_t glueLookaheadFrames = 0;
    std::uint32_t oversampledLatency = 0;
    std::uint32_t limiterLatency = 0;
    std::uint8_t firOn = 0;
    FirFootprint fir { .oversampler = {}, .history = 2, .blockBuffer = 1 };
    std::uint32_t firLatency = 0;
    std::uint32_t totalLatency = 0;       ///< frames from input to output through every stage on
    std::uint32_t oversamplingFactor = 1; ///< the limiter's, at least 2, when it is on
};

/** What the mastering chain is asked to serve. Switches are on when not 0. */
struct ChainPlanRequest
{
    std::int32_t block = 0;            ///< frames per processing block
    std::uint8_t bands = 0;            ///< equaliser bands
    std::uint8_t monoBass = 0;
    std::uint8_t stereoStage = 0;      ///< a second stage that needs two channels
    std::uint8_t glue = 0;             ///< glue compressor
    std::uint8_t oversampled = 0;      ///< oversampled (saturation) stage
    std::uint8_t limiter = 0;
    double glueLookaheadMs = 0.0;
    double limiterLookaheadMs = 0.0;
    std::int32_t oversampleFactor = 0;
    std::int32_t tapsPerPhase = 0;
    double keyHighPassHz = 0.0;        ///< the glue compressor's key high-pass; 0 is off
    std::uint8_t fir = 0;              ///< the further polyphase FIR stage
};

/** Plans the stereo-burst analyser; ok is false, and every count 0, when the settings cannot be
    served at this rate and channel count. */
AnalysisFootprint planAnalysisFootprint (double sampleRate, int channels, const BurstSettings& settings) noexcept;

/** Plans the crest analyser's band-energy meter for a source of `frames` frames; ok is false, and
    every count 0, when it cannot be served. */
BandMeterFootprint planBandMeterFootprint (double sampleRate, int channels, std::int64_t frames, const CrestSettings& settings) noexcept;

/** Plans a look-ahead of 0..250 ms: ceil(rate x ms / 1000) frames. False, leaving `footprint`
    untouched, when it cannot be served. */
bool planLookaheadFootprint (double sampleRate, int block, int channels, double lookaheadMs, LookaheadFootprint& footprint) noexcept;

/** Plans a low-note analyser: its note band must hold at least two whole notes. ok is false, and
    every count 0, when it cannot be served. */
NoteFootprint planNoteFootprint (double sampleRate, int channels, const LowEndSettings& settings) noexcept;

/** Plans the mastering chain with the stages the request switches on. False, leaving `footprint`
    untouched, when any stage cannot be served. */
bool planChainFootprint (double sampleRate, int channels, const ChainPlanRequest& request, Footprint& footprint) noexcept;

/** Plans an oversampled stage; a factor below 2 means no oversampling and no latency. False,
    leaving `footprint` untouched, when it cannot be served. */
bool planOversamplerFootprint (double sampleRate, int block, int channels, int factor, int tapsPerPhase, StageFootprint& footprint, bool useCascade) noexcept;

/** Plans an FFT analyser's spectrum window; ok is false, and every count 0, when it cannot be
    served. */
SpectrumFootprint planSpectrumFootprint (double sampleRate, int channels, const SpectrumSettings& settings) noexcept;

/** Plans a polyphase FIR stage of 1..16 channels. False, leaving `footprint` untouched, when it
    cannot be served. */
bool planFirFootprint (double sampleRate, int block, int channels, int factor, int tapsPerPhase, FirFootprint& footprint) noexcept;

/** The MIDI notes whose whole frequency lies in lowNoteHz..highNoteHz, with referenceHz the pitch
    of note 69. True when there is at least one. The notes are written whenever both band edges
    convert, also when the band holds no note; a zero, negative or non-finite frequency writes
    nothing and gives false. */
bool noteRangeFromHz (double lowNoteHz, double highNoteHz, double referenceHz, std::int32_t& lowestNote, std::int32_t& highestNote) noexcept;

/** Base-rate frames of delay through an oversampler: the cascade's planned delay, or taps - 1 for
    the polyphase resampler; 0 for what cannot be planned. */
int oversamplerLatency (bool useCascade, double sampleRate, int factor, int tapsPerPhase) noexcept;
} // namespace vantrel::session
