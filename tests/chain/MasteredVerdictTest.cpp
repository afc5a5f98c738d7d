/*
 * Checks gradeAlreadyMastered, which judges from a source's readings whether it seems mastered,
 * how it clips and whether a delivery with its own gain applies, and writes its findings as notes.
 * Source builds the readings and hands them over as a FindingContext; settingsFor picks the target
 * and, if asked, another loudness mode. The last two arguments are own loudness and peak levels,
 * NaN when unset. Notes fill two lists of two in order, which notesOf joins and renders, so the
 * expected texts pin order and rounding too.
 */
#include "core/chain/MasteredVerdict.h"
#include "core/tuning/sections/TargetRecord.h"
#include "core/messages/MessageWriter.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;
using config::LoudnessMode;

namespace
{
constexpr double unset = std::numeric_limits<double>::quiet_NaN();

const std::string noClipping = "No clipping: no clipped runs, no samples at full scale and no true peak above 0 dBTP.";

// Reads by count, since slots past the count hold no note. The second list continues the first, so
// joining them this way keeps the order in which the notes were added.
std::vector<std::string> notesOf (const MasteredVerdict& v)
{
    std::vector<std::string> texts;
    for (std::uint8_t i = 0; i < v.noteCount; ++i)
        texts.push_back (renderMessage (v.notes[i], 0));
    for (std::uint8_t i = 0; i < v.moreNoteCount; ++i)
        texts.push_back (renderMessage (v.moreNotes[i], 0));
    return texts;
}

/** A source of this loudness and true peak, no clipped run and a sample peak of 0.9. */
struct Source
{
    SourceItems items;

    // With the defaults and a peak of at most 0 dBTP the verdict is noClipping; the tests of other
    // notes build on that.
    Source (double lufs, double peak, double runs = 0.0, double samplePeak = 0.9)
    {
        items.loudness (lufs, peak);
        items.set (AnalysisKind::clipRuns, ItemState::done, { { "runCount", runs }, { "samplePeak", samplePeak } });
    }

    // The context points into items, so the Source has to outlive it. A smaller itemCount hides
    // the later items, though they are set.
    FindingContext context (std::uint64_t itemCount = analysisKindCount) const
    {
        FindingContext c;
        c.items = items.items.data();
        c.itemCount = itemCount;
        c.channels = 2;
        c.sampleRate = 48000;
        c.frames = 48000 * 60;
        c.bitDepth = 24;
        return c;
    }
};

SessionSettings settingsFor (std::string_view target, std::optional<LoudnessMode> mode = std::nullopt)
{
    SessionSettings s;
    s.targetIndex = *engineTuning()->targetIndexOf (target);
    if (mode)
        s.modeOverride = { static_cast<std::uint8_t> (*mode), true };
    return s;
}
} // namespace

TEST (MasteredVerdict, AlreadyMasteredIsStrictlyLoud)
{
    const Source mastered (-9.0, -0.8);
    const MasteredVerdict v = gradeAlreadyMastered (mastered.context(), nullptr, unset, unset);
    EXPECT_TRUE (v.judged);
    EXPECT_TRUE (v.alreadyMastered);
    // PLR is the true peak less the loudness: -0.8 + 9.0 = 8.2.
    EXPECT_NEAR (v.plrDb.value, 8.2, 1e-12);
    EXPECT_EQ (v.clipping, ClippingVerdict::noClipping);
    EXPECT_EQ (v.clippingReason, MeasureReason::none);
    EXPECT_EQ (v.deliveryCase, DeliveryCase::none);
    EXPECT_EQ (notesOf (v), (std::vector<std::string> {
                                noClipping, "The source seems already mastered: \u22129.0\u00a0LUFS, with peaks at \u22120.8\u00a0dBTP." }));

    // Each limit is strict: at the loudness, at the peak or at the PLR limit a source is not mastered.
    const struct
    {
        double lufs, peak;
        bool mastered;
    } cases[] = { { -12.0, -0.8, false }, { -9.0, -1.5, false }, { -11.0, 0.0, false }, { -11.0, -0.1, true } };
    // The rows put the limits at -12 LUFS, -1.5 dBTP and a PLR of 11 dB: 0.0 + 11.0 just fails,
    // while -0.1 + 11.0 = 10.9 passes. A source that fails a limit still counts as judged.
    for (const auto& c : cases)
    {
        const Source s (c.lufs, c.peak);
        const MasteredVerdict n = gradeAlreadyMastered (s.context(), nullptr, unset, unset);
        EXPECT_TRUE (n.judged);
        EXPECT_EQ (n.alreadyMastered, c.mastered) << c.lufs << " " << c.peak;
    }
}

TEST (MasteredVerdict, ClippingKinds)
{
    const struct
    {
        double runs, samplePeak, truePeak;
        ClippingVerdict verdict;
        std::string note;
    } cases[] = {
        { 3.0, 1.0, 0.4, ClippingVerdict::realClipping, "Real clipping: the source holds runs of clipped samples." },
        { 0.0, 1.0, -3.0, ClippingVerdict::sampleOvers, "Sample overs: samples reach full scale, but there are no clipped runs." },
        { 0.0, 0.98, 0.4, ClippingVerdict::interSampleOvers,
          "Inter-sample overs: no sample reaches full scale, but the true peak is 0.4\u00a0dBTP." },
        { 0.0, 0.98, 0.0, ClippingVerdict::noClipping, noClipping },
    };
    // The kinds have a rank: the first row has clipped runs, full-scale samples and a peak above 0
    // at once, and the runs win. In the second, samples at full scale decide although the true
    // peak is low. A peak of exactly 0.0 is not an over.
    for (const auto& c : cases)
    {
        // -20 LUFS is too quiet for the mastered note, so the clipping note has to be the only
        // one.
        const Source s (-20.0, c.truePeak, c.runs, c.samplePeak);
        const MasteredVerdict v = gradeAlreadyMastered (s.context(), nullptr, unset, unset);
        EXPECT_EQ (v.clipping, c.verdict) << c.note;
        EXPECT_EQ (notesOf (v), std::vector<std::string> { c.note });
    }

    // Without the clip-run item the clipping stays unchecked, pending.
    const Source s (-20.0, -3.0);
    // Only the first item is visible, so the clip runs that Source did set are not seen and read
    // as pending, not as zero runs.
    const MasteredVerdict v = gradeAlreadyMastered (s.context (1), nullptr, unset, unset);
    EXPECT_EQ (v.clipping, ClippingVerdict::unchecked);
    EXPECT_EQ (v.clippingReason, MeasureReason::pending);
    EXPECT_EQ (notesOf (v), std::vector<std::string> { "Clipping: not checked \u2014 the measurement has not finished yet." });

    // Without loudness readings nothing is judged.
    SourceItems empty;
    FindingContext c;
    c.items = empty.items.data();
    c.itemCount = analysisKindCount;
    const MasteredVerdict bare = gradeAlreadyMastered (c, nullptr, unset, unset);
    EXPECT_FALSE (bare.judged);
    EXPECT_FALSE (bare.integratedLufs.present);
    EXPECT_EQ (bare.clipping, ClippingVerdict::unchecked);
}

TEST (MasteredVerdict, DeliveryCeilingOfAMasteredSource)
{
    const struct
    {
        double lufs, peak, gain;
        std::string note;
    } cases[] = {
        { -9.0, -0.8, -1.2,
          "The mastered source is delivered with a gain of \u22121.2\u00a0dB, which brings its peaks under the ceiling of "
          "\u22122.0\u00a0dBTP." },
        { -11.5, -1.4, -0.6,
          "The mastered source is delivered with a gain of \u22120.6\u00a0dB, which brings its peaks under the ceiling of "
          "\u22122.0\u00a0dBTP." },
    };
    const SessionSettings streaming = settingsFor ("spotify"); // -14 LUFS
    // The gain is the ceiling less the peak: -2.0 + 0.8 = -1.2 and -2.0 + 1.4 = -0.6. The loudness
    // does not enter into it: the first source ends at -10.2 LUFS, not at the target's -14.
    for (const auto& c : cases)
    {
        const Source s (c.lufs, c.peak);
        const MasteredVerdict v = gradeAlreadyMastered (s.context(), &streaming, unset, unset);
        EXPECT_EQ (v.deliveryCase, DeliveryCase::changed);
        ASSERT_TRUE (v.ceilingDbtp.present && v.gainDb.present);
        EXPECT_EQ (v.ceilingDbtp.value, -2.0);
        EXPECT_NEAR (v.gainDb.value, c.gain, 1e-12);
        // Clipping and the mastered note fill the first list; the delivery note comes third.
        ASSERT_EQ (v.noteCount, 2);
        // Checked before moreNotes[0] is read, as the slot means nothing at a count of 0.
        ASSERT_EQ (v.moreNoteCount, 1);
        EXPECT_EQ (renderMessage (v.moreNotes[0], 0), c.note);
    }

    const Source s (-9.0, -0.8);
    // A max mode aims at -5 LUFS: louder than the source, so no delivery is chosen.
    const SessionSettings max = settingsFor ("maxClean");
    const MasteredVerdict louder = gradeAlreadyMastered (s.context(), &max, unset, unset);
    EXPECT_EQ (louder.deliveryCase, DeliveryCase::none);
    EXPECT_FALSE (louder.ceilingDbtp.present || louder.gainDb.present);
    ASSERT_EQ (louder.moreNoteCount, 1);
    EXPECT_EQ (renderMessage (louder.moreNotes[0], 0),
               "The target is louder than this already mastered source: mastering will push it further.");

    // A broadcast standard's target gets no delivery choice.
    const SessionSettings broadcast = settingsFor ("ebu");
    const MasteredVerdict spec = gradeAlreadyMastered (s.context(), &broadcast, unset, unset);
    EXPECT_EQ (spec.deliveryCase, DeliveryCase::none);
    // Unlike the max mode, this target gets no note about its loudness either.
    EXPECT_EQ (spec.moreNoteCount, 0);

    // A source that is not mastered gets nothing for a target of another mode.
    const Source open (-16.0, -3.0);
    const MasteredVerdict none = gradeAlreadyMastered (open.context(), &streaming, unset, unset);
    EXPECT_EQ (none.deliveryCase, DeliveryCase::none);
    EXPECT_EQ (notesOf (none), std::vector<std::string> { noClipping });
}

TEST (MasteredVerdict, Curve4LandingNotes)
{
    const SessionSettings clean = settingsFor ("spotify", LoudnessMode::curve4Clean); // ceiling -1 dBTP
    const std::string mastered105 = "The source seems already mastered: \u221210.5\u00a0LUFS, with peaks at \u22120.5\u00a0dBTP.";
    const struct
    {
        const char* what;
        // Own levels take the place of the mode's -11 LUFS, as the rows with -14 show; -41 is out
        // of range and gives no delivery.
        double lufs, peak, ownLufs, ownTp;
        DeliveryCase deliveryCase;
        double gain;
        std::vector<std::string> notes;
    } cases[] = {
        { "as is, peaks only", -10.5, -0.5, unset, unset, DeliveryCase::changed, 0.0,
          { noClipping, mastered105, "Already as loud as this mode (\u221211.0\u00a0LUFS): peaks only, limiter 0.6\u00a0dB." } },
        { "over the budget", -10.5, 1.0, unset, unset, DeliveryCase::none, 0.0,
          { "Inter-sample overs: no sample reaches full scale, but the true peak is 1.0\u00a0dBTP.",
            "Already as loud as this mode (\u221211.0\u00a0LUFS), but its peaks are 2.2\u00a0dB over the ceiling: mastered." } },
        { "quiet, held", -20.0, -3.0, -14.0, -1.0, DeliveryCase::changed, 3.85,
          { noClipping, "Target \u221214.0\u00a0LUFS is a ceiling: gain 3.8\u00a0dB, limiter 2.0\u00a0dB on the peaks, nothing else.",
            "The limiter stops at 2.0\u00a0dB: the master stays 2.2\u00a0LU under the target." } },
        { "quiet, gain only", -20.0, -8.0, -14.0, -1.0, DeliveryCase::changed, 6.0,
          { noClipping, "Target \u221214.0\u00a0LUFS is a ceiling: gain 6.0\u00a0dB, limiter 0.0\u00a0dB on the peaks, nothing else." } },
        { "own levels out of range", -20.0, -3.0, -41.0, -1.0, DeliveryCase::none, 0.0, { noClipping } },
        { "quieter than the mode", -12.0, -3.0, unset, unset, DeliveryCase::none, 0.0, { noClipping } },
    };
    // The numbers fit a limiter aim of -1.15 dBTP, 0.15 under the ceiling. As is: -0.5 + 1.15 =
    // 0.65 dB of limiting. Over the budget: 1.0 + 1.15 = 2.15, more than the 2.0 allowed. Held:
    // reaching -14 would take 6 dB, but peaks at -3 may end only 2.0 above the aim, so the gain is
    // 3.85 and 2.15 LU are missing. Gain only: -8 + 6 = -2 needs no limiting.
    for (const auto& c : cases)
    {
        const Source s (c.lufs, c.peak);
        const MasteredVerdict v = gradeAlreadyMastered (s.context(), &clean, c.ownLufs, c.ownTp);
        EXPECT_EQ (v.deliveryCase, c.deliveryCase) << c.what;
        // A gain of 0.0 dB is still a gain: the first row needs it present.
        EXPECT_EQ (v.gainDb.present, c.deliveryCase != DeliveryCase::none) << c.what;
        if (c.deliveryCase != DeliveryCase::none)
        {
            EXPECT_NEAR (v.gainDb.value, c.gain, 1e-12) << c.what;
            EXPECT_EQ (v.ceilingDbtp.value, -1.0) << c.what;
        }
        // The row over the budget has no mastered note, because its PLR of 1.0 + 10.5 = 11.5 is
        // above the limit.
        EXPECT_EQ (notesOf (v), c.notes) << c.what;
    }
}

TEST (MasteredVerdict, NotesInOrder)
{
    // A mastered source whose spectrum ends in a wall: clipping, former lossy, mastered, delivery.
    Source s (-9.0, -0.8);
    // The wall adds a note ahead of the mastered one, which therefore moves to the second list,
    // and both lists are full.
    s.items.set (AnalysisKind::forensics, ItemState::done,
                 { { "wall.valid", 1.0 }, { "wall.cutoffHz", 16000.0 }, { "wall.dropDb", 40.0 }, { "wall.cutoffFractionOfNyquist", 0.66 } });
    const SessionSettings streaming = settingsFor ("spotify");
    const MasteredVerdict v = gradeAlreadyMastered (s.context(), &streaming, unset, unset);
    EXPECT_EQ (notesOf (v),
               (std::vector<std::string> {
                   noClipping, "The source seems to have been through lossy coding: its spectrum ends in a wall.",
                   "The source seems already mastered: \u22129.0\u00a0LUFS, with peaks at \u22120.8\u00a0dBTP.",
                   "The mastered source is delivered with a gain of \u22121.2\u00a0dB, which brings its peaks under the ceiling of "
                   "\u22122.0\u00a0dBTP." }));
    EXPECT_EQ (v.noteCount, 2);
    EXPECT_EQ (v.moreNoteCount, 2);
}

TEST (MasteredVerdict, NotesBeyondBothListsAreDropped)
{
    MasteredVerdict v;
    // Ids 1 and 2 go to the first list, 3 and 4 to the second; the fifth is dropped without
    // changing a count.
    for (std::uint16_t id = 1; id <= 5; ++id)
        appendVerdictNote (v, makeMessage (id));
    EXPECT_EQ (v.noteCount, 2);
    EXPECT_EQ (v.moreNoteCount, 2);
    EXPECT_EQ (v.notes[1].id, 2);
    EXPECT_EQ (v.moreNotes[1].id, 4);
}
