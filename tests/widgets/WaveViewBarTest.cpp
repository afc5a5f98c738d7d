#include "dorvel/widgets/WaveViewBar.h"

#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include "Gallery.h"
#include "TrackFixture.h"
#include "WidgetProbe.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::dorvel;
using tamblet::i18n::Phrasebook;

namespace
{
/** A parent that counts how often it is asked to lay itself out. */
struct Parent : juce::Component
{
    void resized() override { ++layouts; }
    int layouts = 0;
};

/** Counts the model's wave view changes. */
struct ViewChanges : TrackModel::Listener
{
    void waveViewChanged() override { ++count; }
    int count = 0;
};

struct Shown
{
    Shown()
    {
        trackfixture::useProgramFonts();
        Phrasebook::instance().setLanguage (0);
        parent.setBounds (0, 0, 600, 30);
        parent.addAndMakeVisible (bar);
        bar.setBounds (10, 2, 500, 26);
        model.listeners().add (&changes);
        parent.layouts = 0;
    }
    ~Shown() { model.listeners().remove (&changes); }

    WaveViewBar::Chip& chip (int i) { return dynamic_cast<WaveViewBar::Chip&> (*bar.getChildComponent (i)); }

    std::vector<std::string> labels()
    {
        return { chip (0).label().toStdString(), chip (1).label().toStdString(), chip (2).label().toStdString() };
    }

    TrackModel model { trackfixture::services() };
    juce::LookAndFeel_V4 menuLook;
    Parent parent;
    WaveViewBar bar { model, &menuLook };
    ViewChanges changes;
};

/** A chip's width for its label, measured here: the label, a blank and the caret in the 12.5 px
    font, rounded, and 4 px. */
int chipWidth (const std::string& label)
{
    const juce::Font font = uiFont (12.5f, 0);
    const float caret = (font.getExtraKerningFactor() + 0.5423f) * font.getHeight();
    return juce::roundToInt (textWidthIn (font, juce::String::fromUTF8 (label.c_str()) + " ") + caret) + 4;
}

struct MenuLine
{
    std::string text;
    bool enabled, ticked;
};

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
        lines.push_back ({ items.getItem().text.toStdString(), items.getItem().isEnabled, items.getItem().isTicked });
    return lines;
}

/** Runs the action of the menu's item at `index`, as choosing it would. */
void choose (const juce::PopupMenu& menu, int index)
{
    juce::PopupMenu::MenuItemIterator items (menu);
    for (int i = 0; items.next(); ++i)
        if (i == index)
        {
            ASSERT_TRUE (items.getItem().action != nullptr);
            items.getItem().action();
            return;
        }
    FAIL() << "no item " << index;
}
} // namespace

// The chips say the model's method, scale and colouring, each as wide as its label, a blank and
// the caret (and 4 px), with 14 px between them; a change of the view relabels and re-lays them
// and has the parent lay itself out again.
TEST (WaveViewBar, ChipsShowTheModelsChoice)
{
    Shown shown;
    EXPECT_EQ (shown.labels(), (std::vector<std::string> { "envelope + RMS", "whole wave", "by spectrum" }));

    WaveView view = shown.model.waveView();
    view.method = 0;
    view.scale = 3;
    view.colour = 1;
    shown.model.setWaveView (view);
    const std::vector<std::string> labels { "peaks", "dB from \u221224", "one colour" };
    EXPECT_EQ (shown.labels(), labels);
    EXPECT_EQ (shown.parent.layouts, 1);

    int x = 0, wanted = 0;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (shown.chip (i).getBounds(), juce::Rectangle<int> (x, 0, chipWidth (labels[std::size_t (i)]), 26)) << i;
        x += chipWidth (labels[std::size_t (i)]) + 14;
        wanted += chipWidth (labels[std::size_t (i)]) + 14;
    }
    EXPECT_EQ (shown.bar.preferredWidth(), wanted);

    // A narrow bar gives the chips what is left.
    shown.bar.setSize (70, 26);
    EXPECT_EQ (shown.chip (0).getWidth(), std::min (70, chipWidth ("peaks")));
    EXPECT_EQ (shown.chip (2).getWidth(), std::max (0, 70 - chipWidth ("peaks") - 14 - chipWidth (labels[1]) - 14));
}

// Each chip's menu lists every value in order, all enabled, the model's own ticked.
TEST (WaveViewBar, MenusListEveryChoiceWithTheCurrentTicked)
{
    Shown shown;
    WaveView view = shown.model.waveView();
    view.scale = 5;
    shown.model.setWaveView (view);
    const std::vector<std::vector<std::string>> texts {
        { "peaks", "envelope", "peaks + RMS", "envelope + RMS" },
        { "whole wave", "half", "dB from \u221212", "dB from \u221224", "dB from \u221248", "dB from \u221260" },
        { "by spectrum", "one colour" },
    };
    const std::vector<std::size_t> ticked { 3, 5, 0 };
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        const auto lines = linesOf (shown.chip (c).menu());
        ASSERT_EQ (lines.size(), texts[std::size_t (c)].size());
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i].text, texts[std::size_t (c)][i]);
            EXPECT_TRUE (lines[i].enabled);
            EXPECT_EQ (lines[i].ticked, i == ticked[std::size_t (c)]) << i;
        }
    }
}

// Choosing an item changes that one field of the model's view, keeping the others (the curve
// flags and numbers too); choosing the ticked item again changes nothing and tells nobody.
TEST (WaveViewBar, ChoosingAnItemSetsThatFieldOnly)
{
    Shown shown;
    WaveView before = shown.model.waveView();
    before.channels = 2;
    before.curveFlags = { true, false, true, false };
    before.numbers = { -14.0, 0.5 };
    shown.model.setWaveView (before);
    shown.changes.count = 0;

    choose (shown.chip (1).menu(), 4);
    WaveView expected = before;
    expected.scale = 4;
    EXPECT_EQ (shown.model.waveView(), expected);
    EXPECT_EQ (shown.changes.count, 1);

    choose (shown.chip (0).menu(), 1);
    choose (shown.chip (2).menu(), 1);
    expected.method = 1;
    expected.colour = 1;
    EXPECT_EQ (shown.model.waveView(), expected);
    EXPECT_EQ (shown.changes.count, 3);

    const int layouts = shown.parent.layouts;
    for (const auto& [chip, index] : { std::pair { 0, 1 }, std::pair { 1, 4 }, std::pair { 2, 1 } })
        choose (shown.chip (chip).menu(), index);
    EXPECT_EQ (shown.model.waveView(), expected);
    EXPECT_EQ (shown.changes.count, 3);
    EXPECT_EQ (shown.parent.layouts, layouts);
}

// After a language change the labels and tooltips are in the new language, and the bar's width
// follows them.
TEST (WaveViewBar, FollowsTheLanguage)
{
    Shown shown;
    EXPECT_EQ (shown.chip (0).getTooltip().toStdString().substr (0, 6), "Peaks:");
    const int englishWidth = shown.bar.preferredWidth();

    Phrasebook::instance().setLanguage (1);
    const std::vector<std::string> german { "H\u00fcllkurve + RMS", "ganze Welle", "nach Spektrum" };
    EXPECT_EQ (shown.labels(), german);
    EXPECT_EQ (shown.chip (0).getTooltip().toStdString().substr (0, 8), "Spitzen:");
    EXPECT_EQ (shown.chip (1).getTooltip(), Phrasebook::instance().wordsIn (1, "scaleTip"));
    EXPECT_EQ (shown.chip (2).getTooltip(), Phrasebook::instance().wordsIn (1, "colourTip"));
    EXPECT_EQ (shown.bar.preferredWidth(), chipWidth (german[0]) + chipWidth (german[1]) + chipWidth (german[2]) + 42);
    EXPECT_NE (shown.bar.preferredWidth(), englishWidth);
    EXPECT_EQ (shown.chip (1).getWidth(), chipWidth (german[1]));
    EXPECT_EQ (shown.parent.layouts, 1);
    EXPECT_EQ (linesOf (shown.chip (2).menu()).back().text, Phrasebook::instance().wordsIn (1, "colourOne").toStdString());
    Phrasebook::instance().setLanguage (0);
}

// A click on a chip opens its menu in a window of its own; a drag does not.
TEST (WaveViewBar, AClickOpensTheChipsMenu)
{
    Shown shown;
    auto& desktop = juce::Desktop::getInstance();
    const int windows = desktop.getNumComponents();
    shown.chip (1).mouseUp (probe::mouseAt (shown.chip (1), { 5.0f, 5.0f }, true));
    messagepump::runPendingMessages();
    EXPECT_EQ (desktop.getNumComponents(), windows);

    shown.chip (1).mouseUp (probe::mouseAt (shown.chip (1), { 5.0f, 5.0f }));
    messagepump::runPendingMessages();
    ASSERT_EQ (desktop.getNumComponents(), windows + 1);
    gallery::keep (probe::snapshot (*desktop.getComponent (windows), 2.0f), "wave-view-menu");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    messagepump::runPendingMessages();
    EXPECT_EQ (desktop.getNumComponents(), windows);
    EXPECT_EQ (shown.model.waveView(), WaveView {});
}

// The bar at rest and with a hovered chip, to be looked at.
TEST (WaveViewBar, Gallery)
{
    Shown shown;
    shown.bar.setSize (shown.bar.preferredWidth(), 26);
    juce::Image image (juce::Image::ARGB, (shown.bar.getWidth() + 20) * 2, 2 * 2 * 36, true);
    {
        juce::Graphics g (image);
        g.fillAll (raisedColour);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        for (int row = 0; row < 2; ++row)
        {
            if (row == 1)
                shown.chip (1).mouseEnter (probe::mouseAt (shown.chip (1), { 5.0f, 5.0f }));
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (10, 5 + row * 36);
            shown.bar.paintEntireComponent (g, true);
        }
    }
    gallery::keep (image, "wave-view-bar");
}
