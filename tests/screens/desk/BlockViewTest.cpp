#include "BlockFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tamblet::brimvale;
using blockfixture::BlockViewTest;
using blockfixture::dot;
using blockfixture::resultFor;

// The original has no download, fit or delete; "Add note" always, "Show notes" once it has notes.
TEST_F (BlockViewTest, TheOriginalsMenu)
{
    auto& original = block (0);
    original.onFit = [] (int) {};
    auto texts = itemTexts (original.menu());
    EXPECT_EQ (texts, (std::vector<juce::String> { "Add note", "-", "Hide" }));

    desk.notes().add (Notes::Track (0), "the intro", 1000);
    texts = itemTexts (original.menu());
    EXPECT_EQ (texts, (std::vector<juce::String> { "Add note", "Show notes", "-", "Hide" }));
}

// A made master of a mode offers its download, its notes, the precise fit (disabled while the
// desk cannot fit it, absent without a fit callback) and its deletion.
TEST_F (BlockViewTest, AMastersMenu)
{
    const int m = put ("curve4Clean", "Clean", MasterState::queued);
    make (at (m), -11.0, -1.0);
    at (m).damageGrade = 0;
    at (m).damage.reset();
    auto& view = block (m);
    ASSERT_FALSE (desk.canFit (m)) << "an ungraded master cannot be fitted";

    auto texts = itemTexts (view.menu());
    EXPECT_FALSE (has (texts, "Optimize loudness/damage more precisely"));
    EXPECT_TRUE (has (texts, "Download " + juce::String::fromUTF8 ("\xC2\xB7") + " WAV 24-bit"));
    EXPECT_TRUE (has (texts, "Add note"));
    EXPECT_TRUE (has (texts, "Delete"));

    int fitted = 0;
    view.onFit = [&] (int) { ++fitted; };
    const auto menu = view.menu();
    const auto* fit = findItem (menu, "Optimize loudness/damage more precisely");
    ASSERT_NE (fit, nullptr);
    EXPECT_FALSE (fit->isEnabled);
    const auto* remove = findItem (menu, "Delete");
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (remove->colour, juce::Colour (0xffff9a9au));

    // A queued master is not settled: no notes, no download.
    const int queued = put ("spotify", "Spotify", MasterState::queued);
    texts = itemTexts (block (queued).menu());
    EXPECT_EQ (texts, (std::vector<juce::String> { "Hide", "Delete" }));
}

// The menu's actions hold the block weakly: once the block is gone, choosing one does nothing.
TEST_F (BlockViewTest, AMenuActionAfterTheBlocksDeletionDoesNothing)
{
    const int m = put ("spotify", "Spotify", MasterState::queued);
    make (at (m), -14.0, -1.0);
    const int number = m;
    int asked = 0;
    auto& view = block (number);
    view.onNotes = [&] (int, bool) { ++asked; };
    const auto menu = view.menu();
    const auto* hide = findItem (menu, "Hide");
    const auto* remove = findItem (menu, "Delete");
    const auto* note = findItem (menu, "Add note");
    ASSERT_TRUE (hide != nullptr && remove != nullptr && note != nullptr);
    blocks.clear();
    hide->action();
    remove->action();
    note->action();
    ASSERT_NE (desk.find (number), nullptr);
    EXPECT_FALSE (desk.find (number)->hidden);
    EXPECT_EQ (asked, 0);

    // While the block lives, the same actions act.
    auto& again = block (number);
    const auto live = again.menu();
    findItem (live, "Hide")->action();
    EXPECT_TRUE (desk.find (number)->hidden);
    findItem (live, "Delete")->action();
    EXPECT_EQ (desk.find (number), nullptr);
}

// Only a made master becomes active on a click; after a drag that panned the view, no click.
TEST_F (BlockViewTest, AClickActivatesOnlyAMadeMaster)
{
    const int queued = put ("spotify", "Spotify", MasterState::queued);
    const int failed = put ("tidal", "Tidal", MasterState::failed);
    const int made = put ("cd", "CD", MasterState::queued);
    make (at (made), -9.0, -0.3);
    const int queuedNumber = queued, failedNumber = failed, madeNumber = made;
    const juce::Point<float> inPlot (500.0f, 80.0f);

    auto& a = block (queuedNumber);
    snapshot (a);
    click (a, inPlot);
    EXPECT_EQ (desk.active(), 0);
    auto& b = block (failedNumber);
    snapshot (b);
    click (b, inPlot);
    EXPECT_EQ (desk.active(), 0);

    auto& c = block (madeNumber);
    snapshot (c);
    desk.setView (0.2, 0.4);
    c.mouseDown (event (c, inPlot, inPlot, false));
    c.mouseDrag (event (c, inPlot + juce::Point<float> (60.0f, 0.0f), inPlot, true));
    EXPECT_LT (desk.viewFrom(), 0.2) << "the drag panned";
    c.mouseUp (event (c, inPlot + juce::Point<float> (60.0f, 0.0f), inPlot, true, {}));
    EXPECT_EQ (desk.active(), 0);

    click (c, inPlot);
    EXPECT_EQ (desk.active(), madeNumber);
}

// Dragged past the plot, the play line seeks on past the view and stops at the track's ends.
TEST_F (BlockViewTest, DraggingThePlayLineSeeksWithinTheTrack)
{
    auto& original = block (0);
    std::vector<double> seeks;
    original.onSeek = [&] (double s) { seeks.push_back (s); };
    desk.setView (0.25, 0.75);
    track.setPosition (50.0);
    snapshot (original);
    const auto plot = blockPlotArea (original.getLocalBounds().toFloat());
    const juce::Point<float> line (plot.getCentreX(), 60.0f);
    ASSERT_TRUE (original.nearPlayLine (line));
    ASSERT_FALSE (original.nearPlayLine (line + juce::Point<float> (10.0f, 0.0f)));

    original.mouseDown (event (original, line, line, false));
    for (const float x : { plot.getX() - 0.2f * plot.getWidth(), -3000.0f, plot.getRight() + 0.2f * plot.getWidth(), 9000.0f })
        original.mouseDrag (event (original, { x, 60.0f }, line, true));
    original.mouseUp (event (original, { 9000.0f, 60.0f }, line, true, {}));

    ASSERT_EQ (seeks.size(), 4u);
    EXPECT_NEAR (seeks[0], 15.0, 1e-3);
    EXPECT_DOUBLE_EQ (seeks[1], 0.0);
    EXPECT_NEAR (seeks[2], 85.0, 1e-3);
    EXPECT_DOUBLE_EQ (seeks[3], 100.0);
    EXPECT_DOUBLE_EQ (desk.viewFrom(), 0.25) << "a play-line drag does not pan";
    EXPECT_EQ (desk.active(), 0);
}

TEST_F (BlockViewTest, StageTexts)
{
    const int m = put ("spotify", "Spotify", MasterState::queued);
    EXPECT_EQ (BlockView::stageText (at (m), 0.0), "Waiting for a free core");

    at (m).state = MasterState::making;
    at (m).progress.stage = MasterStage::measuringSource;
    EXPECT_EQ (BlockView::stageText (at (m), 0.0), "Measuring the source");
    at (m).progress.stage = MasterStage::laterPass;
    EXPECT_EQ (BlockView::stageText (at (m), 0.0), "Starting");

    at (m).progress.stage = MasterStage::rendering;
    at (m).progress.expectedPasses = 4;
    at (m).progress.pass = 5;
    at (m).progress.fraction = 0.4;
    EXPECT_EQ (BlockView::stageText (at (m), 0.37), "Rendering" + dot + "Pass 5 of ~5" + dot + "37 %");
    at (m).progress.stage = MasterStage::laterPass;
    EXPECT_EQ (BlockView::stageText (at (m), 0.37), "Pass 5 of ~5" + dot + "37 %");

    // A job that ends at pass 3 of ~12 shows no count once what follows the passes began.
    at (m).progress.pass = 3;
    at (m).progress.expectedPasses = 12;
    at (m).progress.stage = MasterStage::laterPass;
    EXPECT_EQ (BlockView::stageText (at (m), 0.3), "Pass 3 of ~12" + dot + "30 %");
    for (const auto& [stage, named] : { std::pair { MasterStage::delivering, "Delivering" },
                                        std::pair { MasterStage::measuringImpact, "Measuring impact" },
                                        std::pair { MasterStage::gradingDamage, "Grading damage" } })
    {
        at (m).progress.stage = stage;
        EXPECT_EQ (BlockView::stageText (at (m), 0.9), named + dot + "90 %");
    }

    at (m).progress.expectedPasses = 0;
    at (m).progress.stage = MasterStage::measuringImpact;
    EXPECT_EQ (BlockView::stageText (at (m), 0.5), "Measuring impact" + dot + "50 %");
    at (m).progress.stage = MasterStage::laterPass;
    EXPECT_EQ (BlockView::stageText (at (m), 0.5), "Rendering" + dot + "50 %");

    at (m).state = MasterState::finishing;
    EXPECT_EQ (BlockView::stageText (at (m), 0.96), "Writing the file" + dot + "96 %");
}

// In state 2 the bar eases up to the written-file share: the text reads 96 to 98 %.
TEST_F (BlockViewTest, WritingTheFileReadsItsEasedPercentage)
{
    const int m = put ("spotify", "Spotify", MasterState::finishing);
    at (m).result = resultFor ("spotify", -14.0, -1.0);
    const int number = m;
    auto& view = block (number);
    view.refresh();
    EXPECT_TRUE (view.isTimerRunning());
    // The bar rises at most half its width a second: a few seconds of ticks bring it there.
    for (int i = 0; i < 400 && view.shownProgress() < 0.96; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
        view.timerCallback();
    }
    const auto text = BlockView::stageText (*desk.find (number), view.shownProgress());
    const int percent = text.fromLastOccurrenceOf (dot, false, false).getIntValue();
    EXPECT_TRUE (text.startsWith ("Writing the file" + dot)) << text;
    EXPECT_GE (percent, 96) << text;
    EXPECT_LE (percent, 98) << text;

    desk.find (number)->state = MasterState::made;
    view.refresh();
    EXPECT_FALSE (view.isTimerRunning());
}
