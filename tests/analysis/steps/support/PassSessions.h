#pragma once

// Sessions run through their analysis pass, and what the tests read of their events.
#include "WorkSources.h"

#include "core/analysis/plan/AnalysisPassState.h"
#include "core/messages/MessageWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace passsessions
{
using namespace vantrel::session;
using namespace worksources;

/** What a whole run of a session posted: every event of every call, in order. */
struct RunLog
{
    std::vector<SessionEvent> events;
    int calls = 0;

    /** The notes, as their message ids. */
    std::vector<std::uint16_t> noteIds() const
    {
        std::vector<std::uint16_t> ids;
        for (const SessionEvent& e : events)
            if (e.kind == EventKind::note)
                ids.push_back (e.note.message.id);
        return ids;
    }

    /** The English text of every note with this id. */
    std::vector<std::string> texts (std::uint16_t id) const
    {
        std::vector<std::string> out;
        for (const SessionEvent& e : events)
            if (e.kind == EventKind::note && e.note.message.id == id)
            {
                EngineMessage m;
                out.push_back (renderMessage (unpackEventMessage (e.note, m), 0));
            }
        return out;
    }
};

/** Loads the source and runs the session to idle, keeping every event. */
inline RunLog runLogged (Session& s, Source& source)
{
    RunLog log;
    EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
    while (s.hasWork() && log.calls < 200000)
    {
        s.run (16);
        ++log.calls;
        log.events.insert (log.events.end(), s.events(), s.events() + s.eventCount());
    }
    return log;
}

/** Every item is done (reason 0) or not run with a reason that says why. */
inline void expectSettled (const Session& s, const std::string& label)
{
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        const AnalysisItem& item = s.items[k];
        const bool done = item.state == ItemState::done && item.reason == MeasureReason::none;
        const bool notRun = item.state == ItemState::notRun && item.reason != MeasureReason::none && item.reason != MeasureReason::pending;
        EXPECT_TRUE (done || notRun) << label << ": item " << k << " state " << int (item.state) << " reason "
                                     << int (item.reason);
    }
}

/** `seconds` of `channels` channels filled by `sample` (frame, channel). */
template <typename F>
Source generated (int channels, double seconds, std::uint32_t rate, F sample)
{
    Source s;
    s.rate = rate;
    const auto frames = static_cast<std::size_t> (seconds * rate + 0.5);
    s.channels.assign (static_cast<std::size_t> (channels), std::vector<float> (frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.channels[static_cast<std::size_t> (c)][i] = sample (i, c);
    return s;
}

/** Uniform noise of the given peak, the channels independent. */
inline Source noise (int channels, double seconds, std::uint32_t rate, float peak)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    return generated (channels, seconds, rate, [&] (std::size_t, int) { return uniform (random); });
}
} // namespace passsessions
