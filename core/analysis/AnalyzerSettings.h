#pragma once

#include <array>
#include <cstdint>

// The settings groups of the analysers that are planned before they are prepared. Each group is a
// plain record holding its built-in values; the analysis settings narrow them to a source and the
// tuning document replaces some of them.
namespace vantrel::session
{
/** The stereo-burst analyser's settings: the band it watches and how it finds bursts in it. */
struct BurstSettings
{
    double bandLowHz = 5000.0;          ///< lower edge of the watched band
    double bandHighHz = 9000.0;         ///< upper edge of the watched band
    double hopMs = 10.0;                ///< length of one analysis hop
    double baselineMs = 2000.0;         ///< length of the baseline window the hops are held against
    double enterDb = 6.0;               ///< level over the baseline at which a burst begins
    double exitDb = 3.0;                ///< level over the baseline below which it ends
    std::int32_t eventCapacity = 16384; ///< most bursts kept
};

/** The crest analyser's settings: three band edges and its hop grid. */
struct CrestSettings
{
    std::array<double, 3> bandEdgesHz { 120.0, 2000.0, 6000.0 }; ///< rising crossover edges
    double hopMs = 100.0;          ///< length of one hop
    std::int32_t blockHops = 4;    ///< hops that make one block
};

/** One low-end analyser's settings: its crossover, its note band and its spectrum. */
struct LowEndSettings
{
    double crossoverHz = 120.0;        ///< low band lies below this
    double lowNoteHz = 20.0;           ///< lowest frequency of the note band
    double highNoteHz = 300.0;         ///< highest frequency of the note band
    double noteTopHz = 0.0;            ///< notes above this are not counted as top notes; 0 means no limit
    double lowestNoteFromHz = 0.0;     ///< the first trusted note reaches this; 0 means from the first note
    double referenceHz = 440.0;        ///< pitch of MIDI note 69
    std::int32_t fftOrder = 17;        ///< the spectrum window holds 2^fftOrder samples
    std::int32_t spectrumHop = 0;      ///< hop between windows; 0 means half the window
    double dutyThresholdDb = 20.0;     ///< duty threshold of the note bands
    std::int32_t skipBlocks = 0;       ///< leading blocks left out of the statistics
    std::int32_t blockLimit = 65536;   ///< most blocks kept
};

/** The loudness-trace analyser's settings: its silence floor, tail window, infra-low split and
    the length of the source it is planned for. */
struct TraceSettings
{
    double floorDb = -96.0;            ///< frames whose peak is at or below this are silent
    double stepMs = 100.0;             ///< length of the tail window at the programme's end
    double splitHz = 30.0;             ///< energy below this crossover counts as infra-low
    double durationSeconds = 3600.0;   ///< the source's duration; the analysis always replaces it
};

/** The spectrum window of an FFT analyser. */
struct SpectrumSettings
{
    std::int32_t order = 17;        ///< the window holds 2^order samples
    std::int32_t configuredHop = 0; ///< hop between windows; 0 means half the window
};
} // namespace vantrel::session
