#pragma once

#include "appkit/ChromeTheme.h"
#include "appkit/FlatItem.h"
#include "appkit/StepArrow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace vantrel::appkit::chrome
{
/** What a preset entry is. */
enum class PresetKind
{
    defaultPreset = 1,
    slot = 2,
    named = 3,
};

/** One entry of the preset list: the default (index -1), a numbered slot (its index in `slots`)
    or a named preset (its index in `names`). */
struct PresetRef
{
    PresetKind kind = PresetKind::defaultPreset;
    int index = -1;

    bool operator== (const PresetRef&) const = default;
};

/** One numbered preset slot: the group it belongs to (an index into `groups`) and its name. */
struct PresetSlot
{
    int group = 0;
    std::string name;
};

/** The header's preset cell: previous and next arrows around the current preset's name. The
    product fills the model; the arrows hand the entry one step away to `onStep`, and a click on
    the name hands the name item (a menu's anchor) to `onNameClick`. A callback that is not set is
    skipped. */
class PresetSlotCell final : public juce::Component
{
public:
    explicit PresetSlotCell (const ChromeTheme& theme);

    /** The list the arrows step through: the default, then each group's slots in slot order
        (slots of no valid group left out), then the named presets. */
    std::vector<PresetRef> presetOrder() const;

    /** The entry `direction` steps (-1 or +1) from the current one, wrapping at both ends; the
        default when the current one is not in the list. */
    PresetRef stepPreset (int direction) const;

    /** Makes `preset` the current one (an entry that does not exist is the default) and shows its
        name; a named preset is kept by its name. */
    void setCurrent (PresetRef preset);

    /** Shows or hides the modified dot after the name. */
    void setModified (bool modified);

    /** The label width the product wants for its names, and the largest it allows. */
    void setLabelWidths (int wanted, int largest);
    int wantedLabelWidth() const noexcept { return wantedWidth; }

    /** The label width the header grants (48 at first); lays the cell out again. */
    void grantLabelWidth (int width);
    int grantedLabelWidth() const noexcept { return grantedWidth; }

    /** Places the arrows and the name item in the cell's height. */
    void presetSlotLayout();

    /** The step arrows and the name item between them. */
    StepArrow& previousArrow() noexcept { return previous; }
    StepArrow& nextArrow() noexcept { return next; }
    FlatItem& nameItem() noexcept { return name; }

    /** The name item was clicked; it is the anchor for a menu of presets. */
    std::function<void (juce::Component& anchor)> onNameClick;
    /** An arrow was clicked: the entry one step before or after the current one. */
    std::function<void (PresetRef preset)> onStep;

    /** The groups of the numbered slots, in their order. */
    std::vector<std::string> groups;
    /** The numbered slots, each in one group. */
    std::vector<PresetSlot> slots;
    /** The named presets. */
    std::vector<std::string> names;
    /** The name the default entry is shown by. */
    std::string defaultName = "Default";

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    StepArrow previous;
    StepArrow next;
    FlatItem name;
    ChromeTheme theme;
    PresetKind currentKind = PresetKind::defaultPreset;
    int currentSlot = -1;
    std::string currentName;
    bool modified = false;
    int wantedWidth = 0;
    int largestWidth = 0;
    int grantedWidth = 48;
    int dotX = 0;
};
} // namespace vantrel::appkit::chrome
