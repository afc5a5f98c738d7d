#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/Tick.h"
#include "brimvale/screens/desk/AiClientsRows.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/UsageConsent.h"
#include "dorvel/widgets/KeptWords.h"
#include "dorvel/widgets/Pill.h"
#include "mcpclients/Registry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamblet::brimvale
{
/** The popup sheet under the toolbar's gear: the language, how the waveform is drawn, what a
    block switch does, the pre-roll, how the view scrolls, the usage-data consent and the AI-client
    rows. Each row shows its value on a pill whose menu writes the choice straight into the model
    that owns it; the panel keeps no setting of its own and reads them all again whenever one of
    those models announces a change. Message thread only. */
class SetupPanel final : public juce::Component,
                         public Desk::Listener,
                         public dorvel::TrackModel::Listener,
                         public dorvel::UsageConsent::Listener
{
public:
    /** The pills, in the order they are added to the panel. */
    enum class Choice
    {
        waveMethod,
        channels,
        scale,
        colour,
        grScale,
        lanes,
        onSwitch,
        scroll,
        language
    };

    /** A label the layout placed: its words and where they are drawn. */
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> bounds;
    };

    /** Keeps the references, which must outlive the panel; `menuLook` draws its menus (the
        default look when null). Starts without consent and without AI rows. */
    SetupPanel (Desk& desk, dorvel::TrackModel& track, juce::LookAndFeel* menuLook);
    ~SetupPanel() override;

    SetupPanel (const SetupPanel&) = delete;
    SetupPanel& operator= (const SetupPanel&) = delete;

    /** Replaces the AI rows: none without a registry, else rows over it that run each change
        with `runner` (an empty one: a thread of the rows' own). */
    void useRegistry (std::shared_ptr<const mcpclients::Registry> registry, AiClientsRows::Runner runner);

    /** Shows the usage tick for the consent, or hides it without one (null); the consent must
        outlive the panel or be replaced first. */
    void useConsent (dorvel::UsageConsent* consent);

    /** The height every shown row needs: 26 px, then 46 per labelled row, a fixed row's height and
        6, and 17 per separator. */
    int preferredHeight() const;

    /** Reads every value again from the models and shows it. */
    void refresh();

    /** How a choice menu is shown: `popups::show` unless replaced; the callback takes the chosen
        item's id, 0 or less when the menu was dismissed. */
    std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> showMenu;

    dorvel::Pill& pill (Choice choice) noexcept;
    juce::Slider& preRollSlider() noexcept { return preRoll; }
    Tick& usageTick() noexcept { return usage; }
    /** Null until a registry is given. */
    AiClientsRows* aiRows() noexcept { return clients.get(); }
    juce::Viewport& viewport() noexcept { return scroller; }
    /** The scrolled content that holds every control. */
    juce::Component& content() noexcept { return body; }
    const std::vector<Label>& labels() const noexcept { return labelList; }
    const std::vector<juce::Rectangle<int>>& separators() const noexcept { return separatorList; }
    juce::Rectangle<int> preRollBox() const noexcept { return preRollValue; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void lookChanged() override;
    void waveViewChanged() override;
    void usageChanged (bool send) override;

private:
    /** One row as the layout walks it: a separator has neither title nor control, a fixed row a
        control and a height of its own. */
    struct Row
    {
        const char* title = nullptr;
        juce::Component* control = nullptr;
        int labelWidth = 0;
        int fixedHeight = 0;
    };

    /** The scrolled content: it draws the labels, separators and the pre-roll value. */
    class Body final : public juce::Component
    {
    public:
        explicit Body (SetupPanel& owner) : panel (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        SetupPanel& panel;
    };

    std::vector<Row> rows() const;
    void wire();
    void choose (dorvel::Pill& pill, const juce::StringArray& items, int current, const juce::Array<int>& disabled,
                 std::function<void (int index)> chosen);
    void chooseWave (dorvel::Pill& pill, const juce::StringArray& items, const std::vector<int>& values,
                     int dorvel::WaveView::*field);
    bool edition1() const noexcept;

    Desk& desk;
    dorvel::TrackModel& track;
    juce::LookAndFeel* menuLook;
    dorvel::Pill waveMethod;
    dorvel::Pill channels;
    dorvel::Pill scale;
    dorvel::Pill colour;
    dorvel::Pill onSwitch;
    dorvel::Pill scroll;
    dorvel::Pill grScale;
    dorvel::Pill lanes;
    dorvel::Pill language;
    juce::Slider preRoll;
    Tick usage;
    dorvel::UsageConsent* consent = nullptr;
    std::unique_ptr<AiClientsRows> clients;
    Body body;
    juce::Viewport scroller;
    std::vector<Label> labelList;
    std::vector<juce::Rectangle<int>> separatorList;
    juce::Rectangle<int> preRollValue;
    // After every control whose tooltip it keeps.
    i18n::KeptWords words;
};
} // namespace tamblet::brimvale
