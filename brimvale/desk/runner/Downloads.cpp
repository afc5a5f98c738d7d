#include "brimvale/desk/runner/Downloads.h"

#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/MenuIcon.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/shared/MasterFiles.h"
#include "brimvale/screens/TargetLook.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/Popups.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
constexpr int downloadGlyph = 7;
constexpr int formatGlyph = 22;
/** The depth "as the master" stands for when the master names none. */
constexpr int usualBits = 24;

bool sameDelivery (files::Delivery a, files::Delivery b) noexcept
{
    return a.format == b.format && a.bits == b.bits;
}

/** The file name of a path, without its folder and its extension (a name's leading dot is no
    extension's). */
juce::String stemOf (const std::string& path)
{
    const juce::String whole = juce::String::fromUTF8 (path.c_str());
    const juce::String name = whole.fromLastOccurrenceOf ("/", false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}
} // namespace

juce::String depthLabel (files::Delivery delivery)
{
    return delivery.bits == 32 ? words ("floatDepth") : wordsWithNumber ("bitDepth", delivery.bits);
}

juce::String deliveryLabel (files::Delivery delivery)
{
    const juce::String format = delivery.format == files::aiff ? "AIFF" : delivery.format == files::flac ? "FLAC" : "WAV";
    return format + " " + depthLabel (delivery);
}

Downloads::Downloads (Desk& deskToServe, const dorvel::TrackModel* model, MasterRunner* masterRunner, juce::LookAndFeel* look,
                      dorvel::ConfirmDialog& dialog, std::function<juce::Component*()> host)
    : desk (deskToServe), trackModel (model), runner (masterRunner), menuLook (look), saver (dialog, std::move (host))
{
}

files::Delivery Downloads::defaultDelivery (const Desk::Master& master, files::Delivery delivery)
{
    if (delivery.bits == 0)
        delivery.bits = master.result.has_value() && master.result->bitDepth > 0 ? static_cast<int> (master.result->bitDepth) : usualBits;
    // Only a WAV holds floating point: AIFF and FLAC write a 32-bit master as 24-bit integers,
    // and their label says so.
    if (delivery.format == files::aiff || delivery.format == files::flac)
        delivery.bits = std::min (delivery.bits, usualBits);
    return delivery;
}

const Desk::Master* Downloads::downloadable (std::int32_t number) const
{
    const Desk::Master* m = desk.find (number);
    return m != nullptr && m->state == MasterState::made && m->measured.has_value() ? m : nullptr;
}

std::optional<files::Delivery> Downloads::deliveryOf (std::int32_t number) const
{
    if (const Desk::Master* m = downloadable (number))
        return defaultDelivery (*m, chosen);
    return std::nullopt;
}

juce::String Downloads::downloadLabel (std::int32_t number) const
{
    const auto delivery = deliveryOf (number);
    return delivery.has_value() ? wordsWith ("downloadAs", deliveryLabel (*delivery)) : juce::String();
}

juce::String Downloads::fileTitle (std::string_view key, const juce::String& name, bool precise)
{
    const juce::String label = targetLabel (key, name);
    return precise ? label + " (" + words ("precise") + ")" : label;
}

juce::File Downloads::suggestedFile (std::int32_t number, files::Delivery delivery) const
{
    const Desk::Master* m = desk.find (number);
    if (m == nullptr)
        return {};
    std::string path;
    if (trackModel != nullptr)
        path = trackModel->report().has_value() ? trackModel->report()->path : trackModel->source();
    // A "/" in a label would make a folder of it; U+2215 looks the same and is no separator.
    const juce::String title = fileTitle (m->targetKey, juce::String::fromUTF8 (m->targetName.c_str()), m->fitOf != 0)
                                   .replace ("/", juce::String::charToString (static_cast<juce::juce_wchar> (0x2215)));
    const juce::String name = i18n::Phrasebook::instance().wordsWith ("masterFileName", { stemOf (path), title })
                            + juce::String::fromUTF8 (files::extension (delivery).c_str());
    // Not `getChildFile`, which takes a name that begins with "~" for a path of its own.
    const juce::File music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return juce::File (music.getFullPathName() + juce::File::getSeparatorString() + name);
}

dorvel::FileSaver::Writer Downloads::writer (std::int32_t number, files::Delivery delivery) const
{
    return [owner = runner, number, delivery] (const juce::File& target)
    {
        return owner != nullptr ? owner->writeDownload (number, target, delivery) : words ("masterNotMadeYet");
    };
}

void Downloads::save (std::int32_t number)
{
    const auto delivery = deliveryOf (number);
    if (! delivery.has_value())
        return;
    // The save dialog names its own button; what the saver shows under its title is a failure.
    saver.save (words ("saveMasterTitle"), suggestedFile (number, *delivery),
                "*" + juce::String::fromUTF8 (files::extension (*delivery).c_str()), words ("notSaved"),
                writer (number, *delivery));
}

void Downloads::addTo (juce::PopupMenu& menu, std::int32_t number)
{
    const Desk::Master* m = downloadable (number);
    if (m == nullptr)
        return;
    const juce::Colour colour = menuIconFor (menuLook);
    const std::weak_ptr<int> alive = token;

    menu.addItem (addIconItem (wordsWith ("downloadAs", deliveryLabel (defaultDelivery (*m, chosen))), downloadGlyph, colour,
                               [this, alive, number]
                               {
                                   if (! alive.expired())
                                       save (number);
                               }));

    juce::PopupMenu formats;
    for (const files::Delivery choice : downloadChoices)
    {
        const juce::String label = deliveryLabel (defaultDelivery (*m, choice));
        // The depth a choice of 0 bits resolves to is the target's; the master file itself is kept
        // in another, which the label names so that it is not taken for the master's.
        juce::PopupMenu::Item item (choice.bits == 0 ? i18n::Phrasebook::instance().wordsWith (
                                                           "asTheTarget", { label, depthLabel (files::keptMasterDelivery) })
                                                     : label);
        item.itemID = -1;
        item.isTicked = sameDelivery (choice, chosen);
        item.action = [this, alive, choice]
        {
            if (! alive.expired())
                chosen = choice;
        };
        formats.addItem (std::move (item));
    }
    juce::PopupMenu::Item format = addIconItem (words ("formatMenu"), formatGlyph, colour, nullptr);
    format.itemID = 0;
    format.subMenu = std::make_unique<juce::PopupMenu> (std::move (formats));
    menu.addItem (std::move (format));
}

void Downloads::showMenu (std::int32_t number, juce::Rectangle<int> screenArea)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);
    addTo (menu, number);
    if (menu.getNumItems() == 0)
        return;
    menu.showMenuAsync (popups::inParent (juce::PopupMenu::Options().withTargetScreenArea (screenArea)));
}
} // namespace tamblet::brimvale
