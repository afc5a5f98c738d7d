#pragma once

#include "core/messages/MasterStage.h"

#include <cstdint>
#include <functional>

namespace vantrel::session
{
/** The progress of one master take as its job reports it; the job copies it into its observer's
    progress record field by field. */
struct TrackedProgress
{
    double fraction = 0.0;           ///< the bar, 0 to 1; exactly 1 only once the master is made
    /** How far the current stage (and pass) has come, 0 when it brings no value; it never falls
        within one, and the grading's two steps share it, half each. */
    double stageFraction = 0.0;
    std::int32_t step = 0;           ///< grading: step 1 or 2; 0 in every other phase
    std::int32_t steps = 0;          ///< grading: 2; 0 in every other phase
    std::int32_t pass = 0;           ///< the largest render pass seen
    std::int32_t expectedPasses = 0; ///< the passes a fixed target runs; 0 on a loudness-mode take
    MasterStage stage = MasterStage::measuringSource;
    std::int32_t take = 0;           ///< 0 here; a search's relay sets the take's index
    bool complete = false;           ///< the master is made
    double gradeFraction = 0.0;      ///< grading: the largest fraction seen, 0 to 1
};

/** The progress a session event carries, as the job hands it on. */
struct SessionProgress
{
    std::uint8_t kind = 0;  ///< the session's progress kind
    double fraction = 0.0;  ///< 0 to 1 when well formed
    std::int32_t pass = 0;  ///< the render pass the progress belongs to
    double value = 0.0;     ///< the stage's own fraction, when `hasValue`
    bool hasValue = false;
};

/** Turns the progress signals of one master take (the wait for the source's measurement, the
    session's analysis, the render's passes, the measuring and grading after it) into one record
    whose bar never moves back and shows 1 only once the master is made, and reports it at most
    once per 40 ms unless the stage, the pass or the grading step changed. Used from the one worker
    thread that runs the job; it holds no lock. */
class ProgressTracker
{
public:
    /** Receives every report, on the caller's thread. */
    using Report = std::function<void (const TrackedProgress&)>;

    /** A monotonic clock in nanoseconds. */
    using Clock = std::function<std::int64_t()>;

    /** A phase of the job's session progress, as `pass` takes it. */
    enum Phase : std::int32_t
    {
        sourceWork = 0,  ///< the session's work on the source before this master's own events
        render = 1,      ///< this master's render
        afterRender = 2, ///< measuring the master once the render has finished
        grading = 3      ///< the delivery's events and any progress once the job has settled
    };

    /** A tracker of a take: a loudness-mode take (`modeTarget`) shares the bar 2/21 measuring,
        15/21 render, 4/21 after it and expects no pass count; any other take gives the whole bar
        to the render and expects `expectedPasses`. The clock defaults to the steady clock. */
    ProgressTracker (Report report, std::int32_t expectedPasses, bool modeTarget, Clock clock = {});

    /** Progress of the wait for the source's shared measurement. */
    void measured (double fraction);

    /** Progress of the job's session in one of the phases (`Phase`; other values change only
        the stage fraction a value brings). */
    void pass (std::int32_t phase, const SessionProgress& progress);

    /** The render has ended: the bar stands at the end of its share. */
    void finish();

    /** The master is made: the bar becomes exactly 1 and stays there; the stage's walk stays as
        it was. A second call does nothing. */
    void markComplete();

    /** The grading has ended: its stage stands at the end of its second step, walk and grading
        fraction at 1, told at once. Nothing is told when it already stood there. */
    void graded();

    /** Moves to a stage of the job's own; the same stage again reports nothing. */
    void setStage (MasterStage stage);

    /** The record as last written. */
    const TrackedProgress& progress() const noexcept { return record; }

    /** The shares of the bar: measuring, render and after the render. */
    double measureShare() const noexcept { return measureWeight; }
    double passShare() const noexcept { return passWeight; }
    double afterShare() const noexcept { return afterWeight; }

private:
    void advance (double fraction);
    void publish (bool force);

    Report report;
    Clock clock;
    double measureWeight = 0.0;
    double passWeight = 1.0;
    double afterWeight = 0.0;
    bool modeTarget = false;
    bool measureSeen = false;
    TrackedProgress record;
    std::int64_t lastReport = 0;
    bool reported = false;
};
} // namespace vantrel::session
