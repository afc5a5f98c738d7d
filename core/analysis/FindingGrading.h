#pragma once

#include "core/analysis/Finding.h"
#include "core/analysis/FindingContext.h"
#include "core/tuning/FrozenDoc.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
// The grading frame of the mix check: the seventeen findings graded from the analysis items and
// the tuning table "observations", and the helpers every grader shares. Nothing here measures,
// allocates or keeps anything between calls; a missing built-in tuning key stops the program.

/** A reading looked up by name: its value when present, else why not. */
struct ReadingLookup
{
    double value = 0.0;        ///< meaningful only when present
    bool present = false;
    MeasureReason reason = MeasureReason::pending; ///< none when present
};

/** Grades all seventeen findings in kind order. Without analysis items every finding stays fresh:
    not graded, pending, class note. */
Findings gradeFindings (const FindingContext& context) noexcept;

/** A fresh finding of a kind: its class from the text of its key under "observations.kinds"
    ("error", "warning", "reading"; any other text is a note), its `handledBy`, and `handled` when
    that is the hpf or mono-bass stage and the context switches it on. A missing key, or one that
    is not a text, stops the program. */
Finding findingClass (const FindingContext& context, std::string_view kindName, HandledBy handledBy) noexcept;

/** Makes the finding found, reason 0, with confidence and severity clamped to 0..1 (NaN stays)
    and doubtful when the confidence lies below "observations.doubtfulBelow"; nothing else
    changes. */
void markDoubtful (const FindingContext& context, Finding& finding, double confidence, double severity) noexcept;

/** Where x lies on the way from `from` to `fullAt`, clamped to 0..1 (NaN for a NaN x). When fullAt
    does not lie above from, or a bound is NaN, a step: 1 from fullAt on, else 0 (NaN gives 0). */
double severityRamp (double x, double from, double fullAt) noexcept;

/** True when a clip rate per minute reaches "limiter.peakClipper.clippedPerMinute" of the tuning
    document `tuning`: the one test of a clip rate against the peak clipper's threshold. */
bool peakClipperBusy (NodeRef tuning, double clipsPerMinute) noexcept;

/** The reading `name` of an item in one search: absent with reason 1 without an item, with the
    item's reason when it is not done, with 3 when no reading has the name; otherwise the first
    reading of the name decides: present when valid and finite, else absent with its reason, or 5
    when that reason is 0. */
ReadingLookup lookupReading (const AnalysisItem* item, std::string_view name) noexcept;

namespace detail
{
/** The root of the context's tuning document. */
NodeRef tuningRoot (const FindingContext& context) noexcept;

/** A name with a channel's index suffix ("dcOffset" and 1 give "dcOffset[1]"), written into
    `buffer`; names longer than 60 bytes are cut there. */
std::string_view channelName (std::string_view name, std::uint32_t channel, char (&buffer)[64]) noexcept;

/** The first array of the item called `name` when it has `columns` columns, else null; `rows`
    becomes the whole rows its numbers hold (0 without numbers). */
const ObservationArray* findingArray (const AnalysisItem* item, std::string_view name, std::uint32_t columns,
                                      std::uint64_t& rows) noexcept;

/** Leaves the finding not graded with `reason`; a reason of none becomes unsupported. */
void notGraded (Finding& finding, MeasureReason reason) noexcept;

/** Raises a note or a reading to a warning; an error or a warning stays. */
void raiseToWarning (Finding& finding) noexcept;

/** True when the item exists and is in `state`. */
bool itemIn (const AnalysisItem* item, ItemState state) noexcept;
} // namespace detail
} // namespace vantrel::session
