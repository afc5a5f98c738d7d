#pragma once

#include "core/analysis/CostSettings.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>
#include <span>

namespace vantrel::session
{
/** One loudness section of a source, in the caller's section store. */
struct Section
{
    std::uint64_t start = 0;   ///< first source frame
    std::uint64_t end = 0;     ///< source frame after the last
    double mean = 0.0;         ///< the source's mean short-term loudness over the section, LUFS
    double masterMean = 0.0;   ///< the master's mean over the compared rows, LUFS
    double deviation = 0.0;    ///< the master's mean offset against the source, less the overall gain, LU
    std::uint8_t compared = 0; ///< set when the section had active rows
};

/** Where a loudness-section comparison stands; each step works in one of them. */
enum class SectionCompareState : std::uint8_t
{
    cuttingSections = 0,
    mergingShortSections = 1,
    mergingSimilarSections = 2,
    removingMergedSection = 3, ///< then back to the merging state it came from
    comparing = 4,
    takingQuantile = 5,
    finished = 6
};

/** The loudness-section deviation of a master: the source's short-term trace is cut into
    sections of steady loudness, short and similar sections are merged, and the result is the
    nearest-rank quantile (95% built in) of the row deviations |master - source - offset| over
    the active rows, the offset being the difference of the two integrated loudnesses. Both
    traces must step by 100 ms; the first 3 s are never compared. Runs in bounded steps over a
    section store and a heap the caller owns. */
struct SectionCompare
{
    SectionCompareState state = SectionCompareState::finished;
    SectionCompareState resumeState = SectionCompareState::mergingShortSections; ///< the merging state a removal returns to
    MeasureReason reason = MeasureReason::notImplemented; ///< until finished
    double value = 0.0;            ///< the quantile of the deviations in LU, meaningful when valid
    std::uint8_t valid = 0;
    std::uint64_t heapCount = 0;
    std::uint64_t sourceRow = 0;
    std::uint64_t sectionCount = 0;
    std::uint64_t sectionCursor = 0;
    std::uint64_t removeAt = 0;
    std::uint64_t sectionsCompared = 0;
    std::uint64_t row = 0;
    std::uint64_t comparedRows = 0; ///< rows compared in the current section
    std::uint64_t popped = 0;
    double sectionSum = 0.0;
    double activityGate = 0.0;     ///< LUFS; quieter source rows are not compared
    double offsetLu = 0.0;         ///< the master's integrated loudness minus the source's
    double stepSeconds = 0.0;      ///< the source's trace step
    std::uint32_t sourceRate = 0;
    std::uint64_t stepFrames = 0;  ///< source frames per trace step
    CostSettings settings;

    /** Starts afresh. Finished at once as unsupported for missing or mismatched inputs or steps
        other than 100 ms, too short when the master is shorter than the source by more than
        masterShorterByAtMost, no signal when either loudness is below tooQuietBelowLufs. The store and
        the heap must each hold a value per source row. */
    void begin (std::span<const double> sourceTrace, std::span<const double> masterTrace, std::uint32_t sourceRateHz,
                std::uint64_t sourceStepFrames, std::uint32_t masterRateHz, std::uint64_t masterStepFrames,
                double sourceLufs, double masterLufs, const CostSettings& costSettings, std::span<Section> store,
                std::span<double> heap) noexcept;

    /** Does up to min (quantum, 1024) rows, merges, moves or pops; true once finished. The inputs
        must be those given to `begin`; a store or heap that shrank ends it as unsupported. */
    bool step (std::span<const double> sourceTrace, std::span<const double> masterTrace, std::span<Section> store,
               std::span<double> heap, std::uint32_t quantum) noexcept;

private:
    void finish (MeasureReason why) noexcept;
    void merge (std::span<Section> store, std::uint64_t first, SectionCompareState returnTo) noexcept;
    void cutRow (std::span<const double> source, std::span<const double> master, std::span<Section> store,
                 std::span<double> heap) noexcept;
    void mergeShort (std::span<Section> store) noexcept;
    void compareRow (std::span<const double> source, std::span<const double> master, std::span<Section> store) noexcept;
};
} // namespace vantrel::session
