/*
 * Checks how a TrackModel holds a track's report, position, service, listen mode, source and wave
 * view, and which listener callback each setter raises. Most tests put a model and a counting
 * listener together, call setters, then compare both the model's state and the complete set of
 * counts, so an unexpected callback fails as surely as a missing one. Reports are built by hand
 * with fixed readings, and nothing is measured. The setters differ on repeats: position and source
 * tell every time, listen mode and wave view only on a change.
 */
#include "core/measure/CoreTargets.h"
#include "dorvel/app/TrackModel.h"

#include "Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet;
using namespace tamblet::dorvel;

namespace
{
using apptest::services;

/** A measured file of the given length with every service's verdict on -10 LUFS. */
Measured measuredOf (double seconds)
{
    // The verdicts are made from the shared services() list, not from the rows of the model that
    // later receives the report. A model with an empty list can therefore hold a report that has
    // verdicts.
    Measured measured;
    measured.path = "/music/mix.wav";
    measured.report.sampleRate = 48000.0;
    measured.report.channels = 2;
    measured.report.seconds = seconds;
    measured.report.integratedLufs = -10.0;
    measured.report.truePeakDbtp = -0.5;
    measured.verdicts = verdictsFor (services(), measured.report);
    return measured;
}

/** A measurement still running: the length so far, no verdicts yet. */
Measured partialOf (double seconds)
{
    // Only the verdicts are dropped. The loudness and peak readings stay, so a partial differs
    // from a finished report of the same length in its verdict list alone.
    Measured partial = measuredOf (seconds);
    partial.verdicts.clear();
    return partial;
}

/** How often each callback was told. */
struct Told
{
    // Equality compares all six counts. An expectation such as Told { .position = 2 } therefore
    // also states that the other five callbacks stayed at zero.
    int report = 0, position = 0, service = 0, listen = 0, source = 0, waveView = 0;
    bool operator== (const Told&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints named counts instead of raw
// bytes.
std::ostream& operator<< (std::ostream& out, const Told& t)
{
    return out << "report " << t.report << ", position " << t.position << ", service " << t.service << ", listen "
               << t.listen << ", source " << t.source << ", waveView " << t.waveView;
}

struct Counter : TrackModel::Listener
{
    void reportChanged() override { ++told.report; }
    void positionChanged() override { ++told.position; }
    void serviceChanged() override { ++told.service; }
    void listenChanged() override { ++told.listen; }
    void sourceChanged() override { ++told.source; }
    void waveViewChanged() override { ++told.waveView; }
    // Public so that a test can reset it with told = {} after its set-up calls and count only what
    // follows.
    Told told;
};

/** A model with a counter registered, left again at the end. */
struct Watched
{
    // Both members are constructed before this body runs, so the address registered is that of a
    // finished counter.
    explicit Watched (const std::vector<StreamingService>& rows = services()) : model (rows) { model.listeners().add (&counter); }
    // The counter is declared after the model and so destroyed before it. Removing it here keeps
    // the model from holding a pointer to a dead listener.
    ~Watched() { model.listeners().remove (&counter); }
    TrackModel model;
    Counter counter;
};
} // namespace

TEST (TrackModel, StartsEmptyWithTheFirstServiceChosen)
{
    const TrackModel model (services());
    EXPECT_FALSE (model.report().has_value());
    EXPECT_FALSE (model.measuring());
    EXPECT_EQ (model.position(), 0.0);
    EXPECT_EQ (model.listen(), 0);
    EXPECT_TRUE (model.source().empty());
    EXPECT_EQ (model.waveView(), WaveView {});
    // The line above would still pass if the default itself changed, since both sides would change
    // together. This one pins the number.
    EXPECT_EQ (model.waveView().method, 3);
    ASSERT_FALSE (services().empty());
    EXPECT_EQ (model.chosenServiceKey(), services().front().key);
    // Compares addresses: the model hands out a pointer into the caller's list, not into a copy,
    // so the list has to outlive the model.
    EXPECT_EQ (model.chosenService(), &services().front());
    EXPECT_EQ (model.chosenServiceReading(), nullptr);
}

TEST (TrackModel, PositionIsClampedToTheReportAndToldEveryTime)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // An empty length means no report is set at all, which is a different case from a report whose
    // length is 0.0.
    struct Case { const char* what; std::optional<double> length; double asked; double expected; };
    // The infinities clamp like any other number, but NaN compares false with everything and would
    // pass through a plain clamp. It has to end as 0.0, whether it is the position asked for or
    // the report's length.
    for (const Case& c : { Case { "below zero", 10.0, -1.0, 0.0 },
                           Case { "inside", 10.0, 4.5, 4.5 },
                           Case { "at the end", 10.0, 10.0, 10.0 },
                           Case { "beyond the length", 10.0, 12.0, 10.0 },
                           Case { "endless", 10.0, infinity, 10.0 },
                           Case { "endless below", 10.0, -infinity, 0.0 },
                           Case { "not a number", 10.0, std::nan (""), 0.0 },
                           Case { "no report, forward", std::nullopt, 5.0, 0.0 },
                           Case { "no report, back", std::nullopt, -1.0, 0.0 },
                           Case { "a report of nothing", 0.0, 3.0, 0.0 },
                           Case { "a damaged length", -4.0, 3.0, 0.0 },
                           Case { "a length that is not a number", std::nan (""), 3.0, 0.0 } })
    {
        SCOPED_TRACE (c.what);
        Watched watched;
        if (c.length.has_value())
            watched.model.setReport (measuredOf (*c.length));
        // setReport has already told the counter, so the counts start afresh here.
        watched.counter.told = {};
        watched.model.setPosition (c.asked);
        EXPECT_EQ (watched.model.position(), c.expected);
        // The same request again leaves the position where it was and is still told. For "beyond
        // the length", 12.0 becomes 10.0 both times and the count is 2.
        watched.model.setPosition (c.asked);
        EXPECT_EQ (watched.counter.told, (Told { .position = 2 }));
    }
}

TEST (TrackModel, ReportsResetThePosition)
{
    Watched watched;
    TrackModel& model = watched.model;

    model.setPartial (partialOf (30.0));
    model.setPosition (4.0);
    // The old position of 4.0 would fit in 60 seconds, so the 0.0 expected below can only come
    // from a reset, not from clamping.
    model.setPartial (partialOf (60.0));
    EXPECT_TRUE (model.measuring());
    EXPECT_EQ (model.position(), 0.0);
    EXPECT_EQ (model.chosenServiceReading(), nullptr);

    model.setPosition (6.0);
    // Makes sure the position has really left zero; otherwise the check after setReport would
    // prove nothing.
    ASSERT_EQ (model.position(), 6.0);
    model.setReport (measuredOf (180.0));
    EXPECT_FALSE (model.measuring());
    EXPECT_EQ (model.position(), 0.0);
    ASSERT_TRUE (model.report().has_value());
    EXPECT_EQ (model.report()->report.seconds, 180.0);

    model.setPosition (100.0);
    model.clear();
    EXPECT_FALSE (model.report().has_value());
    EXPECT_FALSE (model.measuring());
    EXPECT_EQ (model.position(), 0.0);
    // Clearing a model that is already empty is told as well. The five report calls are two
    // partials, one report and two clears. The three position calls are the three setPosition
    // calls, so a reset to zero raises no positionChanged of its own.
    model.clear();
    EXPECT_EQ (watched.counter.told, (Told { .report = 5, .position = 3 }));
}

// The report's time is when it reached the model, by the model's clock: each partial and the
// final report take the clock's time then, later reads keep it, and clearing drops it.
TEST (TrackModel, AReportKeepsTheTimeItArrived)
{
    TrackModel model (services());
    // juce::Time counts months from 0, so 4 is May. The last argument, false, reads the fields as
    // UTC.
    const juce::Time first (2024, 4, 1, 12, 34, 56, 789, false), last (2024, 4, 1, 12, 35, 2, 5, false);
    juce::Time now = first;
    // The clock captures the variable by reference, so assigning to now moves the model's time.
    model.clock = [&now] { return now; };
    EXPECT_EQ (model.reportTime(), juce::Time());

    model.setPartial (partialOf (30.0));
    EXPECT_EQ (model.reportTime(), first);
    now = last;
    model.setReport (measuredOf (60.0));
    // Moves the clock far ahead before the other setters run. A model that read the clock on
    // request, or stamped the time in every setter, would answer 2030 below.
    now = juce::Time (2030, 0, 1, 0, 0);
    model.setPosition (5.0);
    model.setListenAs (1);
    EXPECT_EQ (model.reportTime(), last);

    model.clear();
    EXPECT_EQ (model.reportTime(), juce::Time());
}

TEST (TrackModel, TheChosenServiceReadingIsThatServicesVerdict)
{
    Watched watched;
    watched.model.setReport (measuredOf (30.0));
    // Points into the verdicts of the report the model holds, as the address check at the end
    // shows, so it must not be kept once that report is replaced or cleared.
    const Verdict* reading = watched.model.chosenServiceReading();
    ASSERT_NE (reading, nullptr);
    EXPECT_EQ (reading->key, services().front().key);
    EXPECT_EQ (reading->name, services().front().name);
    // The verdicts come in the service order, so the first one is the first service's.
    EXPECT_EQ (reading, &watched.model.report()->verdicts.front());
}

TEST (TrackModel, AnEmptyServiceListChoosesNothing)
{
    // Static, so the list outlives the model that refers to it.
    static const std::vector<StreamingService> none;
    Watched watched (none);
    EXPECT_TRUE (watched.model.chosenServiceKey().empty());
    EXPECT_EQ (watched.model.chosenService(), nullptr);
    watched.model.setReport (measuredOf (30.0));
    // The report does carry verdicts, so the null reading below comes from having no chosen
    // service and not from an empty verdict list.
    ASSERT_FALSE (watched.model.report()->verdicts.empty());
    EXPECT_EQ (watched.model.chosenServiceReading(), nullptr);
}

TEST (TrackModel, ListenModeIsToldOnlyWhenItChanges)
{
    Watched watched;
    // 0 is already the starting mode, so this call is silent. Of the four calls only 0 to 1 and 1
    // to 0 change anything, which gives the count of 2.
    watched.model.setListenAs (0);
    EXPECT_EQ (watched.counter.told, Told {});
    watched.model.setListenAs (1);
    watched.model.setListenAs (1);
    EXPECT_EQ (watched.model.listen(), 1);
    watched.model.setListenAs (0);
    EXPECT_EQ (watched.model.listen(), 0);
    EXPECT_EQ (watched.counter.told, (Told { .listen = 2 }));
}

TEST (TrackModel, AnEqualWaveViewTellsNobody)
{
    // Each case edits a default view; differs says whether the result should count as a change
    // from the view the model starts with.
    struct Case { const char* what; void (*change) (WaveView&); bool differs; };
    for (const Case& c : { Case { "the same view", [] (WaveView&) {}, false },
                           Case { "a zero number of the other sign", [] (WaveView& v) { v.numbers[1] = -0.0; }, false },
                           Case { "method", [] (WaveView& v) { v.method = 0; }, true },
                           Case { "scale", [] (WaveView& v) { v.scale = 4; }, true },
                           Case { "colour", [] (WaveView& v) { v.colour = 1; }, true },
                           Case { "channels", [] (WaveView& v) { v.channels = 2; }, true },
                           Case { "a curve flag", [] (WaveView& v) { v.curveFlags[3] = false; }, true },
                           Case { "a number", [] (WaveView& v) { v.numbers[0] = 0.25; }, true } })
    {
        SCOPED_TRACE (c.what);
        Watched watched;
        WaveView view;
        c.change (view);
        watched.model.setWaveView (view);
        EXPECT_EQ (watched.counter.told.waveView, c.differs ? 1 : 0);
        if (c.differs)
        {
            EXPECT_EQ (watched.model.waveView(), view);
        }
        // By now the model holds an equal view in every case, so the second call must leave the
        // count where it was.
        watched.model.setWaveView (view);
        EXPECT_EQ (watched.counter.told, (Told { .waveView = c.differs ? 1 : 0 }));
    }
}

TEST (TrackModel, TheSourceIsToldEvenWhenUnchanged)
{
    Watched watched;
    watched.model.setSource ("Mix 3.wav");
    watched.model.setSource ("Mix 3.wav");
    EXPECT_EQ (watched.model.source(), "Mix 3.wav");
    // Emptying the source is told like any other call, which makes three calls and three
    // callbacks.
    watched.model.setSource ({});
    EXPECT_TRUE (watched.model.source().empty());
    EXPECT_EQ (watched.counter.told, (Told { .source = 3 }));
}

TEST (TrackModel, AListenerRemovedDuringACallIsSkipped)
{
    // Each removes the other when told, so whichever is told first keeps the other from being told.
    struct Remover : Counter
    {
        void positionChanged() override
        {
            // Counts before removing the other, so the sum checked below covers every callback
            // that was delivered.
            Counter::positionChanged();
            model->listeners().remove (other);
        }
        TrackModel* model = nullptr;
        Remover* other = nullptr;
    };
    TrackModel model (services());
    Remover first, second;
    first.model = second.model = &model;
    first.other = &second;
    second.other = &first;
    model.listeners().add (&first);
    model.listeners().add (&second);
    model.setPosition (1.0);
    // Holds for either calling order: whichever listener comes first removes the other, and one
    // callback is delivered in total.
    EXPECT_EQ (first.told.position + second.told.position, 1);
    EXPECT_EQ (model.listeners().size(), 1);
    // One listener is still registered, and both are destroyed before the model because they are
    // declared after it. Clearing the list leaves no pointer to them behind.
    model.listeners().clear();
}
