#pragma once

#include "core/measure/Measurer.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tamblet::dorvel
{
/** Measures one file at a time on a thread of its own, so that the window stays live while a
    long file is read. Partial reports reach the message thread coalesced (one queued at most,
    always the newest) and one final outcome follows; a shared generation number drops whatever
    an earlier request still had on its way. Owned and called on the message thread. */
class TrackLoader final : public juce::Thread
{
public:
    using FinalCallback = std::function<void (juce::File, MeasureOutcome)>;
    using PartialCallback = std::function<void (juce::File, Measured)>;

    /** Makes the measurer over the caller's factory and rows, which outlive the loader; the
        thread is not started. */
    TrackLoader (SourceFactory& factory, const std::vector<StreamingService>& services);

    /** Drops every message already posted, cancels the running measurement and joins it. */
    ~TrackLoader() override;

    TrackLoader (const TrackLoader&) = delete;
    TrackLoader& operator= (const TrackLoader&) = delete;

    /** Cancels and joins the running measurement, then measures the file; from now on only this
        request's partial reports and final outcome reach the callbacks. Without onPartial no
        partial report is built. Message thread only. */
    void measure (juce::File fileToMeasure, FinalCallback finalCallback, PartialCallback partialCallback);

    /** Cancels and joins the running measurement; nothing more of it reaches the callbacks.
        Message thread only. */
    void cancel();

    /** The loader's thread: one measurement of the stored file. */
    void run() override;

private:
    Measurer measurer;
    juce::File file;
    FinalCallback onFinal;
    PartialCallback onPartial;
    std::shared_ptr<std::atomic<int>> generation;
    int requested = 0;  ///< the generation of the stored request, fixed before the thread starts
};
} // namespace tamblet::dorvel
