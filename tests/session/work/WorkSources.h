#pragma once

#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace worksources
{
using namespace vantrel::session;

/** A source as a caller holds it: planar channels and the pointers a load request carries. */
struct Source
{
    std::vector<std::vector<float>> channels;
    std::vector<const float*> pointers;
    std::uint32_t rate = 48000;
    std::uint8_t bitDepth = 24;

    LoadSourcePayload payload()
    {
        pointers.clear();
        for (const auto& c : channels)
            pointers.push_back (c.data());
        LoadSourcePayload p;
        p.channelData = pointers.data();
        p.channels = static_cast<std::uint32_t> (channels.size());
        p.frames = channels.empty() ? 0 : channels[0].size();
        p.sampleRate = rate;
        p.bitDepth = bitDepth;
        return p;
    }
};

/** A sine of `hz` at `peakDbfs` on every channel. */
inline Source sine (int channels, double seconds, double hz = 1000.0, double peakDbfs = -23.0, std::uint32_t rate = 48000)
{
    Source s;
    s.rate = rate;
    const auto frames = static_cast<std::size_t> (std::llround (seconds * rate));
    const double amplitude = std::pow (10.0, peakDbfs / 20.0);
    std::vector<float> one (frames);
    for (std::size_t i = 0; i < frames; ++i)
        one[i] = static_cast<float> (amplitude * std::sin (2.0 * 3.141592653589793 * hz * static_cast<double> (i) / rate));
    s.channels.assign (static_cast<std::size_t> (channels), one);
    return s;
}

/** Stereo "music" (30 s by default): a few partials with slow level swells and a little stereo
    spread, about -24 LUFS. */
inline Source musicLike (double seconds = 30.0, std::uint32_t rate = 48000)
{
    Source s;
    s.rate = rate;
    const auto frames = static_cast<std::size_t> (seconds * s.rate);
    s.channels.assign (2, std::vector<float> (frames));
    const double partials[] = { 110.0, 220.0, 331.0, 587.0, 1244.0, 3150.0 };
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / s.rate;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * 3.141592653589793 * 0.23 * t);
        double left = 0.0;
        double right = 0.0;
        for (std::size_t k = 0; k < std::size (partials); ++k)
        {
            const double a = 0.05 / static_cast<double> (k + 1);
            left += a * std::sin (2.0 * 3.141592653589793 * partials[k] * t);
            right += a * std::sin (2.0 * 3.141592653589793 * partials[k] * t + 0.3 * static_cast<double> (k));
        }
        s.channels[0][i] = static_cast<float> (swell * left);
        s.channels[1][i] = static_cast<float> (swell * right);
    }
    return s;
}

inline SessionRequest loadRequest (Source& source, std::uint64_t tag = 0)
{
    SessionRequest r;
    r.tag = tag;
    r.kind = RequestKind::loadSource;
    r.load = source.payload();
    return r;
}

/** A master request with `tag` (on the request and its payload) and the settings origin
    `origin` (0: the session's settings). */
inline SessionRequest masterRequest (std::uint64_t tag = 0, std::uint32_t origin = 0)
{
    SessionRequest r;
    r.tag = tag;
    r.kind = RequestKind::master;
    r.master.tag = tag;
    r.master.chain.settingsOrigin = origin;
    return r;
}

/** A request of `kind` naming the job and the master `id` (a master or delivery to act on). */
inline SessionRequest idRequest (RequestKind kind, std::uint32_t id = 0)
{
    SessionRequest r;
    r.kind = kind;
    r.jobId = id;
    r.masterId = id;
    return r;
}

/** Runs the session until it has no work left; the number of run calls it took. */
inline int runToEnd (Session& s, int limit = 100000)
{
    int calls = 0;
    while (s.hasWork() && calls < limit)
    {
        s.run (16);
        ++calls;
    }
    return calls;
}

/** A session that has loaded `source` for the target `targetKey` and finished its analysis. */
inline std::unique_ptr<Session> sessionFor (Source& source, const char* targetKey)
{
    auto s = std::make_unique<Session>();
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    SessionRequest target;
    target.kind = RequestKind::setTarget;
    target.targetKey = targetKey;
    EXPECT_EQ (s->apply (target).code, notRejected);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    return s;
}

/** The events of the last call of `apply` or `run`. */
inline std::vector<SessionEvent> eventsOf (const Session& s)
{
    return { s.events(), s.events() + s.eventCount() };
}

/** Runs the session until the master `id` has finished; that master's events, in order (cut
    short after `calls` run calls). */
inline std::vector<SessionEvent> masterEvents (Session& s, std::uint32_t id, int calls = 400000)
{
    std::vector<SessionEvent> events;
    for (int call = 0; call < calls; ++call)
    {
        s.run (16);
        for (const SessionEvent& e : eventsOf (s))
        {
            if (e.itemId != id)
                continue;
            events.push_back (e);
            if (e.kind == EventKind::masterFinished)
                return events;
        }
    }
    return events;
}

inline int countKind (const std::vector<SessionEvent>& events, EventKind kind)
{
    int n = 0;
    for (const auto& e : events)
        n += e.kind == kind ? 1 : 0;
    return n;
}

/** The status of the status slot that holds `id`, none when no slot does. */
inline std::optional<MasterSlotStatus> slotStatus (const Session& s, std::uint32_t id)
{
    for (std::uint32_t i = 0; i < s.statusSlotCount; ++i)
        if (s.statusSlots[i].id == id)
            return s.statusSlots[i].status;
    return std::nullopt;
}

/** How many notes with message `id` the events hold. */
inline int countNotes (const std::vector<SessionEvent>& events, std::uint16_t id)
{
    int n = 0;
    for (const SessionEvent& e : events)
        n += e.kind == EventKind::note && e.note.message.id == id ? 1 : 0;
    return n;
}
} // namespace worksources
