#pragma once

#include "core/messages/MeasureReason.h"
#include "core/tuning/sections/ObservationsTuning.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** The seventeen findings of a mix check. The value is the finding's index in `Findings`, and the
    name (`findingKindNames`) is its key under "observations.kinds" in the tuning. */
enum class FindingKind : std::uint8_t
{
    clipping = 0,
    dcOffset = 1,
    bitsUnused = 2,
    dualMono = 3,
    edgeSilence = 4,
    tooQuiet = 5,
    tooShort = 6,
    alreadyLimited = 7,
    spectralWall = 8,
    loudestLowNote = 9,
    lowestLowBand = 10,
    infraLow = 11,
    wideBass = 12,
    polarity = 13,
    sibilance = 14,
    hum = 15,
    humWandered = 16
};

/** Findings of a source, one per `FindingKind`. */
inline constexpr std::size_t findingKindCount = 17;

/** The tuning key of each finding kind, in kind order. */
inline constexpr std::array<std::string_view, findingKindCount> findingKindNames {
    "clipping", "dcOffset", "bitsUnused", "dualMono", "edgeSilence", "tooQuiet", "tooShort", "alreadyLimited",
    "spectralWall", "loudestLowNote", "lowestLowBand", "infraLow", "wideBass", "polarity", "sibilance", "hum",
    "humWandered",
};

/** How far the grading of a finding got. */
enum class FindingState : std::uint8_t
{
    notGraded = 0, ///< the finding's reason says why
    absent = 1,    ///< checked, and not there
    found = 2
};

/** The chain stage that takes care of a finding. The values follow the term group "handledBy". */
enum class HandledBy : std::uint8_t
{
    nothing = 0,
    hpf = 1,      ///< the high-pass stage
    monoBass = 2, ///< the mono-bass stage
    person = 3    ///< the mix itself must be fixed
};

/** One graded finding. A fresh finding is not graded, pending, of class note, with
    every number and flag 0. What the numbers mean depends on the kind: see the graders. */
struct Finding
{
    FindingState state = FindingState::notGraded;
    MeasureReason reason = MeasureReason::pending;                ///< none unless not graded
    config::FindingClass findingClass = config::FindingClass::note;
    double confidence = 0.0;                                      ///< 0..1, how sure the grading is
    double severity = 0.0;                                        ///< 0..1, how bad a found finding is
    bool doubtful = false;                                        ///< confidence below "observations.doubtfulBelow"
    HandledBy handledBy = HandledBy::nothing;
    bool handled = false;                                         ///< the stage of handledBy is on in the session
    double value1 = 0.0;
    double value2 = 0.0;
    double value3 = 0.0;
    std::uint32_t detailCount = 0;                                ///< a count that belongs to the numbers
    std::array<double, 3> instants {};                            ///< seconds from the start of the source
};

/** The findings of a source: the finding of kind k at index k. */
struct Findings
{
    std::array<Finding, findingKindCount> slots {};
};

/** The finding of a kind. A kind above 16 is a broken caller and stops the program. */
const Finding& findingSlot (const Findings& findings, FindingKind kind) noexcept;

/** The finding of a kind, for writing; stops the program like the reading overload. */
Finding& findingSlot (Findings& findings, FindingKind kind) noexcept;
} // namespace vantrel::session
