#include "dorvel/app/TrackLoader.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace tamblet::dorvel
{
namespace
{
/** Hands one run's partial reports to the message thread, at most one message in the queue. */
class PartialPoster final : public AnalysisObserver
{
public:
    /** The newest undelivered report, shared with the message on its way. */
    struct Slot
    {
        std::mutex lock;
        LoudnessReport newest;
        bool pending = false;
    };

    PartialPoster (std::shared_ptr<std::atomic<int>> sharedGeneration, int runGeneration, juce::File measuredFile,
                   TrackLoader::PartialCallback callback, juce::Thread& owner, Measurer& runMeasurer)
        : generation (std::move (sharedGeneration)), runNumber (runGeneration), file (std::move (measuredFile)),
          onPartial (std::move (callback)), slot (std::make_shared<Slot>()), thread (owner), measurer (runMeasurer)
    {
    }

    void progress (double) override {}

    bool wantsPartial() override { return onPartial != nullptr; }

    void partial (LoudnessReport report) override
    {
        {
            const std::lock_guard<std::mutex> guard (slot->lock);
            slot->newest = std::move (report);
            if (slot->pending)
                return;
            slot->pending = true;
        }
        juce::MessageManager::callAsync ([slot = slot, generation = generation, runNumber = runNumber, file = file, onPartial = onPartial]
                                         {
                                             LoudnessReport report;
                                             {
                                                 const std::lock_guard<std::mutex> guard (slot->lock);
                                                 report = std::move (slot->newest);
                                                 slot->newest = LoudnessReport {};
                                                 slot->pending = false;
                                             }
                                             if (generation->load() == runNumber && onPartial != nullptr)
                                                 onPartial (file, Measured { file.getFullPathName().toStdString(), std::move (report), {} });
                                         });
    }

    // The measurer clears its cancel flag when a run starts, so a request to stop that came
    // before would be lost and the join would wait for the whole file: the thread's own exit
    // flag stays set until the next start, and asking it before every block makes it stick.
    bool stopRequested() override
    {
        if (! thread.threadShouldExit())
            return false;
        measurer.cancel();
        return true;
    }

private:
    std::shared_ptr<std::atomic<int>> generation;
    int runNumber;
    juce::File file;
    TrackLoader::PartialCallback onPartial;
    std::shared_ptr<Slot> slot;
    juce::Thread& thread;
    Measurer& measurer;
};
} // namespace

TrackLoader::TrackLoader (SourceFactory& factory, const std::vector<StreamingService>& services)
    : juce::Thread ("Tamblet measuring"), measurer (factory, services), generation (std::make_shared<std::atomic<int>> (0))
{
}

TrackLoader::~TrackLoader()
{
    cancel();
}

void TrackLoader::cancel()
{
    generation->fetch_add (1);
    measurer.cancel();
    stopThread (5000);
}

void TrackLoader::measure (juce::File fileToMeasure, FinalCallback finalCallback, PartialCallback partialCallback)
{
    measurer.cancel();
    stopThread (5000);
    requested = generation->fetch_add (1) + 1;
    file = std::move (fileToMeasure);
    onPartial = std::move (partialCallback);
    onFinal = std::move (finalCallback);
    startThread();
}

void TrackLoader::run()
{
    // The number is the request's, not the one current when the thread gets going: the loader
    // may already be on its way out by then, and its run must not look current.
    const int runNumber = requested;
    PartialPoster poster (generation, runNumber, file, onPartial, *this, measurer);
    // The screens draw the waveform from the report's wave trace, growing with the partial reports.
    auto outcome = measurer.measure (file.getFullPathName().toStdString(), &poster, WaveTrace::drawn);
    juce::MessageManager::callAsync ([generation = generation, runNumber, file = file, onFinal = onFinal, outcome = std::move (outcome)]() mutable
                                     {
                                         if (generation->load() == runNumber && onFinal != nullptr)
                                             onFinal (file, std::move (outcome));
                                     });
}
} // namespace tamblet::dorvel
