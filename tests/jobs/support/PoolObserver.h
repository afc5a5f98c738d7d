#pragma once

#include "core/jobs/MasterObserver.h"
#include "core/jobs/SourceAudio.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pooltests
{
using namespace tamblet::brimvale;

/** Records the events of one job, from whichever thread they come, and runs a hook on the first
    progress and on `settled`. */
class PoolObserver final : public MasterObserver
{
public:
    struct Event
    {
        std::string kind;
        std::string text;
        std::thread::id thread;
    };

    /** A job that grades no damage ends at `settled`. */
    explicit PoolObserver (bool graded = false)
        : graded (graded)
    {
    }

    std::function<void()> onFirstProgress;
    std::function<void()> onSettled;

    void progress (const MasterProgress&) override
    {
        std::function<void()> hook;
        {
            const std::lock_guard lock (mutex);
            ++progressCount;
            if (progressCount == 1)
                hook = onFirstProgress;
        }
        if (hook)
            hook();
    }
    void mastered (MasterResult) override { record ("mastered"); }
    void settled (SettledResult) override
    {
        record ("settled", {}, ! graded);
        if (onSettled)
            onSettled();
    }
    void damaged (DamageResult) override { record ("damaged", {}, true); }
    void stopped (StopResult) override { record ("stopped", {}, true); }
    void fitted (FitResult) override { record ("fitted", {}, true); }
    void failed (std::string text, FailReason) override { record ("failed", std::move (text), true); }

    /** Waits (at most `limit`) until the job has ended. */
    bool waitForEnd (std::chrono::seconds limit = std::chrono::seconds (120))
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, limit, [this] { return ended; });
    }

    std::vector<Event> events()
    {
        const std::lock_guard lock (mutex);
        return log;
    }

    std::vector<std::string> kinds()
    {
        std::vector<std::string> k;
        for (const auto& e : events())
            k.push_back (e.kind);
        return k;
    }

    int progressEvents()
    {
        const std::lock_guard lock (mutex);
        return progressCount;
    }

private:
    void record (std::string kind, std::string text = {}, bool end = false)
    {
        {
            const std::lock_guard lock (mutex);
            log.push_back ({ std::move (kind), std::move (text), std::this_thread::get_id() });
            ended = ended || end;
        }
        changed.notify_all();
    }

    const bool graded;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> log;
    int progressCount = 0;
    bool ended = false;
};

/** A stereo source of slowly swelling partials at 48 kHz, about -24 LUFS, `seconds` long. */
inline std::shared_ptr<const SourceAudio> songOf (double seconds, std::string name = "song.wav")
{
    auto s = std::make_shared<SourceAudio>();
    s->sampleRate = 48000.0;
    s->bits = 24;
    s->name = std::move (name);
    const auto frames = static_cast<std::size_t> (seconds * s->sampleRate);
    s->channels.assign (2, std::vector<float> (frames));
    const double partials[] = { 110.0, 220.0, 331.0, 587.0, 1244.0, 3150.0 };
    constexpr double twoPi = 6.283185307179586;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / s->sampleRate;
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.23 * t);
        double left = 0.0, right = 0.0;
        for (std::size_t k = 0; k < std::size (partials); ++k)
        {
            const double a = 0.05 / static_cast<double> (k + 1);
            left += a * std::sin (twoPi * partials[k] * t);
            right += a * std::sin (twoPi * partials[k] * t + 0.3 * static_cast<double> (k));
        }
        s->channels[0][i] = static_cast<float> (swell * left);
        s->channels[1][i] = static_cast<float> (swell * right);
    }
    return s;
}

/** A plain master of a target without a damage limit. */
inline MasterOrder plainOrder (bool gradeDamage = false)
{
    MasterOrder order;
    order.targetKey = "maxClean";
    order.gradeDamage = gradeDamage;
    return order;
}
/** A quiet bed of two tones (700 Hz left, 1050 Hz right, at -33 dBFS) under loud bass bursts
    (100 Hz at -9 dBFS, every half second, falling by 1.1 dB a millisecond after their first 10 ms):
    about -28 LUFS, with peaks some 19 dB above its loudness. A service's target lifts it by gain
    and a limiter push on the bursts, which is heard on the tones. */
inline std::shared_ptr<const SourceAudio> burstsOf (double seconds)
{
    auto s = std::make_shared<SourceAudio>();
    s->sampleRate = 48000.0;
    s->bits = 24;
    s->name = "bursts.wav";
    const auto frames = static_cast<std::size_t> (seconds * s->sampleRate);
    s->channels.assign (2, std::vector<float> (frames));
    constexpr double twoPi = 6.283185307179586;
    const double bed = 0.5 * std::pow (10.0, -27.0 / 20.0);
    const double burst = 0.5 * std::pow (10.0, -3.0 / 20.0);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / s->sampleRate;
        const double into = std::fmod (t, 0.5);
        const double fade = into < 0.01 ? 1.0 : into < 0.1 ? std::pow (10.0, -55.0 * (into - 0.01)) : 0.0;
        const double bass = burst * fade * std::sin (twoPi * 100.0 * into);
        s->channels[0][i] = static_cast<float> (bed * std::sin (twoPi * 700.0 * t) + bass);
        s->channels[1][i] = static_cast<float> (bed * std::sin (twoPi * 1050.0 * t) + bass);
    }
    return s;
}
} // namespace pooltests
