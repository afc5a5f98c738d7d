#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
/** The class of a mix-check finding, as its kinds key names it. */
enum class FindingClass : std::uint8_t { error = 0, warning = 1, note = 2, reading = 3 };

/** The number of findings that have a class. */
inline constexpr std::size_t findingClassCount = 17;

/** The kinds keys in the order in which their classes are kept. This is not the order of the
    report, so a reader finds a finding's slot by its name. */
inline constexpr std::array<std::string_view, findingClassCount> findingClassKeys {
    "clipping", "dcOffset", "bitsUnused", "dualMono", "edgeSilence", "hum", "humWandered", "spectralWall", "loudestLowNote",
    "sibilance", "lowestLowBand", "infraLow", "wideBass", "polarity", "alreadyLimited", "tooQuiet", "tooShort",
};

/** The slot of a finding's class in ObservationsTuning::kinds; nothing for a name that has none. */
std::optional<std::size_t> findingClassSlot (std::string_view finding) noexcept;

/** The thresholds of the sibilance finding. */
struct SibilanceTuning
{
    std::int32_t minHops = 0;
    std::int32_t maxHops = 0;                   ///< above minHops
    double fromShareOverDomeDb = 0.0;
    double fullAtShareOverDomeDb = 0.0;         ///< above fromShareOverDomeDb
    double sideBelowMidDb = 0.0;
    double nearMonoShare = 0.0;
    double fromPerMinute = 0.0;
    double fullAtPerMinute = 0.0;               ///< above fromPerMinute
    std::int32_t periodicToleranceHops = 0;
    std::vector<std::int32_t> periodicMultiples; ///< rising, each 1 to 64; may be empty
    double periodicFrom = 0.0;
    double periodicFullAt = 0.0;                ///< above periodicFrom
    double blindAtDuty = 0.0;
    double severityFromDb = 0.0;
    double severityFullAtDb = 0.0;              ///< above severityFromDb
    double excessQuantile = 0.0;
    double shareQuantile = 0.0;
    double sideMidQuantile = 0.0;
    std::int32_t loudestMoments = 0;
};

/** Every threshold of the mix check and the class of each of its findings. A finding ramps from
    its "from" reading to its "fullAt" reading, so each full point lies beyond its start. */
struct ObservationsTuning
{
    /** The clipping finding: the share of the programme at which it is at full severity. */
    struct Clipping
    {
        double fullAtShareOfProgramme = 0.0; ///< above 0
    };

    /** The DC-offset finding: its ramp and the offsets that raise its class. */
    struct DcOffset
    {
        double from = 0.0;
        double fullAt = 0.0;      ///< above from
        double warningFrom = 0.0;
        double errorFrom = 0.0;   ///< above warningFrom
    };

    /** The unused-bits finding, in bits short of the depth. */
    struct BitsUnused
    {
        std::int32_t depthBits = 0;
        std::int32_t fromBitsShort = 0;
        std::int32_t fullAtBitsShort = 0;    ///< above fromBitsShort
        std::int32_t errorFromBitsShort = 0; ///< not below fromBitsShort
    };

    /** The edge-silence finding, in seconds of silence. */
    struct EdgeSilence
    {
        double fromSeconds = 0.0;
        double fullAtSeconds = 0.0; ///< above fromSeconds
    };

    /** The hum finding: ramps of prominence and of power, and the severity that makes it a warning. */
    struct Hum
    {
        double fromProminenceDb = 0.0;
        double fullAtProminenceDb = 0.0; ///< above fromProminenceDb
        double fromPowerDb = 0.0;
        double fullAtPowerDb = 0.0;      ///< above fromPowerDb
        double warningFromSeverity = 0.0;
    };

    /** The wandering-hum finding. */
    struct HumWandered
    {
        double confidenceCeiling = 0.0; ///< below doubtfulBelow, so the finding is always doubtful
    };

    /** The spectral-wall finding: the drop at full severity and where below Nyquist it stands. */
    struct SpectralWall
    {
        double fullAtDropDb = 0.0;               ///< above 24
        double fromFractionBelowNyquist = 0.0;
        double fullAtFractionBelowNyquist = 0.0; ///< above fromFractionBelowNyquist
    };

    /** The infra-low finding, as a share of the energy. */
    struct InfraLow
    {
        double low = 0.0;
        double high = 0.0;        ///< above low
        double warningFrom = 0.0; ///< not below low
    };

    /** The wide-bass finding, as the side share of the bass. */
    struct WideBass
    {
        double sideFractionAtLeast = 0.0; ///< above 0
        double fullAt = 0.0;              ///< above sideFractionAtLeast
    };

    /** The polarity finding: the correlation and raw side share that raise it. */
    struct Polarity
    {
        double correlationBelow = 0.0;
        double rawSideFractionAbove = 0.0;
        double fullAtLowCorrelation = 0.0; ///< below 0
    };

    /** The already-limited finding; a lower peak-to-loudness ratio is worse, so its ramp runs
        downwards. */
    struct AlreadyLimited
    {
        double plrBelowDb = 0.0;
        double fullAtPlrDb = 0.0; ///< below plrBelowDb
    };

    /** The test for a source that is already mastered. */
    struct AlreadyMastered
    {
        double aboveLufs = 0.0;
        double peakAboveDbTp = 0.0;
        double plrBelowDb = 0.0;
    };

    /** The vinyl top frequency. */
    struct VinylTop
    {
        double aboveHz = 0.0; ///< the limiter stage's tuning reads it as well
    };

    double doubtfulBelow = 0.0; ///< a finding of lower confidence is marked doubtful
    Clipping clipping;
    DcOffset dcOffset;
    BitsUnused bitsUnused;
    EdgeSilence edgeSilence;
    Hum hum;
    HumWandered humWandered;
    SpectralWall spectralWall;
    InfraLow infraLow;
    WideBass wideBass;
    Polarity polarity;
    AlreadyLimited alreadyLimited;
    AlreadyMastered alreadyMastered;
    VinylTop vinylTop;
    /** One class per finding, in the order of findingClassKeys; "note" until bound. */
    std::array<FindingClass, findingClassCount> kinds = [] {
        std::array<FindingClass, findingClassCount> classes {};
        classes.fill (FindingClass::note);
        return classes;
    }();
    SibilanceTuning sibilance;
};

/** Reads the observations table: doubtfulBelow, its sub-tables, kinds and sibilance. A value
    refused by a partner test stays stored; a value its reader refused is not stored. */
void bindObservations (Binder& section, ObservationsTuning& out);

/** Reads the seventeen keys of observations.kinds, each one of "error", "warning", "note" and
    "reading" (case counts); a key with any other text keeps the class it had. */
void bindFindingClasses (Binder& kinds, std::array<FindingClass, findingClassCount>& classes);

/** Reads observations.sibilance; periodicMultiples must rise strictly (else OutOfOrder at the
    first element that does not). */
void bindSibilance (Binder& sibilance, SibilanceTuning& out);
} // namespace vantrel::session::config
