/*
 * Builds the panel once, from a copy of the configuration and from the badge's checker, then keeps
 * it current through clicks, check results and a timer. The constructor runs the make steps in an
 * order that matters, because later steps read texts, widths and optional children left by earlier
 * ones, and the panel's size comes last. A check goes from runCheck through the badge's checker to
 * showCheckResult, which fills the update line with either a status text or a download link and
 * remembers an offered release for later failures. Links, the brand mark and the paw send their
 * mouse events to the panel, which turns them into the hover line's address. The badge can
 * disappear first, so code that runs after construction tests the owner pointer before using it.
 */
#include "appkit/AboutPanel.h"

#include "appkit/KitWords.h"

#include <algorithm>
#include <cmath>

namespace vantrel::appkit
{
namespace
{
// Counted in timer ticks: 27 ticks of 24 ms keep "copied" up for about 650 ms.
constexpr int copiedTicksShown = 27;
constexpr int tickMs = 24;
// Radians added per tick. A full turn takes about 45 ticks, so the donation link pulses roughly
// once every 1.1 seconds. Changing the tick length changes this speed and the "copied" time as
// well.
constexpr float phaseStep = 0.14f;
// Counted in UTF-8 bytes, not characters.
constexpr std::size_t longestReleaseLink = 2048;

const juce::Colour dimText { 0xff9a9aa4 };
const juce::Colour faintText { 0xff6f6f79 };
const juce::Colour privacyText { 0xff60606a };
const juce::Colour upToDateText { 0xff7be29a };
const juce::Colour offlineText { 0xffb0b0b8 };
const juce::Colour productHoverDefault { 0xffff8a3d };

// A string_view need not end in a zero byte, so the length is passed along with the pointer.
juce::String fromUtf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

// Compares against the ASCII range directly, so digits of other scripts do not count.
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** Valid version text: an optional "v" or "V", then three groups of 1 to 6 ASCII digits joined by
    single dots and nothing else. The checker holds the same rule for the replies it reads. */
bool isVersionText (const juce::String& text)
{
    // One leading "v" is dropped at most: "v1.2.3" leaves "1.2.3", while "vv1.2.3" leaves "v1.2.3"
    // and fails at the digit test.
    auto rest = text;
    if (rest.startsWithChar ('v') || rest.startsWithChar ('V'))
        rest = rest.substring (1);
    juce::StringArray groups;
    // Splitting keeps empty groups, so "1..2" gives three groups with an empty middle one. The
    // count alone would let it through; the emptiness test below rejects it.
    groups.addTokens (rest, ".", "");
    if (groups.size() != 3)
        return false;
    for (const auto& group : groups)
    {
        if (group.isEmpty() || group.length() > 6)
            return false;
        for (auto p = group.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isAsciiDigit (*p))
                return false;
    }
    return true;
}

/** The running version up to its first "-" and then its first "+": the release it is, or builds
    on. */
juce::String releaseCut (const juce::String& running)
{
    // The order of the two cuts does not change the result: "1.2.3+5-x" becomes "1.2.3+5" and then
    // "1.2.3". Text with neither sign comes back whole, which the constructor uses to recognise a
    // release.
    return running.upToFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("+", false, false);
}

/** What a component's version text tells: "1.2.3-4-gabc1234-dirty (local)" gives 1.2.3, the kind
    "local+dirty" and the commit "gabc1234". */
struct BuildDescription
{
    juce::String version, kind, commit;
};

BuildDescription readBuildDescription (const juce::String& text)
{
    const auto whole = text.trim();
    // Only the first word carries the version, commit and "-dirty" mark; a remark such as
    // "(local)" comes after the space and is searched for in the whole text.
    const auto first = whole.upToFirstOccurrenceOf (" ", false, false);
    BuildDescription d;
    d.version = first.upToFirstOccurrenceOf ("-", false, false);
    const bool local = whole.containsIgnoreCase ("(local)");
    const bool dirty = first.endsWith ("-dirty");
    d.kind = local ? (dirty ? "local+dirty" : "local") : (dirty ? "dirty" : "");
    // The search hits the "-" before the "g", so one is added to keep the "g" in the commit:
    // "1.2.3-4-gabc1234-dirty" gives "gabc1234-dirty", cut at the next "-" to "gabc1234". Without
    // "-g" the commit stays empty.
    if (const int g = first.indexOf ("-g"); g >= 0)
        d.commit = first.substring (g + 1).upToFirstOccurrenceOf ("-", false, false);
    return d;
}

/** The page address as the link shows it: no query, no trailing "/". */
juce::String pageLinkText (const juce::String& page)
{
    // The query goes first, so that a "/" standing just before the "?" becomes the last character
    // and can be dropped. Only one "/" is removed.
    auto text = page.upToFirstOccurrenceOf ("?", false, false);
    if (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);
    return text;
}

/** The address with the query arguments set, replacing any of the same names. */
juce::String updateQuery (const juce::String& address, const std::vector<Placeholder>& arguments)
{
    const juce::URL given (address);
    // Starts from the address without its query. Arguments that are not replaced are added back
    // first and the new ones follow, so "a=1&platform=x" with platform set to "linux" becomes
    // "a=1&platform=linux" and no name appears twice through replacement.
    juce::URL result (given.toString (false));
    const auto& names = given.getParameterNames();
    const auto& values = given.getParameterValues();
    for (int i = 0; i < names.size(); ++i)
    {
        // Names are compared exactly, including case.
        const bool replaced = std::any_of (arguments.begin(), arguments.end(),
                                           [&] (const Placeholder& a) { return a.first == names[i]; });
        if (! replaced)
            result = result.withParameter (names[i], values[i]);
    }
    for (const auto& [name, value] : arguments)
        result = result.withParameter (name, value);
    return result.toString (true);
}

/** The format word as a query value: lower-case letters and digits only. */
juce::String formatSlug (const juce::String& word)
{
    juce::String out;
    const auto lower = word.toLowerCase();
    // Other characters vanish without a substitute, so "VST 3" becomes "vst3". A word with no
    // usable character gives an empty result, and the caller then leaves the argument out.
    for (auto p = lower.getCharPointer(); ! p.isEmpty(); ++p)
        if ((*p >= 'a' && *p <= 'z') || isAsciiDigit (*p))
            out += juce::String::charToString (*p);
    return out;
}

/** Whether a release page may be opened: an https address on `host` (any case), with nothing but
    a path, query or fragment after the host and only the characters an address needs. */
bool isReleaseLink (const juce::String& url, const juce::String& host)
{
    const juce::String scheme ("https://");
    // An empty host has to fail here, since every address would start with it in the comparison
    // below. The scheme must be in lower case.
    if (host.isEmpty() || url.getNumBytesAsUTF8() > longestReleaseLink || ! url.startsWith (scheme))
        return false;
    // Spaces, quotes, backslashes, brackets and characters outside ASCII all make the address
    // fail.
    if (! url.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&+,-./:=?@_~"))
        return false;
    const auto rest = url.substring (scheme.length());
    if (! rest.startsWithIgnoreCase (host))
        return false;
    // A matching start is not yet the same host. With the host "a.b", the rest "a.b/x" leaves "/x"
    // and passes, while "a.b.c/x" leaves ".c/x" and fails. A port or an "@" directly after the
    // host fails too.
    const auto after = rest.substring (host.length());
    return after.isEmpty() || after.startsWithChar ('/') || after.startsWithChar ('?') || after.startsWithChar ('#');
}

void styleLabel (juce::Label& label, const juce::Font& font, juce::Colour colour)
{
    label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
    // A label insets its text by default. With no border the text starts at the label's own left
    // edge, so the column offsets are also the text positions.
    label.setBorderSize ({});
    label.setColour (juce::Label::textColourId, colour);
}

void styleToggle (juce::ToggleButton& toggle, juce::Colour tick)
{
    toggle.setColour (juce::ToggleButton::textColourId, dimText);
    toggle.setColour (juce::ToggleButton::tickColourId, tick);
    // The disabled tick colour is the one JUCE uses for the box outline, so the box stays visible,
    // at half strength, beside the dimmed text.
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, dimText.withAlpha (0.5f));
}
} // namespace

VersionBadge::Panel::BareButton::BareButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VersionBadge::Panel::BareButton::paintButton (juce::Graphics&, bool, bool) {}

// The settings are this panel's own copy, while the checker's configuration is read through the
// badge. The default openLink can be replaced after construction, because the click handlers look
// the member up at each click.
VersionBadge::Panel::Panel (VersionBadge& badge, Config config, juce::String format, juce::Typeface::Ptr face)
    : openLink ([] (const juce::URL& url) { return url.launchInDefaultBrowser(); }),
      owner (&badge),
      settings (std::move (config)),
      formatWord (std::move (format)),
      typeface (std::move (face)),
      closer (kitWords ("Close"))
{
    const auto& checker = badge.checker();
    const auto& checkerConfig = checker.config();
    // Both values must be set before the make steps: the privacy texts name the host, and the
    // stored release shown further down links to the fallback page.
    fallbackPage = releasePageFallback (checkerConfig);
    releaseHost = updateSiteHost (checkerConfig);
    const auto running = checkerConfig.version.trim();
    // True when there is nothing to cut: "1.4.0" is a release, "1.4.0-3-gabc1234" is not.
    // showRelease picks its wording by this.
    release = releaseCut (running) == running;

    makeBrandMark();
    closer.onClick = [this] {
        if (close)
            close();
    };
    // Added hidden; setShownInOverlay decides whether it shows.
    addChildComponent (closer);
    const auto rows = tableRows (checker);
    makeCells (rows);
    makeProductLines();
    // Reads the system line's text and tests for the page link, so makeProductLines has to run
    // first.
    stamp = makeStamp (rows);
    // Must come before makeCheckRows, which copies the privacy line's tooltip to the daily switch.
    makePrivacyTexts (checkerConfig);
    makeCheckRows (checkerConfig);
    makeStatusRow();
    makeDonationRow();

    // Needs the column widths and rows from makeCells, and tests whether the usage and donation
    // rows were created, so it follows all the make steps.
    const juce::Point<int> size = contentSize();
    // A newer release already known to the checker is offered at once, without a new check. Only
    // its version is read from the settings file, so the link leads to the fallback page.
    if (checker.hasNewerRelease())
        if (auto* file = settingsFile())
            showRelease (file->getValue (checkerConfig.lastSeenKey), fallbackPage);
    setSize (size.x, size.y);
    startTimer (tickMs);
}

void VersionBadge::Panel::makeBrandMark()
{
    if (! settings.productCard.has_value())
        return;
    // The drawing function is tested when the mark is painted, so a card without one simply leaves
    // the square empty. Capturing the panel is fine for lifetime because the panel owns the mark.
    mark = std::make_unique<chrome::BrandMark> (*settings.productCard, [this] (juce::Graphics& g, juce::Rectangle<float> square, bool) {
        if (settings.productMark)
            settings.productMark (g, square.getCentreX(), square.getCentreY(), square.getWidth());
    });
    mark->setMakerColour (settings.makerColour);
    mark->setProductColour (settings.productColour);
    // The maker's hover colour equals its normal one, so only the product's part changes colour
    // under the mouse.
    mark->setMakerHoverColour (settings.makerColour);
    mark->setProductHoverColour (settings.productHoverColour.value_or (productHoverDefault));
    mark->setLogoInset (markLogoInset);
    mark->setClickFunction ([this] (const juce::URL& url) {
        if (openLink)
            openLink (url);
    });
    // The panel hears of the mark's own mouse events, not those of components nested in it;
    // reportHoverOf depends on this registration.
    mark->addMouseListener (this, false);
    addAndMakeVisible (*mark);
}

void VersionBadge::Panel::makeProductLines()
{
    styleLabel (extra, fontOf (textHeight), dimText);
    extra.setText (settings.extraLine, juce::dontSendNotification);
    addAndMakeVisible (extra);

    if (settings.productPage.isNotEmpty())
    {
        pageLink = std::make_unique<juce::HyperlinkButton> (pageLinkText (settings.productPage), juce::URL (settings.productPage));
        pageLink->setFont (fontOf (textHeight), false, juce::Justification::centredRight);
        pageLink->setColour (juce::HyperlinkButton::textColourId, settings.accentColour);
        addLink (*pageLink);
    }

    // The separator holds bytes outside ASCII, which a juce::String must be told to read as UTF-8.
    // The parts give a line such as "VST3 · Linux x86_64", followed by the channel when one is
    // set.
    juce::String systemText = formatWord + juce::String::fromUTF8 (" \xc2\xb7 ") + settings.osName + " " + settings.architecture;
    if (settings.channel.isNotEmpty())
        systemText << juce::String::fromUTF8 (" \xc2\xb7 ") << settings.channel;
    styleLabel (system, fontOf (textHeight), dimText);
    system.setText (systemText, juce::dontSendNotification);
    addAndMakeVisible (system);
}

void VersionBadge::Panel::makeCheckRows (const UpdateChecker::Config& checkerConfig)
{
    check.setButtonText (kitWords ("Check for updates"));
    check.onClick = [this] { runCheck(); };
    addAndMakeVisible (check);

    auto* file = settingsFile();
    autoCheck.setButtonText (kitWords ("Automatically, once a day"));
    // A missing key counts as switched on, but a missing settings file shows the switch off, since
    // there is nowhere to keep the choice.
    autoCheck.setToggleState (file != nullptr && file->getBoolValue (checkerConfig.autoCheckKey, true), juce::dontSendNotification);
    autoCheck.setTooltip (privacy.getTooltip());
    styleToggle (autoCheck, settings.accentColour);
    // Owner and file are looked up again at each click instead of being captured, as either may
    // have gone since construction. Saving right away puts the choice on disk without waiting for
    // a later save.
    autoCheck.onClick = [this] {
        if (owner == nullptr)
            return;
        if (auto* settingsOfChecker = settingsFile())
        {
            settingsOfChecker->setValue (owner->checker().config().autoCheckKey, autoCheck.getToggleState());
            settingsOfChecker->saveIfNeeded();
        }
    };
    addAndMakeVisible (autoCheck);

    if (settings.usageRow.has_value())
    {
        usage = std::make_unique<juce::ToggleButton> (settings.usageRow->label);
        usage->setTooltip (settings.usageRow->tip);
        // Without a getter the toggle starts off. The state is read only here, so a later change
        // made elsewhere does not reach an open panel.
        usage->setToggleState (settings.usageRow->get && settings.usageRow->get(), juce::dontSendNotification);
        styleToggle (*usage, settings.accentColour);
        usage->onClick = [this] {
            if (owner != nullptr && settings.usageRow->set)
                settings.usageRow->set (usage->getToggleState());
        };
        addAndMakeVisible (*usage);
    }
}

void VersionBadge::Panel::makeStatusRow()
{
    styleLabel (status, fontOf (textHeight), dimText);
    // The status and the download link take turns: showStatus and showRelease each hide one and
    // show the other. Both start hidden.
    addChildComponent (status);

    download.setButtonText (kitWords ("Download"));
    download.setFont (fontOf (textHeight, true), false, juce::Justification::centredLeft);
    download.setColour (juce::HyperlinkButton::textColourId, settings.highlightColour);
    addLink (download);
    // addLink makes its link visible, so hiding has to come after it.
    download.setVisible (false);

    if (settings.note.isNotEmpty())
    {
        noteLabel = std::make_unique<juce::Label>();
        styleLabel (*noteLabel, fontOf (textHeight), faintText);
        // Replaces the centred alignment from styleLabel, because the note can wrap over several
        // lines and should start at the top.
        noteLabel->setJustificationType (juce::Justification::topLeft);
        noteLabel->setText (settings.note, juce::dontSendNotification);
        addAndMakeVisible (*noteLabel);
    }
}

juce::Point<int> VersionBadge::Panel::contentSize()
{
    // Each used column adds its widest text plus a gap of 24, while the last needs only 10 after
    // its text; the -14 takes back the difference. Widest texts of 100, 40 and 120 give -14 + 124
    // + 64 + 144 = 318, and with 48 for the margins 366, which the minimum raises to 560.
    int tableWidth = -14;
    for (int c = 0; c < columnCount; ++c)
        if (columnWidths[static_cast<std::size_t> (c)] > 0)
            tableWidth += columnWidths[static_cast<std::size_t> (c)] - 10 + 24;
    const int width = std::max (tableWidth + 48, 560);
    // The note wraps to the panel's width, so the width must be settled before the height can be
    // worked out.
    noteHeight = noteHeightFor (width);
    // The fixed part includes the usage and donation rows, and a row that was not created is taken
    // off again. Three table rows, no note and no usage row, but a donation row, give 372 + 54 -
    // 26 = 400.
    int height = 372 + rowHeight * rowCount() + noteHeight;
    if (usage == nullptr)
        height -= 26;
    if (donation == nullptr)
        height -= donationRowHeight;
    return { width, height };
}

// Ends the ticks before the members that timerCallback uses are destroyed.
VersionBadge::Panel::~Panel() { stopTimer(); }

juce::Font VersionBadge::Panel::fontOf (float height, bool bold) const
{
    juce::Font font = typeface != nullptr ? juce::Font (typeface).withHeight (height) : juce::Font (height);
    return bold ? font.boldened() : font;
}

int VersionBadge::Panel::widthOf (const juce::String& text, float height, bool bold) const
{
    // Rounded up, so that a fraction of a pixel does not cut off the last letter.
    return static_cast<int> (std::ceil (fontOf (height, bold).getStringWidthFloat (text)));
}

std::vector<VersionBadge::Panel::TableRow> VersionBadge::Panel::tableRows (const UpdateChecker& checker) const
{
    struct Source
    {
        juce::String name, version, repo, commit, kind;
    };
    const auto& checkerConfig = checker.config();
    std::vector<Source> sources;
    // The program itself is always the first source, and the loop below relies on that position.
    // When the maker's site is asked for updates the repository stays empty, so this row gets no
    // links.
    sources.push_back ({ settings.productName, checkerConfig.version,
                         checkerConfig.siteProduct.isEmpty() ? checkerConfig.repo : juce::String(), {}, {} });
    if (settings.coreVersion.isNotEmpty())
        sources.push_back ({ settings.coreLabel.trim(), settings.coreVersion, settings.coreRepo, {}, {} });
    for (const auto& c : settings.components)
        sources.push_back ({ c.name, c.version, c.repo, c.commit, c.kind });

    // The repositories' pages are on GitHub whichever kind of endpoint the checker asks.
    auto githubKind = checkerConfig;
    // Clearing the site on a copy leaves the checker's own configuration untouched.
    githubKind.siteProduct = {};
    const auto githubHost = updateSiteHost (githubKind);

    std::vector<TableRow> rows;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        const auto& source = sources[i];
        auto described = readBuildDescription (source.version);
        // A commit or kind given outright wins over the one read from the version text.
        if (source.commit.isNotEmpty())
            described.commit = source.commit;
        if (source.kind.isNotEmpty())
            described.kind = source.kind;

        TableRow row;
        row.texts[nameColumn] = source.name;
        if (i == 0)
        {
            const auto running = source.version.trim();
            const auto cut = releaseCut (running);
            // A build such as "1.4.0-3-gabc1234" is shown as its release part, "1.4.0". Text whose
            // cut is not a proper version is passed on whole, so that nothing of it is lost.
            row.texts[versionColumn] = displayVersion (isVersionText (cut) ? cut : running);
            row.texts[kindColumn] = settings.dirty ? juce::String ("dirty") : described.kind;
            // The configured commit comes without the "g" that described versions carry, so it is
            // added here to make the column look the same in all rows.
            row.texts[commitColumn] = settings.commit.isNotEmpty() ? "g" + settings.commit : described.commit;
            row.texts[dateColumn] = buildTimeText (settings.buildTime, localUtcOffset);
        }
        else
        {
            row.texts[versionColumn] = described.version;
            row.texts[kindColumn] = described.kind;
            row.texts[commitColumn] = described.commit;
        }
        if (source.repo.isNotEmpty() && githubHost.isNotEmpty())
        {
            const auto site = "https://" + githubHost + "/" + source.repo;
            if (row.texts[versionColumn].isNotEmpty())
                row.versionLink = site + "/releases/tag/" + row.texts[versionColumn];
            if (row.texts[commitColumn].isNotEmpty())
            {
                const auto& commit = row.texts[commitColumn];
                // The "g" only marks a commit and is not a hexadecimal digit, so it is taken off
                // for the address: "gabc1234" leads to "/commit/abc1234".
                row.commitLink = site + "/commit/" + (commit.startsWithChar ('g') ? commit.substring (1) : commit);
            }
        }
        rows.push_back (std::move (row));
    }
    return rows;
}

void VersionBadge::Panel::makeCells (const std::vector<TableRow>& rows)
{
    for (int c = 0; c < columnCount; ++c)
    {
        int widest = 0;
        for (const auto& row : rows)
            widest = std::max (widest, widthOf (row.texts[static_cast<std::size_t> (c)], textHeight));
        // The 10 is slack after the widest text. Zero marks a column that is empty in every row;
        // such a column takes no room in the offsets or the panel's width.
        columnWidths[static_cast<std::size_t> (c)] = widest > 0 ? widest + 10 : 0;
    }
    int offset = 0;
    for (int c = 0; c < columnCount; ++c)
    {
        // An offset is recorded even for an unused column, which then shares its place with the
        // next one. Widest texts of 100, 40, 0, 0 and 120 give the offsets 0, 124, 188, 188 and
        // 188.
        columnOffsets[static_cast<std::size_t> (c)] = offset;
        if (columnWidths[static_cast<std::size_t> (c)] > 0)
            offset += columnWidths[static_cast<std::size_t> (c)] - 10 + 24;
    }

    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        // This reference is used only within its own turn of the loop, since adding the next row
        // may move the array. The components stay where they are, because only the pointers to
        // them move.
        auto& rowCells = cells.emplace_back();
        for (int c = 0; c < columnCount; ++c)
        {
            const auto column = static_cast<std::size_t> (c);
            // Without a link this binds to a temporary string, which the const reference keeps
            // alive to the end of the loop body.
            const juce::String& link = c == versionColumn ? row.versionLink : c == commitColumn ? row.commitLink : juce::String();
            if (link.isNotEmpty())
            {
                // A link cell takes its own presses, so clicking it opens the page and does not
                // copy the stamp. An empty text still gets a label below, so every cell holds a
                // component.
                auto button = std::make_unique<juce::HyperlinkButton> (row.texts[column], juce::URL (link));
                button->setFont (fontOf (textHeight), false, juce::Justification::centredLeft);
                button->setColour (juce::HyperlinkButton::textColourId,
                                   c == versionColumn ? settings.accentColour : faintText.brighter (0.35f));
                addLink (*button);
                rowCells[column] = std::move (button);
                continue;
            }
            const juce::Colour colour = c == nameColumn ? (r == 0 ? settings.textColour : dimText)
                                        : c == versionColumn ? dimText
                                                             : faintText;
            auto label = std::make_unique<juce::Label>();
            styleLabel (*label, fontOf (textHeight), colour);
            label->setText (row.texts[column], juce::dontSendNotification);
            // A press on a cell is a press on the table, which copies the build stamp.
            label->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*label);
            rowCells[column] = std::move (label);
        }
    }
}

juce::String VersionBadge::Panel::makeStamp (const std::vector<TableRow>& rows) const
{
    // Lengths are counted in characters, so the columns line up when the stamp is pasted in a
    // fixed-width font.
    std::array<int, columnCount> longest {};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < longest.size(); ++c)
            longest[c] = std::max (longest[c], row.texts[c].length());

    juce::StringArray lines;
    for (const auto& row : rows)
    {
        juce::String line;
        for (int c = nameColumn; c < dateColumn; ++c)
        {
            const auto column = static_cast<std::size_t> (c);
            // The kind and commit columns take room only when some row has one.
            if ((c == kindColumn || c == commitColumn) && longest[column] == 0)
                continue;
            // Two spaces follow the longest text: beside "Engine", "Kit" is padded to 8
            // characters.
            line << row.texts[column].paddedRight (' ', longest[column] + 2);
        }
        line << row.texts[dateColumn];
        // Rows without a date would otherwise end in the padding of their last column.
        lines.add (line.trimEnd());
    }
    lines.add (settings.extraLine);
    lines.add (system.getText());
    if (pageLink != nullptr)
        lines.add (settings.productPage);
    return lines.joinIntoString ("\n");
}

void VersionBadge::Panel::makePrivacyTexts (const UpdateChecker::Config& checkerConfig)
{
    // Only texts still equal to the defaults are translated or adapted to the maker's site. A text
    // set by the product is shown word for word.
    const bool shortIsDefault = settings.privacyShort == Config::defaultPrivacyShort;
    const bool longIsDefault = settings.privacyLong == juce::String (githubPrivacyText);
    const bool makersSite = checkerConfig.siteProduct.isNotEmpty();
    const std::vector<Placeholder> site { { "site", releaseHost } };

    juce::String shortText = settings.privacyShort, longText = settings.privacyLong;
    if (shortIsDefault)
        shortText = makersSite ? fillPlaceholders (kitWords ("Asks {site} for the latest release."), site) : kitWords (shortText);
    if (longIsDefault)
        longText = makersSite ? fillPlaceholders (kitWords ("The request goes to {site}, the maker's site, which sees your IP address "
                                                            "and this product's name and version. Nothing else is sent, and the "
                                                            "versions are compared here on your machine."),
                                                  site)
                              : kitWords (longText);

    styleLabel (privacy, fontOf (textHeight), privacyText);
    privacy.setText (shortText, juce::dontSendNotification);
    privacy.setTooltip (longText);
    addAndMakeVisible (privacy);
}

void VersionBadge::Panel::makeDonationRow()
{
    // With no address the prompt, paw and link all stay null, and contentSize takes the row's
    // height off.
    if (settings.donationUrl.isEmpty())
        return;
    std::vector<Placeholder> query;
    const auto runTogether = settings.productCard.has_value() ? fromUtf8 (settings.productCard->productName) : settings.productName;
    // A name that leaves nothing usable drops the argument, so the address never carries an empty
    // "from".
    if (const auto from = slugOf (runTogether); from.isNotEmpty())
        query.emplace_back ("from", from);
    query.emplace_back ("platform", "linux");
    if (const auto format = formatSlug (formatWord); format.isNotEmpty())
        query.emplace_back ("format", format);
    // The paw, the link and the paw's hover text all use this one address, so they cannot drift
    // apart.
    donationTarget = updateQuery (settings.donationUrl, query);

    if (settings.donationPrompt.isNotEmpty())
    {
        prompt = std::make_unique<juce::Label>();
        styleLabel (*prompt, fontOf (donationTextHeight), dimText);
        prompt->setText (settings.donationPrompt == Config::defaultDonationPrompt ? kitWords (settings.donationPrompt)
                                                                                    : settings.donationPrompt,
                         juce::dontSendNotification);
        addAndMakeVisible (*prompt);
    }

    // The button only handles presses and the mouse; its own painting is empty. Its click goes
    // through openLink, while the donation link beside it opens its address itself.
    paw = std::make_unique<BareButton> (juce::String());
    paw->onClick = [this] {
        if (openLink)
            openLink (juce::URL (donationTarget));
    };
    paw->addMouseListener (this, false);
    addAndMakeVisible (*paw);

    donation = std::make_unique<juce::HyperlinkButton> (settings.donationLabel, juce::URL (donationTarget));
    donation->setFont (fontOf (donationTextHeight, true), false, juce::Justification::centredLeft);
    donation->setColour (juce::HyperlinkButton::textColourId, settings.highlightColour);
    addLink (*donation);
}

void VersionBadge::Panel::addLink (juce::HyperlinkButton& link)
{
    // The hover line shows where a link leads, so the link's own tooltip would only repeat it.
    link.setTooltip ({});
    // Without this registration mouseEnter and mouseExit would not hear of the link, and its
    // address would not appear in the hover line.
    link.addMouseListener (this, false);
    addAndMakeVisible (link);
}

int VersionBadge::Panel::noteHeightFor (int width) const
{
    if (settings.note.isEmpty())
        return 0;
    juce::AttributedString text;
    text.setText (settings.note);
    text.setFont (fontOf (textHeight));
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // The same font and word wrap as the note's label are used to measure it. At a width of 560
    // the text wraps at 532.
    layout.createLayout (text, static_cast<float> (std::max (0, width - 28)));
    // One spare text height and 18 pixels are added: a laid-out height of 30.2 gives 43.2, rounded
    // up to 44, and 62 in all.
    return static_cast<int> (std::ceil (layout.getHeight() + fontOf (textHeight).getHeight())) + 18;
}

juce::PropertiesFile* VersionBadge::Panel::settingsFile() const
{
    if (owner == nullptr)
        return nullptr;
    const auto& settingsOf = owner->checker().config().settings;
    // The checker's configuration holds a function, not the file, so the file is asked for each
    // time. Callers must expect null, and they do not own what they get.
    return settingsOf ? settingsOf() : nullptr;
}

juce::String VersionBadge::Panel::releaseLink (const juce::String& url) const
{
    // The page is opened in the browser at a click, so only a page on the host the checker asks
    // is taken from a reply; anything else leads to the product's own download page.
    return isReleaseLink (url, releaseHost) ? url : fallbackPage;
}

void VersionBadge::Panel::setShownInOverlay (bool shown)
{
    inOverlay = shown;
    closer.setVisible (shown);
    repaint();
}

void VersionBadge::Panel::runCheck()
{
    // Stays disabled until showCheckResult enables it, so the button cannot start a second check
    // while one is running.
    check.setEnabled (false);
    if (owner == nullptr)
        return;
    showStatus (dimText, kitWords ("Checking for updates"));
    // The checker belongs to the badge, not to this panel, so a reply can arrive after the panel
    // is gone; the pointer is then null and the reply is dropped.
    const juce::Component::SafePointer<Panel> self (this);
    owner->checker().start ([self] (const UpdateChecker::Result& result) {
        if (self != nullptr)
            self->showCheckResult (result);
    });
}

void VersionBadge::Panel::showCheckResult (const UpdateChecker::Result& result)
{
    check.setEnabled (true);
    if (owner != nullptr)
        owner->repaint();
    if (result.found && result.newer)
        showRelease (result.version, releaseLink (result.url));
    else if (result.found)
    {
        // Forgetting the earlier offer matters for the next failure: after "Up to date", a failed
        // check must say it could not check and not bring back an old release.
        rememberedVersion = {};
        rememberedUrl = {};
        showStatus (upToDateText, kitWords ("Up to date"));
    }
    else if (rememberedVersion.isNotEmpty())
        showRelease (rememberedVersion, rememberedUrl);
    else
        showStatus (offlineText, kitWords ("Could not check (offline?)"));
}

// After a failed check the arguments are the remembered members themselves, so storing them
// assigns each string to itself and changes nothing.
void VersionBadge::Panel::showRelease (const juce::String& version, const juce::String& url)
{
    status.setVisible (false);
    // Only a running release is told of an update. A build between releases just hears which
    // release is the latest.
    const auto text = release ? kitWords ("Update available: v{version}, download") : kitWords ("Latest release: v{version}, download");
    download.setButtonText (fillPlaceholders (text, { { "version", version } }));
    rememberedVersion = version;
    rememberedUrl = url;
    download.setURL (juce::URL (url));
    download.setTooltip ({});
    download.setVisible (true);
    // The panel's size has not changed, so JUCE would not lay it out by itself; the row's visible
    // child and its text have.
    resized();
}

void VersionBadge::Panel::showStatus (juce::Colour colour, const juce::String& text)
{
    download.setVisible (false);
    status.setColour (juce::Label::textColourId, colour);
    status.setText (text, juce::dontSendNotification);
    status.setVisible (true);
    resized();
}

void VersionBadge::Panel::copyBuildStamp()
{
    juce::SystemClipboard::copyTextToClipboard (stamp);
    copied = true;
    // Copying again while "copied" still shows starts the countdown afresh.
    copiedTicks = copiedTicksShown;
    repaint();
}

juce::String VersionBadge::Panel::cellText (int row, Column column) const
{
    // The enumeration's own end value, columnCount, is refused as well as out-of-range rows.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount)
        return {};
    const auto* cell = cells[static_cast<std::size_t> (row)][static_cast<std::size_t> (column)].get();
    // Cells are stored as plain components, so the type is tested to find the text: a label for
    // plain cells, a button for links.
    if (const auto* label = dynamic_cast<const juce::Label*> (cell))
        return label->getText();
    if (const auto* button = dynamic_cast<const juce::Button*> (cell))
        return button->getButtonText();
    return {};
}

juce::String VersionBadge::Panel::hoverTargetOf (const juce::Component& child) const
{
    // Covers every link in the panel, table cells included, without naming them. The address is
    // read at hover time, so the download link reports the release it currently offers.
    if (const auto* link = dynamic_cast<const juce::HyperlinkButton*> (&child))
        return link->getURL().toString (true);
    if (&child == mark.get())
        return settings.productCard.has_value() ? fromUtf8 (settings.productCard->productPage) : juce::String();
    if (&child == paw.get())
        return donationTarget;
    return {};
}

void VersionBadge::Panel::reportHoverOf (juce::Component* child)
{
    // Has to be worked out before hoverSource is overwritten. The donation row is repainted when
    // the mouse enters or leaves the paw, whether or not the hover text changes.
    const bool pawChanged = (child == paw.get()) != (hoverSource == paw.get());
    hoverSource = child;
    const auto text = child != nullptr ? hoverTargetOf (*child) : juce::String();
    if (text != hover)
    {
        hover = text;
        repaint (hoverLine);
    }
    if (pawChanged)
        repaint (donationRowArea);
}

void VersionBadge::Panel::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent != this && e.eventComponent != nullptr)
        reportHoverOf (e.eventComponent);
}

void VersionBadge::Panel::mouseExit (const juce::MouseEvent& e)
{
    // Only the current source may clear the line. If the mouse has already entered another link, a
    // late exit from the old one must not wipe the new address.
    if (e.eventComponent != this && e.eventComponent == hoverSource)
        reportHoverOf (nullptr);
}

void VersionBadge::Panel::mouseDown (const juce::MouseEvent& e)
{
    // The panel listens to its links and marks as well; only its own presses on the table count.
    if (e.eventComponent != this || ! table.contains (e.getPosition()))
        return;
    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, kitWords ("Copy build stamp"));
        // The menu returns at once and answers later, when the panel may be gone. Closing it
        // without a choice reports 0, so nothing is copied.
        const juce::Component::SafePointer<Panel> self (this);
        const auto at = e.getScreenPosition();
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }), [self] (int chosen) {
            if (chosen == 1 && self != nullptr)
                self->copyBuildStamp();
        });
    }
    else if (e.mods.isLeftButtonDown())
        copyBuildStamp();
}

void VersionBadge::Panel::timerCallback()
{
    // Counts down only while above zero, so the mark is cleared once, on the tick that reaches
    // zero.
    if (copiedTicks > 0 && --copiedTicks == 0)
    {
        copied = false;
        repaint();
    }
    // Wrapping by a full turn leaves the sine unchanged and keeps the number small, so float
    // rounding does not make the pulse uneven in a panel left open for long.
    phase += phaseStep;
    if (phase > juce::MathConstants<float>::twoPi)
        phase -= juce::MathConstants<float>::twoPi;
    if (donation != nullptr && donation->isVisible())
    {
        // Maps the sine from -1..1 to a brightness of 0.86..1.0: a sine of 0 gives 0.93. The
        // factor is applied to the configured colour each time, so the dimming does not add up
        // over ticks.
        const float pulse = (std::sin (phase) * 0.5f + 0.5f) * 0.14f + 0.86f;
        donation->setColour (juce::HyperlinkButton::textColourId, settings.highlightColour.withMultipliedBrightness (pulse));
        repaint (donationRowArea);
    }
}
} // namespace vantrel::appkit
