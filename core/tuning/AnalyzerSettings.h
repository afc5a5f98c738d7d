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
    double floorDb = -70.0;        ///< hops whose level is at or below this count as silent
    double bandShareFloorDb = -40.0; ///< the lowest share of the total a band is given
};

/** The forensics analyser's settings: its spectrum, the cell grid of the spectral-wall search and
    the size of its table of distinct sample values. */
struct ForensicsSettings
{
    std::int32_t fftOrder = 14;         ///< the spectrum window holds 2^fftOrder samples
    std::int32_t hop = 0;               ///< hop between windows; 0 means half the window
    double cellHz = 50.0;               ///< width of one cell of the wall search
    double searchFromHz = 1000.0;       ///< the wall search starts here
    double plateauSpanHz = 2000.0;      ///< span of the plateau in front of a wall
    double floorSpanHz = 2000.0;        ///< span of the floor behind a wall
    double transitionDb = 3.0;          ///< drop below the plateau where a wall's transition starts
    double floorMarginDb = 3.0;         ///< margin over the floor behind a wall
    double minDropDb = 24.0;            ///< least drop from plateau to floor that makes a wall
    double maxSharpTransitionHz = 1500.0; ///< widest transition a sharp wall may have
    std::int32_t exemptCells = 2;       ///< the loudest cells above a wall that the search forgives
    double nearNyquistFraction = 0.8;   ///< walls above this share of the Nyquist frequency are near it
    double emptyDb = 100.0;             ///< bins this far below the loudest cell are empty
    double minEmptyHz = 200.0;          ///< least width of an empty top band
    double robustShare = 0.05;          ///< share of values a robust statistic leaves out
    std::int32_t distinctLimit = 65536; ///< most distinct sample values counted per channel
};

/** The mains hum analyser's settings: its very long spectrum and how it judges hum peaks. */
struct HumSettings
{
    std::int32_t fftOrder = 0;          ///< the spectrum window holds 2^fftOrder samples; 0 chooses
    std::int32_t hop = 0;               ///< hop between windows; 0 means half the window
    double quietDb = -50.0;             ///< windows quieter than this outside the hum bands are used
    double toleranceHz = 0.5;           ///< how far a harmonic may stray from its place
    double searchHz = 3.0;              ///< how far from 50 and 60 Hz a fundamental is sought
    double floorOuterHz = 10.0;         ///< outer edge of the ring the noise floor is taken from
    double floorInnerHz = 1.5;          ///< inner edge of that ring
    double prominenceDb = 10.0;         ///< least rise of a peak over its floor
    double floorPowerDb = -100.0;       ///< peaks below this power are not hum
    double harmonicToleranceBins = 2.0; ///< extra bins a harmonic may stray
    std::int32_t minStretchWindows = 2; ///< fewest quiet windows that make a stretch
    std::int32_t harmonics = 8;         ///< harmonics examined, the fundamental included
    std::int32_t stretchCapacity = 256; ///< most stretches kept per channel
    std::int32_t extraCapacity = 0;     ///< further window records planned per channel
};

/** The tempo analyser's settings: the tempo range and its segment grid. */
struct TempoSettings
{
    double minBpm = 60.0;               ///< slowest tempo sought
    double maxBpm = 180.0;              ///< fastest tempo sought
    double windowSeconds = 6.0;         ///< length of one tempo segment
    double hopSeconds = 1.5;            ///< step between segments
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
