/*
 * Builds the settings card: a framed panel whose scrolled body holds labelled pills, a pre-roll
 * slider and optional usage and client rows. A choice goes out to the desk, the track or the
 * phrasebook, and refresh brings the resulting state back into the controls. rows() is the one
 * list that both preferredHeight and resized walk, so height and layout agree. resized also stores
 * the label, separator and value rectangles that Body::paint draws.
 */
#include "brimvale/screens/desk/SetupPanel.h"

#include "dorvel/app/WaveWords.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
constexpr int contentX = 22;
constexpr int rowHeight = 40;
constexpr int rowGap = 6;
constexpr int controlHeight = 36;
constexpr int usageHeight = 40;
constexpr int aiRowsHeight = 140;
constexpr int wideLabel = 196;
constexpr int narrowLabel = 92;
constexpr int preRollValueWidth = 40;

juce::String wordsOf (const char* key)
{
    return i18n::Phrasebook::instance().words (key);
}

/** The words of the desk's channel layout (`WaveView::channels`); empty for any other value. */
juce::String channelWords (int channels)
{
    switch (channels)
    {
        case 0: return wordsOf ("mono");
        case 1: return "L / R";
        case 2: return "M / S";
        default: return {};
    }
}

/** Where the value is in the list; 0 when it is not in it, so that the first item is ticked. */
int positionOf (const std::vector<int>& values, int value)
{
    const auto found = std::find (values.begin(), values.end(), value);
    return found == values.end() ? 0 : static_cast<int> (found - values.begin());
}

// Each list holds the stored value for the menu item at the same place, so items and values must
// share one order and length. In grScaleValues place 2 stands for 12; in the others value and
// place are equal.
const std::vector<int> methodValues { 0, 1, 2, 3 };
const std::vector<int> channelValues { 0, 1, 2 };
const std::vector<int> scaleValues { 0, 1, 2, 3, 4, 5 };
const std::vector<int> colourValues { 0, 1 };
const std::vector<int> grScaleValues { 0, 6, 12, 18 };
} // namespace

SetupPanel::SetupPanel (Desk& d, dorvel::TrackModel& model, juce::LookAndFeel* look)
    : showMenu (popups::show),
      desk (d),
      track (model),
      menuLook (look),
      waveMethod ({}, dorvel::accentColour, 0),
      channels ({}, dorvel::accentColour, 0),
      scale ({}, dorvel::accentColour, 0),
      colour ({}, dorvel::accentColour, 0),
      onSwitch ({}, dorvel::accentColour, 0),
      scroll ({}, dorvel::accentColour, 0),
      grScale ({}, dorvel::accentColour, 0),
      lanes ({}, dorvel::accentColour, 0),
      language ({}, dorvel::accentColour, 0),
      preRoll (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      usage ({}),
      body (*this)
{
    for (auto* shown : { &waveMethod, &channels, &scale, &colour, &grScale, &lanes, &onSwitch, &scroll, &language })
    {
        shown->setSecondStyle (true);
        // The Edition-1 rows exist in every edition but are shown only there.
        const bool editionOne = shown == &channels || shown == &grScale || shown == &lanes;
        // The pills are added once, here, while rows() asks for the edition at each layout; the
        // two agree as long as the edition stays the same for the panel's life.
        if (! editionOne || edition1())
            body.addAndMakeVisible (*shown);
    }
    words.tip (waveMethod, "waveMethodTip");
    words.tip (channels, "channelsTip");
    words.tip (scale, "scaleTip");
    words.tip (colour, "colourTip");
    words.tip (grScale, "grScaleTip");
    words.tip (lanes, "lanesTip");
    words.tip (onSwitch, "onSwitchTip");
    words.tip (scroll, "scrollTip");
    words.tip (language, "languageTip");
    words.tip (usage, "usageDataTip");
    words.tip (preRoll, "preRollTip");
    wire();

    preRoll.setRange (0.0, 15.0, 1.0);
    preRoll.setColour (juce::Slider::trackColourId, dorvel::accentColour.withAlpha (0.6f));
    preRoll.setColour (juce::Slider::backgroundColourId, dorvel::borderColour);
    preRoll.setColour (juce::Slider::thumbColourId, dorvel::accentColour);
    body.addAndMakeVisible (preRoll);

    // False keeps the viewport from deleting the body, which is a member of the panel.
    scroller.setViewedComponent (&body, false);
    scroller.setScrollBarsShown (true, false);
    scroller.setScrollBarThickness (8);
    scroller.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, dorvel::mutedColour.withAlpha (0.4f));
    addAndMakeVisible (scroller);

    desk.addListener (this);
    track.listeners().add (this);
    // Row labels are stored as finished words by resized, so refresh alone would change the pills
    // and leave the labels in the old language.
    words.keep ([this] {
        refresh();
        resized();
    });
    refresh();
}

SetupPanel::~SetupPanel()
{
    if (consent != nullptr)
        consent->listeners().remove (this);
    desk.removeListener (this);
    track.listeners().remove (this);
}

bool SetupPanel::edition1() const noexcept
{
    return desk.edition() == Edition::one;
}

// Gives the pill whether or not it is shown, so an Edition-1 pill comes back in other editions
// too.
dorvel::Pill& SetupPanel::pill (Choice choice) noexcept
{
    switch (choice)
    {
        case Choice::waveMethod: return waveMethod;
        case Choice::channels: return channels;
        case Choice::scale: return scale;
        case Choice::colour: return colour;
        case Choice::grScale: return grScale;
        case Choice::lanes: return lanes;
        case Choice::onSwitch: return onSwitch;
        case Choice::scroll: return scroll;
        case Choice::language: break;
    }
    return language;
}

// In each menu the ticked place and the place given to the answer both count from 0 in item order.
// In the two-item menus 1 is the second item, so swapping the items means swapping both tests as
// well.
void SetupPanel::wire()
{
    waveMethod.onClick = [this] {
        chooseWave (waveMethod, { dorvel::waveMethodWords (0), dorvel::waveMethodWords (1), dorvel::waveMethodWords (2), dorvel::waveMethodWords (3) },
                    methodValues, &dorvel::WaveView::method);
    };
    channels.onClick = [this] {
        chooseWave (channels, { channelWords (0), channelWords (1), channelWords (2) }, channelValues,
                    &dorvel::WaveView::channels);
    };
    scale.onClick = [this] {
        juce::StringArray items { wordsOf ("scaleWhole"), wordsOf ("scaleHalf") };
        // These follow the two fixed items, so 12 lands at place 2 and 60 at place 5, matching
        // scaleValues.
        for (const int floor : { 12, 24, 48, 60 })
            items.add (i18n::Phrasebook::instance().wordsWith ("scaleDbFrom", { juce::String (floor) }));
        chooseWave (scale, items, scaleValues, &dorvel::WaveView::scale);
    };
    colour.onClick = [this] {
        chooseWave (colour, { wordsOf ("colourSpectrum"), wordsOf ("colourOne") }, colourValues, &dorvel::WaveView::colour);
    };
    grScale.onClick = [this] {
        choose (grScale, { wordsOf ("grScaleAuto"), "6 dB", "12 dB", "18 dB" },
                positionOf (grScaleValues, desk.look().grScaleDb), {},
                [this] (int i) { desk.setGrScale (grScaleValues[static_cast<std::size_t> (i)]); });
    };
    lanes.onClick = [this] {
        choose (lanes, { wordsOf ("lanesEmpty"), wordsOf ("lanesLastMaster") }, desk.look().lanesOnOriginal == LanesOnOriginal::lastMaster ? 1 : 0, {},
                [this] (int i) { desk.setLanesOnOriginal (i == 1 ? LanesOnOriginal::lastMaster : LanesOnOriginal::empty); });
    };
    onSwitch.onClick = [this] {
        choose (onSwitch, { wordsOf ("follow"), wordsOf ("jumpToCue") }, desk.look().onSwitch == OnSwitch::cue ? 1 : 0, {},
                [this] (int i) { desk.setOnSwitch (i == 1 ? OnSwitch::cue : OnSwitch::follow); });
    };
    scroll.onClick = [this] {
        choose (scroll, { wordsOf ("scrollPages"), wordsOf ("scrollSmooth") }, desk.scroll() == ScrollMode::smooth ? 1 : 0, {},
                [this] (int i) { desk.setScroll (i == 1 ? ScrollMode::smooth : ScrollMode::pages); });
    };
    language.onClick = [this] {
        juce::StringArray names;
        for (const auto& row : i18n::languages())
            names.add (i18n::languageName (row.index));
        choose (language, names, i18n::Phrasebook::instance().language(), {}, [] (int i) {
            i18n::Phrasebook::instance().setLanguage (i18n::languages()[static_cast<std::size_t> (i)].index);
        });
    };
    preRoll.onValueChange = [this] { desk.setPreRoll (juce::roundToInt (preRoll.getValue())); };
    usage.onChange = [this] (bool on) {
        if (consent != nullptr)
            consent->set (on);
    };
}

// Offers one int field of the track's wave view. The answer copies the view anew when the choice
// is made, so changes to other fields while the menu was open survive. values is held by reference
// until then: pass a list that outlives the menu, never a temporary.
void SetupPanel::chooseWave (dorvel::Pill& shown, const juce::StringArray& items, const std::vector<int>& values,
                             int dorvel::WaveView::*field)
{
    choose (shown, items, positionOf (values, track.waveView().*field), {}, [this, &values, field] (int i) {
        auto view = track.waveView();
        view.*field = values[static_cast<std::size_t> (i)];
        track.setWaveView (view);
    });
}

void SetupPanel::choose (dorvel::Pill& shown, const juce::StringArray& items, int current, const juce::Array<int>& disabled,
                         std::function<void (int index)> chosen)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);
    // Ids start at 1 because a menu closed without a choice answers 0; place 2 has id 3, and the
    // answer takes the 1 off again.
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, items[i], ! disabled.contains (i), i == current);
    const auto options = juce::PopupMenu::Options().withTargetComponent (&shown).withMinimumWidth (shown.getWidth());
    // The menu may outlive the panel: a late choice then finds it gone and changes nothing.
    const int count = items.size();
    auto answer = [self = juce::Component::SafePointer<SetupPanel> (this), chosen = std::move (chosen), count] (int id) {
        // All these tests must come before the call: chosen may hold the panel's bare pointer, so
        // it must not run once self is null.
        if (id <= 0 || id > count || self == nullptr || ! chosen)
            return;
        chosen (id - 1);
    };
    if (showMenu)
        showMenu (menu, options, std::move (answer));
}

void SetupPanel::refresh()
{
    const auto& view = track.waveView();
    const auto& look = desk.look();
    waveMethod.setText (dorvel::waveMethodWords (view.method));
    scale.setText (dorvel::scaleWords (view.scale));
    colour.setText (wordsOf (view.colour != 0 ? "colourOne" : "colourSpectrum"));
    channels.setText (channelWords (view.channels));
    onSwitch.setText (wordsOf (look.onSwitch == OnSwitch::cue ? "jumpToCue" : "follow"));
    scroll.setText (wordsOf (desk.scroll() == ScrollMode::smooth ? "scrollSmooth" : "scrollPages"));
    grScale.setText (look.grScaleDb != 0 ? juce::String (look.grScaleDb) + " dB" : wordsOf ("grScaleAuto"));
    lanes.setText (wordsOf (look.lanesOnOriginal == LanesOnOriginal::lastMaster ? "lanesLastMaster" : "lanesEmpty"));
    language.setText (i18n::languageName (i18n::Phrasebook::instance().language()));

    usage.text = wordsOf ("rowUsageData");
    usage.repaint();
    if (consent != nullptr)
        usage.setOn (consent->state() == dorvel::UsageConsent::State::yes);

    // Without this flag the slider would call onValueChange and write the value just read back to
    // the desk.
    preRoll.setValue (look.preRollSeconds, juce::dontSendNotification);

    if (clients != nullptr)
        clients->repaint();
    // Also redraws the body, whose seconds beside the slider are painted from the desk's value,
    // not held by a control.
    repaint();
}

// Replaces the client rows, or drops them for a null registry, leaving the runner unused. The old
// rows are destroyed first, which takes them out of the body. The panel's own size stays as it
// was, though preferredHeight may have changed.
void SetupPanel::useRegistry (std::shared_ptr<const mcpclients::Registry> registry, AiClientsRows::Runner runner)
{
    clients.reset();
    if (registry != nullptr)
    {
        clients = std::make_unique<AiClientsRows> (std::move (registry), std::move (runner));
        body.addAndMakeVisible (*clients);
    }
    resized();
}

// The consent is pointed to, not owned: it must outlive the panel or be taken back with null
// first, because the destructor still reaches it. Leaving the old one before joining the new keeps
// one registration even when the same consent is given twice.
void SetupPanel::useConsent (dorvel::UsageConsent* given)
{
    if (consent != nullptr)
        consent->listeners().remove (this);
    consent = given;
    if (consent != nullptr)
    {
        consent->listeners().add (this);
        usage.setOn (consent->state() == dorvel::UsageConsent::State::yes);
        body.addAndMakeVisible (usage);
    }
    else
    {
        body.removeChildComponent (&usage);
    }
    resized();
}

// Lists the rows from top to bottom. An entry without a control is a separator, one with a fixed
// height spans the content without a label, and the others are labelled. Only the first two kinds
// may have a null title, since resized looks up the words of labelled rows.
std::vector<SetupPanel::Row> SetupPanel::rows() const
{
    // The rows name the panel's own controls, which the layout places; counting them changes none.
    auto* self = const_cast<SetupPanel*> (this);
    std::vector<Row> list;
    list.push_back ({ "rowLanguage", &self->language, narrowLabel, 0 });
    list.push_back ({ "rowWaveMethod", &self->waveMethod, wideLabel, 0 });
    if (edition1())
        list.push_back ({ "rowChannels", &self->channels, wideLabel, 0 });
    list.push_back ({ "rowScale", &self->scale, wideLabel, 0 });
    list.push_back ({ "rowColour", &self->colour, wideLabel, 0 });
    if (edition1())
    {
        list.push_back ({ "rowGrScale", &self->grScale, wideLabel, 0 });
        list.push_back ({ "rowLanesOriginal", &self->lanes, wideLabel, 0 });
    }
    list.push_back ({});
    list.push_back ({ "rowOnSwitch", &self->onSwitch, narrowLabel, 0 });
    list.push_back ({ "rowPreRoll", &self->preRoll, narrowLabel, 0 });
    list.push_back ({ "rowScroll", &self->scroll, narrowLabel, 0 });
    if (consent != nullptr)
    {
        list.push_back ({});
        list.push_back ({ nullptr, &self->usage, 0, usageHeight });
    }
    if (clients != nullptr)
    {
        list.push_back ({});
        list.push_back ({ nullptr, self->clients.get(), 0, aiRowsHeight });
    }
    return list;
}

// Must add up to what resized takes: 4 + 1 + 12 for a separator, 40 + 6 for a labelled row.
// Without optional rows that is 26 + 7 * 46 + 17 = 365; Edition 1 adds three rows, giving 503.
int SetupPanel::preferredHeight() const
{
    int height = 26;
    for (const auto& row : rows())
    {
        if (row.control == nullptr)
            height += 17;
        else if (row.fixedHeight > 0)
            height += row.fixedHeight + rowGap;
        else
            height += rowHeight + rowGap;
    }
    return height;
}

void SetupPanel::resized()
{
    labelList.clear();
    separatorList.clear();
    const int width = getWidth();
    // At the preferred height the viewport and the body are equally tall, so nothing scrolls. The
    // body is 8 px narrower than the viewport, which leaves space for the scroll bar.
    scroller.setBounds (0, 8, std::max (0, width - 6), std::max (0, getHeight() - 16));
    body.setSize (std::max (0, width - 14), std::max (0, preferredHeight() - 16));

    const int contentWidth = std::max (0, width - 44);
    // For a preferred height of 365 the body is 349 and the room 333, 6 less than the 339 the rows
    // ask for. Just the gap after the last row is lost, and 8 px stay free below as above.
    int room = std::max (0, body.getHeight() - 16);
    // Each step takes what it asks for, or what the room has left.
    const auto take = [&room] (int wanted) {
        // clamp needs its bounds in order, so room must not be negative; taking no more than is
        // left keeps it so.
        const int taken = std::clamp (wanted, 0, room);
        room -= taken;
        return taken;
    };
    int y = 8;
    for (const auto& row : rows())
    {
        if (row.control == nullptr)
        {
            y += take (4);
            const int line = take (1);
            separatorList.push_back ({ contentX, y, contentWidth, line });
            y += line;
            y += take (12);
        }
        else if (row.fixedHeight > 0)
        {
            const int h = take (row.fixedHeight);
            row.control->setBounds (contentX, y, contentWidth, h);
            y += h;
            y += take (rowGap);
        }
        else
        {
            const int h = take (rowHeight);
            const int labelWidth = std::min (row.labelWidth, contentWidth);
            const int controlWidth = contentWidth - labelWidth;
            labelList.push_back ({ wordsOf (row.title), { contentX, y, labelWidth, h } });
            if (row.control == &preRoll)
            {
                // The slider gives up the right 40 px to the painted seconds: of 264 px it keeps
                // 224. Capping the value at controlWidth gives a very narrow panel a slider of
                // zero width.
                const int valueWidth = std::min (preRollValueWidth, controlWidth);
                preRollValue = { contentX + labelWidth + controlWidth - valueWidth, y, valueWidth, h };
                preRoll.setBounds (contentX + labelWidth, y + 6, std::max (0, controlWidth - valueWidth), std::max (0, h - 12));
            }
            else
            {
                row.control->setBounds (contentX + labelWidth, y + (h - controlHeight) / 2, controlWidth, controlHeight);
            }
            y += h;
            y += take (rowGap);
        }
    }
}

void SetupPanel::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (dorvel::raisedColour);
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (dorvel::accentColour.withAlpha (0.55f));
    g.drawRoundedRectangle (card, 14.0f, 1.0f);
}

// Labels, lines and seconds are drawn in the body rather than the panel so that they scroll with
// the controls; their rectangles are in the body's coordinates and date from the last resized.
void SetupPanel::Body::paint (juce::Graphics& g)
{
    g.setFont (dorvel::uiFont (15.0f, 0));
    g.setColour (dorvel::mutedColour);
    for (const auto& label : panel.labelList)
        dorvel::drawLabel (g, label.text, label.bounds.toFloat(), juce::Justification::centredLeft);

    g.setColour (dorvel::borderColour.brighter (0.3f));
    for (const auto& line : panel.separatorList)
        g.fillRect (line);

    g.setColour (dorvel::textColour);
    dorvel::drawLabel (g, i18n::Phrasebook::instance().wordsWith ("preRollSeconds", { juce::String (panel.desk.look().preRollSeconds) }),
                       panel.preRollValue.toFloat(), juce::Justification::centredRight);
}

// Each time the panel is shown it starts at the top with the client rows refreshed; being hidden
// changes nothing.
void SetupPanel::visibilityChanged()
{
    if (! isVisible())
        return;
    scroller.setViewPosition (0, 0);
    if (clients != nullptr)
        clients->refresh();
}

// The menu's answer sets the desk and not the pill, so the pill's new words come from here.
void SetupPanel::lookChanged()
{
    refresh();
}

void SetupPanel::waveViewChanged()
{
    refresh();
}

void SetupPanel::usageChanged (bool send)
{
    usage.setOn (send);
}
} // namespace tamblet::brimvale
