// A max-mode master whose limiter budget stops its first landing under the mode's floor is
// brought up to the floor by a second landing, and its notes say so; one that no gain can bring
// up stops raising its gain once a raise buys no loudness.
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/MessageIds.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace worksources;

namespace
{
constexpr double floorLufs = -14.0;

/** A quiet two-tone bed with a loud, short bass burst every `period` seconds: its peaks stand far
    over its loudness, so a limiter kept within a small budget leaves it quiet. */
Source bursts (double seconds, double period)
{
    Source s;
    const auto frames = static_cast<std::size_t> (seconds * s.rate);
    s.channels.assign (2, std::vector<float> (frames));
    constexpr double twoPi = 6.283185307179586;
    const double bed = 0.5 * std::pow (10.0, -27.0 / 20.0);
    const double burst = 0.5 * std::pow (10.0, -3.0 / 20.0);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / s.rate;
        const double into = std::fmod (t, period);
        const double fade = into < 0.01 ? 1.0 : into < 0.1 ? std::pow (10.0, -55.0 * (into - 0.01)) : 0.0;
        const double bass = burst * fade * std::sin (twoPi * 100.0 * into);
        s.channels[0][i] = static_cast<float> (bed * std::sin (twoPi * 700.0 * t) + bass);
        s.channels[1][i] = static_cast<float> (bed * std::sin (twoPi * 1050.0 * t) + bass);
    }
    return s;
}

/** Single-sample clicks at -6 dBFS, 100 a second, on both channels: the peak cut takes whatever a
    gain adds to them, so no gain brings the master up to the floor. */
Source clickTrain (double seconds)
{
    Source s;
    const auto frames = static_cast<std::size_t> (seconds * s.rate);
    s.channels.assign (2, std::vector<float> (frames));
    for (std::size_t i = 0; i < frames; i += s.rate / 100)
        s.channels[0][i] = s.channels[1][i] = 0.5f;
    return s;
}

std::vector<EngineMessage> notesOf (const std::vector<SessionEvent>& events, std::uint16_t id)
{
    std::vector<EngineMessage> out;
    for (const SessionEvent& e : events)
        if (e.kind == EventKind::note && e.note.message.id == id)
            out.push_back (e.note.message);
    return out;
}

/** The delivered master's integrated loudness by the application's meter; NaN when none. */
double deliveredLufs (Session& s)
{
    const std::int64_t frames = s.deliveredFrames;
    const std::uint32_t channels = s.deliveredChannels;
    const double rate = s.deliveredRate;
    std::unique_ptr<float[]> pcm = s.takeDeliveredPcm();
    if (pcm == nullptr || channels != 2)
        return std::nan ("");
    tamblet::PcmSource delivered (rate, { pcm.get(), pcm.get() + frames }, frames);
    std::atomic<bool> never { false };
    const tamblet::MeterRun run = tamblet::measureSource (never, delivered, nullptr);
    return run.kind == tamblet::MeterRun::Kind::done && run.report.integratedLufs ? *run.report.integratedLufs : std::nan ("");
}
} // namespace

TEST (MaxFloor, AMasterStoppedUnderTheFloorIsBroughtUpToItAndSaysWhereItStopped)
{
    struct Case
    {
        const char* name;
        Source source;
        bool underFloor;
    };
    for (Case& c : std::vector<Case> { { "bursts", bursts (10.0, 1.0), true }, { "music", musicLike (10.0), false } })
    {
        SCOPED_TRACE (c.name);
        auto s = sessionFor (c.source, "maxClean");
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        ASSERT_EQ (events.back().kind, EventKind::masterFinished);

        // The passes of both landings are told once each, numbered on from the first.
        std::int64_t expected = 1;
        for (const EngineMessage& pass : notesOf (events, messageId::masterPass))
            EXPECT_EQ (pass.arguments[0].integer, expected++);

        const std::vector<EngineMessage> floor = notesOf (events, messageId::masterMaxFloor);
        const std::vector<EngineMessage> detail = notesOf (events, messageId::masterMaxFloorDetail);
        const double delivered = deliveredLufs (*s);
        if (! c.underFloor)
        {
            EXPECT_TRUE (floor.empty());
            EXPECT_TRUE (detail.empty());
            EXPECT_GT (delivered, floorLufs + 0.1);
            continue;
        }
        ASSERT_EQ (floor.size(), 1u);
        ASSERT_EQ (detail.size(), 1u);
        const EngineMessage& d = detail[0];
        ASSERT_EQ (d.count, 5);
        EXPECT_LT (d.arguments[1].number, floorLufs - 0.1) << "the first landing stopped under the floor";
        EXPECT_EQ (d.arguments[2].number, floorLufs);
        EXPECT_GT (d.arguments[3].number, d.arguments[4].number) << "at the floor the limiter takes more than the budget";
        EXPECT_NEAR (delivered, floorLufs, 0.15);

        // The master's pass records hold both landings' probes, the last at the floor.
        const LandingOutcome& landing = s->masters[s->masterCount - 1].landing.outcome;
        ASSERT_EQ (landing.passRecordCount, static_cast<std::uint32_t> (expected - 1));
        ASSERT_GT (landing.passRecordCount, 3u);
        EXPECT_LT (landing.passRecords[0].loudness, floorLufs);
        EXPECT_NEAR (landing.passRecords[landing.passRecordCount - 1].loudness, floorLufs, 0.15);
    }
}

TEST (MaxFloor, AMasterNoGainBringsUpStopsWhereAGainRaiseBoughtNoLoudness)
{
    Source clicks = clickTrain (5.0);
    auto s = sessionFor (clicks, "maxClean");
    const SessionResult r = s->apply (masterRequest (4));
    ASSERT_EQ (r.code, notRejected);
    const std::vector<SessionEvent> events = masterEvents (*s, r.id);
    ASSERT_FALSE (events.empty());
    ASSERT_EQ (events.back().kind, EventKind::masterFinished);
    EXPECT_EQ (notesOf (events, messageId::masterMaxPasses).size(), 1u) << "the best render found is delivered";
    EXPECT_TRUE (notesOf (events, messageId::masterMaxFloor).empty());

    const LandingOutcome& landing = s->masters[s->masterCount - 1].landing.outcome;
    ASSERT_GE (landing.passRecordCount, 2u);
    double highest = -60.0;
    for (std::uint32_t i = 0; i < landing.passRecordCount; ++i)
        highest = std::max (highest, landing.passRecords[i].gainDb);
    EXPECT_LT (highest, 60.0) << "the gain never runs to the end of its range";

    // The last probe drove the limiter harder than the one before it and was no louder for it
    // (both read against their limiter ceilings).
    const PassRecord& before = landing.passRecords[landing.passRecordCount - 2];
    const PassRecord& last = landing.passRecords[landing.passRecordCount - 1];
    const double raise = (last.gainDb - last.ceilingDb) - (before.gainDb - before.ceilingDb);
    EXPECT_GT (raise, 1.0);
    EXPECT_LT ((last.loudness - last.ceilingDb) - (before.loudness - before.ceilingDb), 0.01 * raise);
    EXPECT_LT (last.loudness, floorLufs - 1.0);
}
