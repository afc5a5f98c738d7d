#pragma once

#include "appkit/BrandMark.h"
#include "appkit/UpdateChecker.h"
#include "appkit/VersionBadge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel::appkit
{
/** The about panel: the product's brand mark, the table of the program's and its components'
    versions (the build stamp, copied by a click), the product page and a line about the system,
    the update row (check now, check once a day, the outcome and the download link), the privacy
    line, the optional usage-data choice, the donation row and a line that shows the address
    behind whatever link is under the mouse. It asks the badge's checker; once the badge is gone
    its buttons do nothing. Message thread only. */
class VersionBadge::Panel final : public juce::Component, private juce::Timer
{
public:
    /** A button that draws nothing: its owner draws it. */
    class BareButton final : public juce::Button
    {
    public:
        /** A button named `name`, with the pointing hand. */
        explicit BareButton (const juce::String& name);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    /** The table's columns, left to right. */
    enum Column
    {
        nameColumn,
        versionColumn,
        kindColumn,
        commitColumn,
        dateColumn,
        columnCount
    };

    /** The panel of `owner`'s checker and of `config`, in the format named by `formatWord`; texts
        in `typeface` when given, else in the default sans-serif. It takes its size here. */
    Panel (VersionBadge& owner, Config config, juce::String formatWord, juce::Typeface::Ptr typeface);
    ~Panel() override;

    Panel (const Panel&) = delete;
    Panel& operator= (const Panel&) = delete;

    /** What the close button calls; the badge installs it. */
    std::function<void()> close;
    /** Opens a link the brand mark or the paw hands over; at first in the system's browser. */
    std::function<bool (const juce::URL&)> openLink;

    /** Marks the panel as shown in the overlay: it draws its own rounded card and shows its
        close button. */
    void setShownInOverlay (bool shown);

    /** Starts an update check on the badge's checker and shows "Checking for updates" (the check
        button's click); its outcome reaches `showCheckResult` while the panel exists. */
    void runCheck();
    /** Shows a check's outcome in the update line: the release found (or one found earlier by
        this panel when the check failed), "Up to date" or "Could not check (offline?)". */
    void showCheckResult (const UpdateChecker::Result& result);

    /** The text a click on the table copies: one padded line per row, the extra line, the
        system line and the product page. */
    const juce::String& buildStamp() const noexcept { return stamp; }
    /** Whether "copied" shows over the table. */
    bool showsCopied() const noexcept { return copied; }
    /** The address of the link under the mouse, shown in the hover line; empty: none. */
    const juce::String& hoverText() const noexcept { return hover; }
    /** Whether the running version is a release (not a build between releases). */
    bool runsRelease() const noexcept { return release; }

    /** How many rows the table has. */
    int rowCount() const noexcept { return static_cast<int> (cells.size()); }
    /** The text of a table cell; empty outside the table. */
    juce::String cellText (int row, Column column) const;
    /** The table's rectangle and the hover line's, as last laid out. */
    juce::Rectangle<int> tableBounds() const noexcept { return table; }
    juce::Rectangle<int> hoverLineBounds() const noexcept { return hoverLine; }
    /** The paw's square in the donation row; empty without one. */
    juce::Rectangle<int> pawBounds() const noexcept { return pawArea; }

    /** The children, for the badge and the tests. Null where the configuration leaves one out. */
    chrome::BrandMark* brandMark() noexcept { return mark.get(); }
    juce::Button& closeButton() noexcept { return closer; }
    juce::TextButton& checkButton() noexcept { return check; }
    juce::ToggleButton& autoCheckToggle() noexcept { return autoCheck; }
    juce::ToggleButton* usageToggle() noexcept { return usage.get(); }
    juce::Label& systemLine() noexcept { return system; }
    juce::Label& privacyLine() noexcept { return privacy; }
    juce::Label& statusLine() noexcept { return status; }
    juce::HyperlinkButton& downloadLink() noexcept { return download; }
    juce::HyperlinkButton* productPageLink() noexcept { return pageLink.get(); }
    juce::HyperlinkButton* donationLink() noexcept { return donation.get(); }
    juce::Button* pawButton() noexcept { return paw.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A left press in the table copies the build stamp; a right press offers to. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** The links, the brand mark and the paw report the mouse coming and going. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    /** One 24 ms tick: the "copied" countdown and the donation row's pulse. */
    void timerCallback() override;

private:
    // The sizes that the construction, the layout and the painting share.
    static constexpr float textHeight = 13.0f;
    static constexpr float donationTextHeight = 18.0f;
    static constexpr int rowHeight = 18;
    static constexpr int firstRowTop = 97;
    static constexpr int donationRowHeight = 72;
    // The brand mark starts its logo this far into its bounds; the panel moves it left by as much.
    static constexpr int markLogoInset = 47;

    /** A table row as shown, before it becomes labels and links. */
    struct TableRow
    {
        std::array<juce::String, columnCount> texts;
        juce::String versionLink, commitLink;
    };

    juce::Font fontOf (float height, bool bold = false) const;
    int widthOf (const juce::String& text, float height, bool bold = false) const;
    std::vector<TableRow> tableRows (const UpdateChecker& checker) const;
    void makeBrandMark();
    void makeCells (const std::vector<TableRow>& rows);
    /** The extra line, the product page's link and the system line. */
    void makeProductLines();
    /** The update check's button and its daily switch, and the usage row when there is one. */
    void makeCheckRows (const UpdateChecker::Config& checkerConfig);
    /** The check's status, the download link and the note. */
    void makeStatusRow();
    /** The panel's size for its table, rows and note; keeps the note's height. */
    juce::Point<int> contentSize();
    juce::String makeStamp (const std::vector<TableRow>& rows) const;
    void makePrivacyTexts (const UpdateChecker::Config& checkerConfig);
    void makeDonationRow();
    int noteHeightFor (int width) const;
    juce::PropertiesFile* settingsFile() const;
    juce::String releaseLink (const juce::String& url) const;
    void showRelease (const juce::String& version, const juce::String& url);
    void showStatus (juce::Colour colour, const juce::String& text);
    void copyBuildStamp();
    juce::String hoverTargetOf (const juce::Component& child) const;
    void reportHoverOf (juce::Component* child);
    void layoutBrandMark (juce::Rectangle<int> header);
    void layoutDonationRow (juce::Rectangle<int> row);
    void paintPaw (juce::Graphics& g) const;
    void addLink (juce::HyperlinkButton& link);

    juce::Component::SafePointer<VersionBadge> owner;
    Config settings;
    juce::String formatWord;
    juce::Typeface::Ptr typeface;
    juce::String fallbackPage;
    juce::String releaseHost;
    juce::String rememberedVersion, rememberedUrl;
    juce::String stamp;
    juce::String donationTarget;
    juce::String hover;
    juce::Component* hoverSource = nullptr;
    std::array<int, columnCount> columnOffsets {}, columnWidths {};
    int noteHeight = 0;
    int copiedTicks = 0;
    float phase = 0.0f;
    bool copied = false;
    bool inOverlay = false;
    bool release = false;
    juce::Rectangle<int> table, hoverLine, donationRowArea, pawArea;

    std::unique_ptr<chrome::BrandMark> mark;
    BareButton closer;
    std::vector<std::array<std::unique_ptr<juce::Component>, columnCount>> cells;
    juce::Label extra;
    std::unique_ptr<juce::HyperlinkButton> pageLink;
    juce::Label system;
    juce::TextButton check;
    juce::ToggleButton autoCheck;
    std::unique_ptr<juce::ToggleButton> usage;
    juce::Label privacy;
    juce::Label status;
    juce::HyperlinkButton download;
    std::unique_ptr<juce::Label> noteLabel;
    std::unique_ptr<juce::Label> prompt;
    std::unique_ptr<BareButton> paw;
    std::unique_ptr<juce::HyperlinkButton> donation;
};

/** A build time, the decimal number YYYYMMDDhhmmss in UTC, as the table's date shows it: the
    local date and time to the minute and the offset ("2026-12-14 13:54 (UTC+1)"), with the
    offset in seconds east of UTC at that moment from `utcOffsetAt`. A number that is not such a
    time is shown as it is; 0 (unknown) shows nothing. */
juce::String buildTimeText (std::int64_t buildTime, const std::function<int (std::int64_t utcSeconds)>& utcOffsetAt);

/** This machine's offset from UTC, in seconds east, at the moment `utcSeconds` after 1970. */
int localUtcOffset (std::int64_t utcSeconds);

/** The text lower-cased, kept to "a"-"z", "0"-"9" and single inner "-": a name as a query value. */
juce::String slugOf (const juce::String& text);
} // namespace vantrel::appkit
