#include "dorvel/widgets/ConfirmDialog.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include "Gallery.h"
#include "Clicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using tamblet::dorvel::ConfirmDialog;
using tamblet::dorvel::Pill;
namespace dorvel = tamblet::dorvel;
namespace events = clicks;

namespace
{
// A window's content stand-in: a plain colour the dialog's scrim dims.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3060a0u)); }
};

ConfirmDialog::Message messageOf (int kind, juce::String title = "Clear the project?")
{
    ConfirmDialog::Message message;
    message.kind = kind;
    message.title = std::move (title);
    message.confirmText = "Clear";
    message.otherText = kind == ConfirmDialog::choice ? "Keep" : "Really clear";
    return message;
}

/** The dialog's visible buttons from left to right: the confirm button first. */
std::vector<Pill*> buttonsOf (ConfirmDialog& dialog)
{
    std::vector<Pill*> pills;
    for (auto* child : dialog.getChildren())
        if (auto* pill = dynamic_cast<Pill*> (child); pill != nullptr && pill->isVisible())
            pills.push_back (pill);
    std::sort (pills.begin(), pills.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    return pills;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The box's rectangle as painted: the raised fill's extent along the middle row and along a
    column inside its left padding, widened by the one-pixel outline; none when no pixel has the
    fill. */
std::optional<juce::Rectangle<int>> paintedBox (const juce::Image& image)
{
    const int row = image.getHeight() / 2;
    int left = -1, right = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (near (image.getPixelAt (x, row), dorvel::raisedColour, 0))
        {
            left = left < 0 ? x : left;
            right = x;
        }
    if (left < 0)
        return std::nullopt;
    const int column = left + 14;
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (near (image.getPixelAt (column, y), dorvel::raisedColour, 0))
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    return juce::Rectangle<int>::leftTopRightBottom (left - 1, top - 1, right + 2, bottom + 2);
}

juce::Image snapshot (juce::Component& parent)
{
    return parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
}

struct DialogTest : ::testing::Test
{
    void SetUp() override
    {
        tamblet::i18n::Phrasebook::instance().setLanguage (0);
        parent.setSize (800, 500);
    }

    /** Points the dialog's clock at `now`. */
    void useTestClock() { dialog.clock = [this] { return now; }; }

    Backdrop parent;
    ConfirmDialog dialog;
    std::uint32_t now = 1000;
    int confirmed = 0;
    int others = 0;
};
} // namespace

// A notice shows its one button at the right of the content; Return presses it and closes the
// dialog, and the confirm callback it was given never runs, by key or by click.
TEST_F (DialogTest, ANoticeTakesReturnOnItsOneButtonAndCallsNoCallback)
{
    dialog.ask (parent, dorvel::okMessage ("Not opened", "The file is not audio."), [this] { ++confirmed; }, nullptr);
    ASSERT_TRUE (dialog.isVisible());
    const auto buttons = buttonsOf (dialog);
    ASSERT_EQ (buttons.size(), 1u);
    EXPECT_EQ (dialog.shown().confirmText, "OK");
    EXPECT_EQ (buttons[0]->getRight(), (800 + 560) / 2 - 20);

    EXPECT_TRUE (dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (dialog.isVisible());

    dialog.ask (parent, dorvel::okMessage ("Not opened", ""), [this] { ++confirmed; }, nullptr);
    events::click (*buttonsOf (dialog)[0]);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);
}

// The first press of a dangerous question's confirm button arms it: the armed text, the danger
// colour lit, the box outlined in danger, the button's size kept. A second press within the
// double-click time is ignored; a later one confirms.
TEST_F (DialogTest, ADangerousQuestionArmsFirstIgnoresADoubleClickAndConfirmsLater)
{
    useTestClock();
    dialog.ask (parent, messageOf (ConfirmDialog::dangerousQuestion), [this] { ++confirmed; }, [this] { ++others; });
    auto* button = buttonsOf (dialog)[0];
    const auto bounds = button->getBounds();
    const auto before = snapshot (parent);
    const auto box = paintedBox (before);
    ASSERT_TRUE (box.has_value());

    events::click (*button);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.isArmed());
    EXPECT_EQ (button->getBounds(), bounds);
    const auto armed = snapshot (parent);
    // The lit fill: the danger colour at 0.28 over the box, in the button's padding left of its text.
    const auto inButton = dialog.getLocalPoint (button, juce::Point<int> (8, bounds.getHeight() / 2));
    EXPECT_TRUE (near (armed.getPixelAt (inButton.x, inButton.y), dorvel::raisedColour.overlaidWith (dorvel::dangerColour.withAlpha (0.28f)), 3));
    EXPECT_FALSE (near (before.getPixelAt (inButton.x, inButton.y), armed.getPixelAt (inButton.x, inButton.y), 10));
    // The outline on the box's left edge halfway down.
    const juce::Point<int> edge (box->getX(), box->getCentreY());
    EXPECT_TRUE (near (armed.getPixelAt (edge.x, edge.y), dorvel::raisedColour.overlaidWith (dorvel::dangerColour.withAlpha (0.55f)), 6));
    EXPECT_TRUE (near (before.getPixelAt (edge.x, edge.y), dorvel::raisedColour.overlaidWith (dorvel::accentColour.withAlpha (0.55f)), 6));

    now += static_cast<std::uint32_t> (juce::MouseEvent::getDoubleClickTimeout()) - 1;
    events::click (*button);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);

    now += 1;
    events::click (*button);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 1);
    EXPECT_EQ (others, 0);
}

// Return confirms a plain question, and never a dangerous question (not even its arming) nor a
// choice, which stay open and call nothing.
TEST_F (DialogTest, ReturnConfirmsOnlyAPlainQuestion)
{
    for (const int kind : { ConfirmDialog::dangerousQuestion, ConfirmDialog::choice })
    {
        SCOPED_TRACE (kind);
        dialog.ask (parent, messageOf (kind), [this] { ++confirmed; }, [this] { ++others; });
        EXPECT_TRUE (dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_FALSE (dialog.isArmed());
    }
    EXPECT_EQ (confirmed + others, 0);

    dialog.ask (parent, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, [this] { ++others; });
    EXPECT_TRUE (dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 1);
}

// Esc closes every kind as cancelled; so do Cancel and a click on the dimmed area outside the box,
// while a click inside the box or a drag outside it does nothing. No callback runs.
TEST_F (DialogTest, EscCancelAndAClickOutsideDismissWithoutCallbacks)
{
    for (const int kind : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (kind);
        dialog.ask (parent, messageOf (kind), [this] { ++confirmed; }, [this] { ++others; });
        EXPECT_TRUE (dialog.handleKey (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (dialog.isVisible());
    }
    for (const int kind : { 0, 1 })
    {
        dialog.ask (parent, messageOf (kind), [this] { ++confirmed; }, [this] { ++others; });
        events::click (*buttonsOf (dialog).back());
        EXPECT_FALSE (dialog.isVisible());
    }

    dialog.ask (parent, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, nullptr);
    events::click (dialog, juce::Point<float> (400.0f, 250.0f));
    EXPECT_TRUE (dialog.isVisible());
    events::click (dialog, juce::Point<float> (30.0f, 30.0f), true);
    EXPECT_TRUE (dialog.isVisible());
    events::click (dialog, juce::Point<float> (30.0f, 30.0f));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed + others, 0);
}

// Keys with Ctrl go on to the window's shortcuts; every other key is taken while the dialog shows,
// and none while it is hidden.
TEST_F (DialogTest, CtrlKeysPassThroughAndOtherKeysAreSwallowed)
{
    dialog.ask (parent, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, nullptr);
    EXPECT_FALSE (dialog.handleKey (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's')));
    EXPECT_FALSE (dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (dialog.isVisible());
    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::F1Key),
                             juce::KeyPress ('s', juce::ModifierKeys::shiftModifier, 'S') })
        EXPECT_TRUE (dialog.keyPressed (key)) << key.getTextDescription();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);

    dialog.dismiss();
    EXPECT_FALSE (dialog.handleKey (juce::KeyPress ('a')));
    EXPECT_FALSE (dialog.handleKey (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// A callback finds the dialog already closed and may ask the next question, which then shows with
// its own callbacks; a new question replaces an open one without calling the old one's.
TEST_F (DialogTest, CallbacksRunAfterDismissalAndMayAskTheNextQuestion)
{
    bool wasHidden = false;
    dialog.ask (parent, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, nullptr);
    dialog.ask (parent, dorvel::choiceMessage ("Send usage data?", "", "Send", "Don't send"), [this] { ++confirmed; },
                [&]
                {
                    wasHidden = ! dialog.isVisible();
                    dialog.ask (parent, messageOf (ConfirmDialog::question, "Next"), [this] { confirmed += 10; }, nullptr);
                });
    const auto buttons = buttonsOf (dialog);
    ASSERT_EQ (buttons.size(), 2u);
    events::click (*buttons[1]);
    EXPECT_TRUE (wasHidden);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.shown().title, "Next");
    EXPECT_EQ (confirmed, 0);

    events::click (*buttonsOf (dialog)[0]);
    EXPECT_EQ (confirmed, 10);
    EXPECT_FALSE (dialog.isVisible());
}

// The box is min(w − 48, 560) wide and centred, none under 49 px; it is the hosted panel, the body
// and 124 px high; the buttons are 34 px high with their bottoms 20 px above the box's.
TEST_F (DialogTest, TheBoxIsSizedByTheParentWidthTheBodyAndThePanel)
{
    struct Case
    {
        int width;
        int rows;
        int panelHeight;
        int boxWidth;
        int boxHeight;
    };
    for (const auto& c : { Case { 800, 0, 0, 560, 124 }, Case { 300, 2, 0, 252, 124 + 8 + 48 }, Case { 900, 0, 100, 560, 224 },
                           Case { 120, 0, 40, 72, 164 } })
    {
        SCOPED_TRACE (c.width);
        parent.setSize (c.width, 500);
        if (c.panelHeight > 0)
        {
            auto panel = std::make_unique<juce::Component>();
            panel->setSize (10, c.panelHeight);
            dialog.showPanel (parent, "Output", std::move (panel));
        }
        else
        {
            auto message = messageOf (ConfirmDialog::question);
            for (int i = 0; i < c.rows; ++i)
                message.rows.emplace_back ("Space", "Play or pause");
            dialog.ask (parent, message, nullptr, nullptr);
        }
        const auto box = paintedBox (snapshot (parent));
        ASSERT_TRUE (box.has_value());
        EXPECT_EQ (box->getWidth(), c.boxWidth);
        EXPECT_EQ (box->getHeight(), c.boxHeight);
        EXPECT_EQ (box->getCentreX(), c.width / 2);
        for (auto* button : buttonsOf (dialog))
        {
            EXPECT_EQ (button->getHeight(), 34);
            EXPECT_EQ (button->getBottom(), box->getBottom() - 20);
            EXPECT_LE (button->getRight(), box->getRight() - 20);
        }
        dialog.dismiss();
    }

    // The message's wrapped height joins the body.
    parent.setSize (800, 500);
    auto message = messageOf (ConfirmDialog::question);
    message.message = "One line.";
    dialog.ask (parent, message, nullptr, nullptr);
    juce::AttributedString text;
    text.append (message.message, dorvel::uiFont (13.5f, 0));
    juce::TextLayout layout;
    layout.createLayout (text, 560.0f - 40.0f);
    EXPECT_EQ (paintedBox (snapshot (parent))->getHeight(), 124 + static_cast<int> (std::ceil (layout.getHeight())));
}

TEST_F (DialogTest, UnderFortyNinePixelsTheBoxHasNoWidth)
{
    for (const int width : { 48, 20, 0 })
    {
        SCOPED_TRACE (width);
        parent.setSize (width, 300);
        auto message = messageOf (ConfirmDialog::question);
        message.message = "A message that would wrap a great deal in no width at all.";
        dialog.ask (parent, message, nullptr, nullptr);
        EXPECT_FALSE (paintedBox (snapshot (parent)).has_value());
        for (auto* child : dialog.getChildren())
            EXPECT_EQ (child->getWidth(), 0);
    }
    // At 49 px the box is one pixel wide: too narrow for its fill, but its outline and shadow show.
    parent.setSize (48, 300);
    const auto none = snapshot (parent).getPixelAt (24, 150);
    parent.setSize (49, 300);
    const auto thin = snapshot (parent).getPixelAt (24, 150);
    EXPECT_NE (thin, none);
}

// The dialog follows its parent's size; a parent deleted under it is forgotten, and a later
// question attaches the dialog to the new parent.
TEST_F (DialogTest, TheDialogFollowsItsParentAndSurvivesItsDeletion)
{
    dialog.ask (parent, messageOf (ConfirmDialog::question), nullptr, nullptr);
    EXPECT_EQ (dialog.getBounds(), parent.getLocalBounds());
    parent.setSize (640, 400);
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 640, 400));

    {
        Backdrop doomed;
        doomed.setSize (300, 200);
        dialog.ask (doomed, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, nullptr);
        EXPECT_EQ (dialog.getParentComponent(), &doomed);
    }
    EXPECT_EQ (dialog.getParentComponent(), nullptr);
    dialog.ask (parent, messageOf (ConfirmDialog::question), [this] { ++confirmed; }, nullptr);
    EXPECT_EQ (dialog.getParentComponent(), &parent);
    EXPECT_EQ (dialog.getBounds(), parent.getLocalBounds());
}

// A hosted panel sits under the body at the content's width, moves the buttons when it grows, and
// is deleted when the dialog closes.
TEST_F (DialogTest, AHostedPanelIsPlacedFollowedAndDeleted)
{
    struct Panel : juce::Component
    {
        explicit Panel (bool& goneFlag) : gone (goneFlag) {}
        ~Panel() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    auto owned = std::make_unique<Panel> (gone);
    auto* panel = owned.get();
    panel->setSize (50, 80);
    dialog.showPanel (parent, "Output", std::move (owned));
    const int boxTop = (500 - (80 + 124)) / 2;
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (120 + 20, boxTop + 50, 520, 80));
    EXPECT_EQ (buttonsOf (dialog).size(), 1u);

    panel->setSize (520, 120);
    const auto box = paintedBox (snapshot (parent));
    ASSERT_TRUE (box.has_value());
    EXPECT_EQ (box->getHeight(), 120 + 124);
    EXPECT_EQ (panel->getY(), box->getY() + 50);
    EXPECT_EQ (buttonsOf (dialog)[0]->getBottom(), box->getBottom() - 20);

    EXPECT_TRUE (dialog.handleKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (gone);
    EXPECT_EQ (dialog.getNumChildComponents(), 2);
}

// One picture of each kind, to be looked at: a question with rows, an armed dangerous question, a
// notice and a choice.
TEST_F (DialogTest, GalleryOfEveryKind)
{
    parent.setSize (720, 420);
    auto question = messageOf (ConfirmDialog::question);
    question.message = "The project's masters, measurements and notes are removed. The original file stays where it is.";
    question.rows = { { "Masters", "4" }, { "Notes", "2 drafts" } };
    dialog.ask (parent, question, nullptr, nullptr);
    gallery::keep (snapshot (parent), "confirm-question");

    useTestClock();
    auto dangerous = messageOf (ConfirmDialog::dangerousQuestion, "Delete the project?");
    dangerous.message = "Everything in it is deleted from this computer.";
    dangerous.confirmText = "Delete";
    dangerous.otherText = "Click again to delete";
    dialog.ask (parent, dangerous, nullptr, nullptr);
    events::click (*buttonsOf (dialog)[0]);
    gallery::keep (snapshot (parent), "confirm-dangerous-armed");

    dialog.ask (parent, dorvel::okMessage ("Not saved", "Cannot write /home/someone/Music/report.json"), nullptr, nullptr);
    gallery::keep (snapshot (parent), "confirm-notice");

    dialog.ask (parent, dorvel::choiceMessage ("Send usage data?", "Anonymous counts of the features used help decide what to improve.", "Send", "Don't send"),
                nullptr, nullptr);
    gallery::keep (snapshot (parent), "confirm-choice");
    SUCCEED();
}
