#pragma once

#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterProgress.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tamblet::brimvale
{
/** One combined progress for all the takes of a Knee fit, which run on several workers at once.
    Each take fills half its bar while it is made and the other half while it is graded; four
    full bars make the whole, kept below 1 since the fit's end is reported otherwise. The stage
    shown is that of one leading take, so the words do not jump between takes. */
class FitBar
{
public:
    /** A bar that reports to `observer` (which may be null: nothing is reported). */
    explicit FitBar (std::shared_ptr<MasterObserver> observer);

    /** Marks take `take` done; a done take no longer leads and never leads again. */
    void done (std::size_t take);

    /** Folds take `take`'s progress into the combined one and reports it to the observer, which
        runs with the bar's mutex held. */
    void progress (std::size_t take, const MasterProgress& progress);

private:
    struct Entry
    {
        double bar = 0.0;
        double lastStageFraction = 0.0;
        bool done = false;
    };

    Entry& entry (std::size_t take);

    std::shared_ptr<MasterObserver> observer;
    std::mutex mutex;
    std::vector<Entry> entries;
    double overall = 0.0;
    std::size_t leader = 0;
    bool hasLeader = false;
    MasterProgress leaderProgress;
    MasterProgress lastSent;
    bool sent = false;
};
} // namespace tamblet::brimvale
