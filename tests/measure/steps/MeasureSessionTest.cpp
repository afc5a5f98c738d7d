/*
 * Drives a session's measurement and envelope index to their ends, one bounded call at a time, and
 * checks the items, series and events they leave behind. The helpers build a session by hand in
 * its loaded state, then call a step function repeatedly, clearing the session's events before
 * each call and collecting those posted by it. The tests then look readings and series up by name
 * in the finished items. Memory limits are narrowed between calls to make one particular step
 * fail. Expected numbers follow from the sample rate, the source length and a mark every 100 ms.
 */
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/steps/MeasureSteps.h"
#include "core/messages/MessageRow.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<float> sine (std::uint32_t rate, double seconds, double amplitude)
{
    // The product is truncated to whole frames: 48000 * 10.0 gives 480000.
    std::vector<float> out (static_cast<std::size_t> (rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (amplitude * std::sin (2.0 * pi * 997.0 * static_cast<double> (i) / rate));
    return out;
}

// A session holding a loaded source, as the load request leaves it: the items keyed and
// pending, an empty analyser set and a fresh measurement record.
std::unique_ptr<Session> loaded (std::uint32_t rate, const std::vector<std::vector<float>>& channels)
{
    auto s = std::make_unique<Session>();
    s->sampleRate = rate;
    s->channels = static_cast<std::uint32_t> (channels.size());
    s->frames = channels.empty() ? 0 : channels[0].size();
    // Samples are planar, one whole channel after another. The frame count comes from channel 0
    // alone, so every channel passed in must have the same length.
    for (const auto& c : channels)
        s->samples.insert (s->samples.end(), c.begin(), c.end());
    s->sourceKey = 0x5eed;
    s->analysisId = 7;
    // The same key goes on every item so that a test can recognise it in the itemKey of the
    // finished events.
    for (auto& item : s->items)
        item.key = 0xabc;
    s->analyzers = std::make_unique<AnalyzerSet>();
    s->measurement = std::make_unique<MeasureState>();
    return s;
}

// Runs the measurement to its end, one step per call, keeping every event it posted.
std::vector<SessionEvent> measureAll (Session& s, int* stepsTaken = nullptr)
{
    std::vector<SessionEvent> events;
    int steps = 0;
    // A nonzero pass count marks the end. The step cap turns a measurement that never finishes
    // into a failed expectation instead of a hang.
    while (s.measurementPasses == 0 && steps < 1'000'000)
    {
        // Clearing first means the events copied below belong to this call alone and none is
        // collected twice.
        s.clearEvents();
        measureSignal (s);
        events.insert (events.end(), s.events(), s.events() + s.eventCount());
        ++steps;
    }
    if (stepsTaken != nullptr)
        *stepsTaken = steps;
    return events;
}

// Returns the first reading of that name, or null when there is none. The pointer leads into the
// item's own storage, so it must not outlive the session.
const Observation* reading (const AnalysisItem& item, std::string_view name)
{
    for (std::uint64_t i = 0; i < item.readingCount; ++i)
        if (item.readings[i].name == name)
            return item.readings + i;
    return nullptr;
}

// Ids stay in posting order with duplicates kept, so comparing against a one-element list also
// proves that the note came only once.
std::vector<std::uint16_t> notesOf (const std::vector<SessionEvent>& events)
{
    std::vector<std::uint16_t> ids;
    for (const auto& e : events)
        if (e.kind == EventKind::note)
            ids.push_back (e.note.message.id);
    return ids;
}

// Works as reading() does, over the item's arrays: the first match inside the item's storage, or
// null.
const ObservationArray* array (const AnalysisItem& item, std::string_view name)
{
    for (std::uint64_t i = 0; i < item.arrayCount; ++i)
        if (item.arrays[i].name == name)
            return item.arrays + i;
    return nullptr;
}
} // namespace

TEST (MeasureSession, AStereoToneAtMinus23ReadsMinus23Lufs)
{
    // EBU Tech 3341 case 1: 997 Hz in both channels at -23 dBFS reads -23.0 LUFS.
    const std::vector<float> tone = sine (48000, 10.0, std::pow (10.0, -23.0 / 20.0));
    auto s = loaded (48000, { tone, tone });
    int steps = 0;
    const std::vector<SessionEvent> events = measureAll (*s, &steps);

    const AnalysisItem& loudness = s->item (AnalysisKind::loudness);
    // Stops the test here if the item did not finish, since the lines below dereference its
    // readings.
    ASSERT_EQ (loudness.state, ItemState::done);
    EXPECT_EQ (loudness.reason, MeasureReason::none);
    EXPECT_EQ (loudness.frames, 480000u);
    // Peak level and loudness agree for this signal: a sine's power lies 3.01 dB below its peak,
    // and summing two equal channels adds 3.01 dB back.
    EXPECT_NEAR (reading (loudness, "integratedLufs")->value, -23.0, 0.05);
    EXPECT_NEAR (reading (loudness, "truePeakDb")->value, -23.0, 0.05);
    // Marks fall every 4800 frames, and 480000 / 4800 is exactly 100, so nothing is left after the
    // last one.
    EXPECT_EQ (reading (loudness, "tailFrames")->value, 0.0);
    // At 48 kHz, 19200 frames are 400 ms and 144000 frames are 3 s.
    EXPECT_EQ (reading (loudness, "momentaryWindowFrames")->value, 19200.0);
    EXPECT_EQ (reading (loudness, "shortTermWindowFrames")->value, 144000.0);

    // One value per 100 ms mark; the last short-term value has a full 3 s behind it.
    const ObservationArray* shortTerm = array (loudness, "shortTerm");
    ASSERT_NE (shortTerm, nullptr);
    EXPECT_EQ (shortTerm->rows, 100u);
    EXPECT_EQ (shortTerm->complete, 1);
    EXPECT_NEAR (shortTerm->values[99], -23.0, 0.05);
    EXPECT_EQ (array (loudness, "shortTermReasons")->values[99], 0.0);
    // Row k ends at frame (k + 1) * 4800. Row 28 ends at 139200, short of the 144000 the window
    // needs; row 29 is the first that can fill it.
    EXPECT_EQ (array (loudness, "shortTermReasons")->values[28], 4.0); // "tooShort" before 3 s

    const AnalysisItem& peaks = s->item (AnalysisKind::clipRuns);
    EXPECT_EQ (peaks.state, ItemState::done);
    // 997 shares no factor with 48000, so the samples of one second fall on 48000 different phases
    // and the highest reaches the crest. That allows a tighter tolerance than the loudness has.
    EXPECT_NEAR (reading (peaks, "samplePeakDb")->value, -23.0, 0.01);
    EXPECT_EQ (reading (peaks, "runCount")->value, 0.0);
    EXPECT_EQ (reading (peaks, "runsComplete")->value, 1.0);
    // Per-channel readings carry the channel index in brackets. This one counts the second channel
    // only, hence 480000 and not 960000.
    EXPECT_EQ (reading (peaks, "finiteSamples[1]")->value, 480000.0);
    EXPECT_EQ (s->item (AnalysisKind::traces).state, ItemState::done);
    EXPECT_NE (reading (s->item (AnalysisKind::traces), "sampleRate"), nullptr);

    // The three items are published in order, each raising the result count; the analysers are freed.
    std::vector<AnalysisKind> published;
    for (const auto& e : events)
        if (e.kind == EventKind::analysisFinished)
        {
            published.push_back (e.analysisKind);
            // The kind is pushed before this check, so the list size is already the 1-based number
            // expected: 1, 2, 3.
            EXPECT_EQ (e.resultNumber, published.size());
            EXPECT_EQ (e.itemKey, 0xabcu);
        }
    EXPECT_EQ (published, (std::vector<AnalysisKind> { AnalysisKind::loudness, AnalysisKind::clipRuns, AnalysisKind::traces }));
    EXPECT_EQ (s->analyzers->footprint(), sizeof (AnalyzerSet));
    EXPECT_TRUE (notesOf (events).empty());

    // Every step does a bounded piece of work: 469 blocks of at most 1024 frames, plus the rest.
    EXPECT_GE (steps, 469);
    const SessionEvent& last = events.back();
    EXPECT_EQ (last.kind, EventKind::progress);
    EXPECT_EQ (last.status.fraction, 0.2);
    // Each call counts as one unit, even when it handles 1024 frames, whereas the total below
    // includes the full frame count.
    EXPECT_EQ (last.status.unitsDone, static_cast<std::uint32_t> (steps));
    EXPECT_EQ (last.status.unitsTotal, 65536u + 480000u + 32u);
}

TEST (MeasureSession, AShortMonoSourceGivesTooShortMarksAndOneChannelOfPeaks)
{
    // 14500 frames make three marks of 4800 with 100 frames over. The whole source is shorter than
    // the 19200-frame momentary window, so no row can hold a value.
    auto s = loaded (48000, { sine (48000, 14500.0 / 48000.0, 0.5) });
    const std::vector<SessionEvent> events = measureAll (*s);

    const AnalysisItem& loudness = s->item (AnalysisKind::loudness);
    const ObservationArray* momentary = array (loudness, "momentary");
    const ObservationArray* reasons = array (loudness, "momentaryReasons");
    ASSERT_EQ (momentary->rows, 3u);
    // A row without a value is NaN in the series and has its cause at the same index of the
    // matching reasons array.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (std::isnan (momentary->values[k])) << k;
        EXPECT_EQ (reasons->values[k], 4.0) << k;
        EXPECT_EQ (array (loudness, "shortTermReasons")->values[k], 4.0) << k;
    }
    EXPECT_EQ (reading (loudness, "tailFrames")->value, 100.0);

    const AnalysisItem& peaks = s->item (AnalysisKind::clipRuns);
    int perChannel = 0;
    for (std::uint64_t i = 0; i < peaks.readingCount; ++i)
    {
        const std::string_view name = peaks.readings[i].name;
        if (name.find ('[') != std::string_view::npos)
        {
            ++perChannel;
            // With one channel, a bracketed name may only end in index 0; any other index would
            // mean readings for a channel that does not exist.
            EXPECT_EQ (name.substr (name.size() - 3), "[0]") << name;
        }
    }
    // Seven of the thirteen readings are per channel, leaving six for the item as a whole.
    EXPECT_EQ (perChannel, 7);
    EXPECT_EQ (peaks.readingCount, 13u);
}

TEST (MeasureSession, AClippedSourceHandsItsRunOverAndNotesItOnce)
{
    // A 16-bit source clipped at full scale for 10 samples between steep flanks.
    constexpr float top16 = 32767.0f / 32768.0f;
    // Rounds to steps of 1/32768, so that every sample is a value a 16-bit source can hold.
    const auto q16 = [] (double v) { return static_cast<float> (std::round (v * 32768.0) / 32768.0); };
    std::vector<float> x;
    for (int i = 0; i < 1000; ++i)
        x.push_back (q16 (i % 2 == 0 ? 0.01 : -0.01));
    // Nine samples climb from 0.1 to 0.9 of the top value, so the plateau starts at frame 1000 + 9
    // = 1009.
    for (int i = 1; i <= 9; ++i)
        x.push_back (q16 (0.1 * i * top16));
    x.insert (x.end(), 10, top16);
    for (int i = 9; i >= 1; --i)
        x.push_back (q16 (0.1 * i * top16));
    for (int i = 0; i < 44100; ++i) // long enough for a gated loudness, so the run is the one note
        x.push_back (q16 (i % 2 == 0 ? 0.01 : -0.01));

    auto s = loaded (44100, { x });
    const std::vector<SessionEvent> events = measureAll (*s);
    const AnalysisItem& peaks = s->item (AnalysisKind::clipRuns);
    EXPECT_EQ (reading (peaks, "runCount")->value, 1.0);
    EXPECT_EQ (reading (peaks, "storedRunCount")->value, 1.0);
    EXPECT_EQ (reading (peaks, "clippedSamples[0]")->value, 10.0);
    EXPECT_EQ (peaks.rowsFound, 1u);
    EXPECT_EQ (peaks.rowsKept, 1u);
    EXPECT_EQ (peaks.complete, 1);

    const ObservationArray* clips = array (peaks, "clips");
    ASSERT_NE (clips, nullptr);
    ASSERT_EQ (clips->rows, 1u);
    // The run starts at frame 1009 and lasts 10 samples at top16. That level is exact in both
    // float and double, so it can be compared for equality.
    const double expected[6] { 1009.0, 10.0, 0.0, 1.0, top16, 1.0 };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (clips->values[k], expected[k]) << k;

    // Summed over all measured events, a total of 1 shows that the run was handed over once,
    // neither lost nor repeated in a later step.
    std::uint32_t carried = 0;
    for (const auto& e : events)
        if (e.kind == EventKind::measured)
            carried += e.measured.clipCount;
    EXPECT_EQ (carried, 1u);
    EXPECT_EQ (notesOf (events), (std::vector<std::uint16_t> { 411 }));
}

TEST (MeasureSession, MemoryRefusalsSettleTheLoudnessItemAsTheyShould)
{
    const std::vector<float> tone = sine (48000, 4.0, 0.1);

    // The traces are refused: no readings for item 0, whose series still stand.
    auto noTraces = loaded (48000, { tone, tone });
    // Two calls run under the default limit first, so that the refusal hits the traces. Limiting
    // memory before the first call, as in the second half, hits the meter instead.
    measureSignal (*noTraces);
    measureSignal (*noTraces);
    // A limit equal to what is already in use leaves no room for another byte.
    noTraces->limits.memoryLimitBytes = static_cast<std::uint64_t> (noTraces->memoryInUse());
    noTraces->clearEvents();
    measureSignal (*noTraces);
    ASSERT_EQ (noTraces->eventCount(), 2u);
    EXPECT_EQ (noTraces->events()[0].kind, EventKind::failed);
    EXPECT_EQ (noTraces->events()[0].failure.message.id, 303);
    EXPECT_EQ (noTraces->events()[0].failureClass, 3);
    // The default limits return for the rest of the run, yet the traces stay refused: one refusal
    // settles them.
    noTraces->limits = SessionLimits {};
    const std::vector<SessionEvent> events = measureAll (*noTraces);
    const AnalysisItem& item = noTraces->item (AnalysisKind::loudness);
    // The state follows the readings, which are missing here, while the momentary series below is
    // still complete.
    EXPECT_EQ (item.state, ItemState::notRun);
    EXPECT_EQ (item.reason, MeasureReason::memory);
    EXPECT_EQ (array (item, "momentary")->complete, 1);
    // measureAll clears the failed event checked above before its first step, so this 303 is a
    // separate event of kind note.
    EXPECT_EQ (notesOf (events), (std::vector<std::uint16_t> { 303 }));
    EXPECT_EQ (noTraces->item (AnalysisKind::traces).state, ItemState::notRun);
    EXPECT_EQ (noTraces->item (AnalysisKind::traces).reason, MeasureReason::memory);

    // The meter is refused: the readings come from the traces, the series are unusable.
    auto noMeter = loaded (48000, { tone, tone });
    noMeter->limits.memoryLimitBytes = static_cast<std::uint64_t> (noMeter->memoryInUse());
    measureSignal (*noMeter);
    noMeter->limits = SessionLimits {};
    const std::vector<SessionEvent> later = measureAll (*noMeter);
    const AnalysisItem& done = noMeter->item (AnalysisKind::loudness);
    EXPECT_EQ (done.state, ItemState::done);
    EXPECT_NE (reading (done, "integratedLufs"), nullptr);
    EXPECT_EQ (done.complete, 0);
    EXPECT_EQ (array (done, "momentary")->complete, 0);
    // The refused series is still present under its name, with no rows and marked incomplete, so a
    // lookup does not return null.
    EXPECT_EQ (array (done, "momentary")->rows, 0u);
    EXPECT_EQ (notesOf (later), (std::vector<std::uint16_t> { 406 }));
}

TEST (MeasureSession, ANonFiniteSampleIsNotedInTheSeries)
{
    std::vector<float> tone = sine (44100, 2.0, 0.1);
    // Sample 44100 is the first of the second second. With marks every 4410 frames, row 9 ends
    // just before it and row 10 is the first to include it.
    tone[44100] = std::numeric_limits<float>::quiet_NaN();
    auto s = loaded (44100, { tone });
    measureAll (*s);
    const AnalysisItem& item = s->item (AnalysisKind::loudness);
    const ObservationArray* reasons = array (item, "momentaryReasons");
    ASSERT_EQ (reasons->rows, 20u);
    EXPECT_EQ (reasons->values[9], 0.0);
    // The reason lasts to the end of the series. Row 14's 400 ms window starts at frame 48510,
    // already past the bad sample, and is still marked.
    for (std::uint64_t k = 10; k < 20; ++k)
    {
        EXPECT_EQ (reasons->values[k], 5.0) << k;
        EXPECT_TRUE (std::isnan (array (item, "momentary")->values[k])) << k;
    }
}

namespace
{
std::vector<SessionEvent> buildAll (Session& s, int& steps)
{
    std::vector<SessionEvent> events;
    steps = 0;
    // The envelope is null before the first call. A refused build must also leave an envelope with
    // done set, or this loop would run to its cap.
    while (steps < 100000 && (s.envelope == nullptr || s.envelope->done == 0))
    {
        s.clearEvents();
        buildEnvelopeIndex (s);
        events.insert (events.end(), s.events(), s.events() + s.eventCount());
        ++steps;
    }
    return events;
}
} // namespace

TEST (MeasureSession, TheEnvelopeIndexIsBuiltInStepsAndPublished)
{
    struct Case
    {
        std::uint32_t channels;
        std::uint64_t frames;
        std::uint64_t memoryLimit;  // 0: the default
        ItemState state;
        MeasureReason reason;
        std::uint16_t statusTerm;
        int steps;
    };
    // 3000 frames take one planning step and appends of 1024, 1024 and 952, four in all. A refused
    // case ends in its first step.
    const Case cases[] = {
        { 1, 1, 0, ItemState::done, MeasureReason::none, 26, 2 },         // one frame: planned, then one append
        { 2, 3000, 0, ItemState::done, MeasureReason::none, 26, 4 },      // three appends of at most 1024 frames
        { 3, 100, 0, ItemState::notRun, MeasureReason::unsupported, 27, 1 },       // three channels cannot be indexed
        { 1, 100, 1, ItemState::notRun, MeasureReason::memory, 32, 1 },      // no memory to spare
    };
    for (const Case& c : cases)
    {
        auto s = loaded (48000, std::vector<std::vector<float>> (c.channels, std::vector<float> (c.frames, 0.25f)));
        if (c.memoryLimit != 0)
            s->limits.memoryLimitBytes = c.memoryLimit;
        int steps = 0;
        const std::vector<SessionEvent> events = buildAll (*s, steps);
        const AnalysisItem& item = s->item (AnalysisKind::waveform);
        EXPECT_EQ (steps, c.steps) << c.frames;
        EXPECT_EQ (item.state, c.state) << c.frames;
        EXPECT_EQ (item.reason, c.reason) << c.frames;
        // Guards the indexing from the end below. The finished event comes just before the closing
        // note, for refused builds as well as completed ones.
        ASSERT_GE (events.size(), 3u);
        const SessionEvent& note = events.back();
        EXPECT_EQ (note.kind, EventKind::note);
        EXPECT_EQ (note.note.message.id, 413);
        EXPECT_EQ (note.note.message.arguments[0].termId, 33);
        EXPECT_EQ (note.note.message.arguments[1].termId, c.statusTerm);
        EXPECT_TRUE (note.note.message.matchesRow (*findMessageRow (413))); // the analyzer, then its status
        EXPECT_EQ (events[events.size() - 2].kind, EventKind::analysisFinished);
        EXPECT_EQ (events[events.size() - 2].analysisKind, AnalysisKind::waveform);
        // The level trace is available only after a successful build, so a refusal must leave it
        // null.
        EXPECT_EQ (s->levelTrace() != nullptr, c.state == ItemState::done);
        if (c.state == ItemState::done)
        {
            EXPECT_EQ (item.frames, c.frames);
            ASSERT_EQ (item.readingCount, 4u);
            EXPECT_EQ (reading (item, "rightPresent")->value, c.channels == 2 ? 1.0 : 0.0);
            // The root must count every frame, including those of a last append shorter than 1024.
            EXPECT_EQ (s->levelTrace()->root()->signals[0].count, c.frames);
        }
    }
}
