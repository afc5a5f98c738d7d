#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/shared/Delivery.h"
#include "dorvel/widgets/FileSaver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tamblet::dorvel
{
class ConfirmDialog;
class TrackModel;
} // namespace tamblet::dorvel

namespace tamblet::brimvale
{
class MasterRunner;

/** The deliveries the format menu offers, in its order; 0 bits is "as the master". */
inline constexpr std::array<files::Delivery, 6> downloadChoices { {
    { files::wav, 0 },
    { files::wav, 16 },
    { files::wav, 32 },
    { files::aiff, 0 },
    { files::flac, 0 },
    { files::flac, 16 },
} };

/** The delivery's depth: "32-bit float" for 32 bits, else "{0}-bit" with the depth. */
juce::String depthLabel (files::Delivery delivery);

/** The delivery's name: "WAV", "AIFF" or "FLAC" (any other format reads "WAV"), a blank, and
    "32-bit float" for 32 bits or "{0}-bit" with the depth. */
juce::String deliveryLabel (files::Delivery delivery);

/** The export of made masters: the menu items that save a master as a file in a chosen format
    and depth, their texts, the suggested file and the save dialog. The chosen delivery lasts as
    long as the object and is not stored; it starts as WAV "as the master". Only a master that is
    made and measured offers a download. Message thread only. */
class Downloads
{
public:
    /** Downloads of the desk's masters, written by the runner, named after the track model's
        source; the menus are drawn in `menuLook` (the default look when null) and the save
        dialog's questions are shown in `dialog` over the component `host` returns. */
    Downloads (Desk& desk, const dorvel::TrackModel* trackModel, MasterRunner* runner, juce::LookAndFeel* menuLook,
               dorvel::ConfirmDialog& dialog, std::function<juce::Component*()> host);

    /** The delivery with "as the master" resolved for the master: a depth other than 0 stays; 0
        becomes the depth of the master's result when it has one above 0, else 24. AIFF and FLAC
        hold no floating point, so their depth is capped at 24. */
    static files::Delivery defaultDelivery (const Desk::Master& master, files::Delivery delivery);

    /** The chosen delivery resolved for master n when it is made and measured; none otherwise. */
    std::optional<files::Delivery> deliveryOf (std::int32_t number) const;

    /** "Download · " and the label of master n's resolved delivery (`deliveryLabel`), for a made
        and measured master; empty otherwise. */
    juce::String downloadLabel (std::int32_t number) const;

    /** The target's label (`targetLabel`), followed by " (precise)" in the current language for
        a precise master. */
    static juce::String fileTitle (std::string_view key, const juce::String& name, bool precise);

    /** The file master n is suggested to be saved as, in the user's Music folder: the source's
        name without its extension and the master's `fileTitle` (each "/" turned into "∕") in
        "{0} ({1} master)", then the delivery's extension. The empty file when no master has the
        number. */
    juce::File suggestedFile (std::int32_t number, files::Delivery delivery) const;

    /** Writes master n in the delivery to the file it is given, through the runner: the error
        text, empty when written, or "the master is not made yet". */
    dorvel::FileSaver::Writer writer (std::int32_t number, files::Delivery delivery) const;

    /** Asks where to save master n, in its resolved delivery, and writes it there; nothing unless
        it is made and measured. */
    void save (std::int32_t number);

    /** Adds the download items of a made and measured master n: "Download · …" with the resolved
        delivery, and the "Format" submenu of the six choices with the chosen one ticked; nothing
        for any other number. */
    void addTo (juce::PopupMenu& menu, std::int32_t number);

    /** Shows master n's download items at the screen area, when there are any. */
    void showMenu (std::int32_t number, juce::Rectangle<int> screenArea);

    /** The chosen delivery as stored (0 bits for "as the master"). */
    files::Delivery delivery() const noexcept { return chosen; }

    /** The saver the downloads ask with; its owner may replace how it chooses a file. */
    dorvel::FileSaver& fileSaver() noexcept { return saver; }

private:
    /** Master n when it is made and measured; null otherwise. */
    const Desk::Master* downloadable (std::int32_t number) const;

    Desk& desk;
    const dorvel::TrackModel* trackModel;
    MasterRunner* runner;
    juce::LookAndFeel* menuLook;
    dorvel::FileSaver saver;
    files::Delivery chosen { files::wav, 0 };
    /** Lives as long as the object: a menu's action that outlives it does nothing. */
    std::shared_ptr<int> token = std::make_shared<int> (0);
};
} // namespace tamblet::brimvale
