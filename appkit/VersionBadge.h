#pragma once

#include "appkit/ProductCard.h"
#include "appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel::appkit
{
/** The app kit's way into the about panel: it holds what the panel shows, knows the update
    checker, and opens the panel inside a dimming overlay over a parent component. Its tooltip
    names the product, its version and its format. Message thread only. */
class VersionBadge final : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** One part of the program as the component table lists it. */
    struct ComponentRow
    {
        /** The part's name, the row's first column. */
        juce::String name;
        /** A build description: the version, then optionally "-<count>-g<commit>", "-dirty" and
            " (local)". */
        juce::String version;
        /** The GitHub repository, "owner/name"; empty: the row links nowhere. */
        juce::String repo;
        /** Replaces the commit read from `version` when not empty. */
        juce::String commit;
        /** A short word of its own column ("pin"); replaces the kind read from `version`. */
        juce::String kind;
    };

    /** The usage-data choice the panel offers. */
    struct UsageRow
    {
        /** The toggle's text and its tooltip. */
        juce::String label;
        juce::String tip;
        /** Whether usage data is sent now. */
        std::function<bool()> get;
        /** Records the user's choice. */
        std::function<void (bool)> set;
    };

    /** Draws the product's mark into the square of side `size` centred on (x, y). */
    using MarkPainter = std::function<void (juce::Graphics&, float centreX, float centreY, float size)>;

    /** Everything the about panel shows. The three texts with English defaults are translated
        while they keep them, and shown as given once the application replaced them. */
    struct Config
    {
        /** Defaults of a plain member of the family. */
        Config();
        Config (const Config&);
        Config (Config&&) noexcept;
        Config& operator= (const Config&);
        Config& operator= (Config&&) noexcept;
        /** The application destroys its temporary Config through it. */
        ~Config();

        /** The built-in short privacy text and donation prompt, in English. */
        static constexpr const char* defaultPrivacyShort = "Asks GitHub for the latest release. Nothing is sent to us.";
        static constexpr const char* defaultDonationPrompt = "Like the app?";

        /** Empty: the card's product name with typographic apostrophes. */
        juce::String productName;
        /** The link under the table, and the download page when a reply names none. */
        juce::String productPage;
        /** The program's own commit, without the "g". */
        juce::String commit;
        /** When the program was built, as the decimal number YYYYMMDDhhmmss (UTC); 0: unknown. */
        std::int64_t buildTime = 0;
        /** The sources had local changes. */
        bool dirty = false;
        /** The system line: the operating system's name, the processor architecture and the
            release channel (the channel left out when empty). */
        juce::String osName;
        juce::String architecture;
        juce::String channel;
        /** One line above the system line. */
        juce::String extraLine;
        /** The table's rows after the product's (and the core's). */
        std::vector<ComponentRow> components;
        /** Names the core row, trimmed, when `coreVersion` is set. */
        juce::String coreLabel = "core ";
        /** The core row's version, a build description; empty: no core row. */
        juce::String coreVersion;
        /** The core row's GitHub repository, "owner/name"; may be empty. */
        juce::String coreRepo;
        /** The product's own mark beside the brand's names; may be empty. */
        MarkPainter productMark;
        /** The brand mark's names and the product's addresses; without one no brand mark shows. */
        std::optional<ProductCard> productCard;
        /** The brand mark's maker and product lines. */
        juce::Colour makerColour { 0xffac93ff };
        juce::Colour productColour { 0xffffffff };
        /** None: 0xffff8a3d. */
        std::optional<juce::Colour> productHoverColour;
        /** The card's and the table's outlines and rules. */
        juce::Colour outlineColour { 0xff7c4dff };
        /** Links and the toggles' ticks. */
        juce::Colour accentColour { 0xff9778ff };
        /** The download and donation links, the paw and "copied". */
        juce::Colour highlightColour { 0xffff8822 };
        /** The product's row, the close cross and the hover line. */
        juce::Colour textColour { 0xffd8d8d8 };
        /** The card's fill. */
        juce::Colour backgroundColour { 0xff111119 };
        /** The privacy line (`defaultPrivacyShort` at first) and its tooltip, which the
            automatic-check toggle shares (the kit words' `githubPrivacyText` at first). */
        juce::String privacyShort;
        juce::String privacyLong;
        /** A paragraph near the bottom of the panel; empty: none. */
        juce::String note;
        /** The donation row's prompt (`defaultDonationPrompt` at first) and its link's text. */
        juce::String donationPrompt;
        juce::String donationLabel = "Dorble";
        /** Empty: the panel has no donation row. */
        juce::String donationUrl;
        /** The usage-data choice; none: the panel offers none. */
        std::optional<UsageRow> usageRow;
    };

    class Panel;

    /** The dimmed layer that holds the about panel over its parent, centred, and follows the
        parent's size. A click beside the panel or Escape without modifiers calls its close
        function; it takes Escape even without one and leaves every other key alone. */
    class AboutOverlay final : public juce::Component, private juce::ComponentListener
    {
    public:
        /** Covers `parent` (without joining it) and shows `panel`. */
        AboutOverlay (juce::Component& parent, std::unique_ptr<Panel> panel);
        /** Stops listening to the parent and deletes the panel. */
        ~AboutOverlay() override;

        /** What a click beside the panel and Escape call. */
        std::function<void()> close;

        /** The panel shown. */
        Panel& panel() noexcept { return *shown; }

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component& component) override;

        juce::Component* covered;
        std::unique_ptr<Panel> shown;
    };

    /** A badge on the checker, with its own copy of the configuration, for the product in the
        format named by `formatWord` ("Standalone"). */
    VersionBadge (UpdateChecker& checker, Config config, juce::String formatWord);
    /** Deletes the open overlay and its panel. */
    ~VersionBadge() override;

    VersionBadge (const VersionBadge&) = delete;
    VersionBadge& operator= (const VersionBadge&) = delete;

    /** Opens the about panel over the whole of `parent`, replacing an overlay already open. */
    void showAbout (juce::Component& parent);
    /** Removes and deletes the overlay and its panel; nothing when none is open. */
    void closeAbout();

    /** The typeface the panel's texts take; none (the default) gives the default sans-serif. */
    void setPanelTypeface (juce::Typeface::Ptr typeface);

    /** The open overlay, or null. */
    AboutOverlay* overlay() const noexcept { return open.get(); }
    /** The checker the badge and its panel ask. */
    UpdateChecker& checker() const noexcept { return updates; }
    /** The configuration, its product name filled from the card. */
    const Config& config() const noexcept { return settings; }
    /** The format word. */
    const juce::String& format() const noexcept { return formatWord; }

    /** A click opens the about panel over the badge's window. */
    void mouseUp (const juce::MouseEvent& e) override;

private:
    UpdateChecker& updates;
    Config settings;
    juce::String formatWord;
    juce::Typeface::Ptr typeface;
    std::unique_ptr<AboutOverlay> open;
};

/** One {name, value} pair of `fillPlaceholders`. */
using Placeholder = std::pair<juce::String, juce::String>;

/** The text with every "{name}" whose name is one of the pairs' replaced by its value; other
    brace text stays as it is, and the values put in are not scanned again. */
juce::String fillPlaceholders (const juce::String& text, const std::vector<Placeholder>& pairs);

/** A version as the kit shows it: trimmed, with a lower-case "v" before a leading digit or in
    place of "V" ("1.0.0" and "V1.0.0" give "v1.0.0"); a text that starts otherwise stays. */
juce::String displayVersion (const juce::String& version);
} // namespace vantrel::appkit
