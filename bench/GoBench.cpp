// brimvale-go-bench: masters one file for several targets the way the desktop program's GO does,
// every target handed to the desktop's master pool at once, each graded, and nothing written.
// bench/go runs it under `brimvale-bench run` for one target and for seven, beside the command
// line's batch of the same seven, to show what a GO of many targets holds at its peak.

#include "brimvale/desk/runner/MasterJobs.h"
#include "brimvale/shared/MasterFiles.h"
#include "core/jobs/DamageStopRule.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace tamblet::brimvale;

/** Counts the jobs that ended; each job's results are let go of as they come, as the desk does
    once a master's file is written. */
class Ends
{
public:
    void end (const std::string& key, const std::string& how, bool failed = false)
    {
        {
            const std::lock_guard<std::mutex> held (mutex);
            ++ended;
            failures += failed ? 1 : 0;
            std::printf ("%s: %s\n", key.c_str(), how.c_str());
        }
        changed.notify_all();
    }

    /** Waits until the jobs ended; true when none failed. */
    bool waitFor (int jobs)
    {
        std::unique_lock<std::mutex> held (mutex);
        changed.wait (held, [&] { return ended >= jobs; });
        return failures == 0;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int ended = 0;
    int failures = 0;
};

class Job final : public MasterObserver
{
public:
    Job (Ends& ends, std::string key, bool endsWithStop) : ends (ends), key (std::move (key)), stops (endsWithStop) {}

    void progress (const MasterProgress&) override {}
    void mastered (MasterResult) override {}
    void settled (SettledResult) override {}
    void damaged (DamageResult) override
    {
        if (! stops)
            ends.end (key, "graded");
    }
    void stopped (StopResult) override { ends.end (key, "graded, its damage search stopped"); }
    void fitted (FitResult) override { ends.end (key, "fitted"); }
    void failed (std::string text, FailReason) override { ends.end (key, "failed: " + text, true); }

private:
    Ends& ends;
    std::string key;
    bool stops;
};
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> args (argv + 1, argv + argc);
    int workers = 0;
    if (args.size() >= 2 && args[0] == "--workers")
    {
        workers = std::atoi (args[1].c_str());
        args.erase (args.begin(), args.begin() + 2);
    }
    if (args.size() < 2)
    {
        std::fprintf (stderr, "usage: brimvale-go-bench [--workers N] <file> <target>...\n");
        return 2;
    }

    files::Samples read = files::read (juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args[0])));
    if (read.channels.empty())
    {
        std::fprintf (stderr, "brimvale-go-bench: %s\n", read.error.c_str());
        return 1;
    }
    auto source = std::make_shared<SourceAudio>();
    source->channels = std::move (read.channels);
    source->sampleRate = read.sampleRate;
    source->bits = static_cast<std::uint8_t> (std::clamp (read.bits, 0, 255));
    source->name = args[0];

    Ends ends;
    const std::unique_ptr<MasterJobs> pool = poolJobs (workers);
    pool->keepMeasured (source);
    // The desk's GO: every wished target at once, each graded as a made master is.
    const int count = static_cast<int> (args.size()) - 1;
    for (int i = 1; i <= count; ++i)
    {
        MasterOrder order;
        order.targetKey = args[static_cast<std::size_t> (i)];
        order.gradeDamage = true;
        const bool stops = damageStopLimit (order).has_value();
        pool->master (source, order, std::make_shared<Job> (ends, order.targetKey, stops));
    }
    // A target that failed measured nothing of what a GO holds.
    return ends.waitFor (count) ? 0 : 1;
}
