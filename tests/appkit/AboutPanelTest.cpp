#include "AboutFixture.h"
#include "Gallery.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitWords.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace aboutfixture;
using Panel = VersionBadge::Panel;

namespace
{
const juce::String productPage ("https://pellory.example/brimvale");

UpdateChecker::Result found (const juce::String& version, bool newer, const juce::String& url = {})
{
    UpdateChecker::Result r;
    r.found = true;
    r.newer = newer;
    r.version = version;
    r.url = url;
    r.reached = true;
    return r;
}

UpdateChecker::Result failed()
{
    UpdateChecker::Result r;
    r.reached = true;
    return r;
}

juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    return lines;
}

/** What the update line shows: the download link's text when it is visible, else the status's. */
juce::String updateLine (Panel& panel)
{
    if (panel.downloadLink().isVisible())
        return panel.downloadLink().getButtonText();
    return panel.statusLine().isVisible() ? panel.statusLine().getText() : juce::String();
}
} // namespace

// A left press in the table, a cell's text included, copies the build stamp: its first line is
// the product's row, its last the product page. "copied" shows for 27 ticks of the timer. A
// press beside the table copies nothing; a right press offers the copy in a menu instead.
TEST (AboutPanel, APressOnTheTableCopiesTheBuildStamp)
{
    Rig rig;
    auto panel = rig.panel();
    juce::SystemClipboard::copyTextToClipboard ("before");
    chromefixtures::WindowMouse mouse (*panel);

    const auto table = panel->tableBounds().toFloat();
    mouse.press ({ table.getX() + 3.0f, table.getBottom() - 2.0f }, true);
    mouse.release ({ table.getX() + 3.0f, table.getBottom() - 2.0f });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    mouse.press ({ table.getCentreX(), table.getBottom() + 4.0f });
    mouse.release ({ table.getCentreX(), table.getBottom() + 4.0f });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
    EXPECT_FALSE (panel->showsCopied());

    // On the product row's name cell, a label that leaves its presses to the table.
    mouse.press ({ 40.0f, 97.0f + 9.0f });
    mouse.release ({ 40.0f, 97.0f + 9.0f });
    const auto copiedText = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (copiedText, panel->buildStamp());
    const auto lines = linesOf (copiedText);
    ASSERT_GE (lines.size(), 4);
    EXPECT_TRUE (lines[0].startsWith ("Brimvale "));
    EXPECT_TRUE (lines[0].fromFirstOccurrenceOf (" ", false, false).trimStart().startsWith ("v1.0.0 "));
    EXPECT_EQ (lines[lines.size() - 1], productPage);

    EXPECT_TRUE (panel->showsCopied());
    for (int tick = 1; tick < 27; ++tick)
        panel->timerCallback();
    EXPECT_TRUE (panel->showsCopied());
    panel->timerCallback();
    EXPECT_FALSE (panel->showsCopied());
}

// The stamp pads each column to its longest text and two blanks, leaves out the kind and commit
// columns when no row has one, and ends with the extra line, the system line and the page.
TEST (AboutPanel, TheBuildStampLinesUpItsColumns)
{
    auto config = desktopConfig();
    config.buildTime = 20260230120000;
    config.extraLine = "Licensed to the tests";
    Rig rig (RigOptions(), config);
    auto panel = rig.panel();
    const auto system = juce::String::fromUTF8 ("Standalone \xc2\xb7 Linux x86_64 \xc2\xb7 release");
    EXPECT_EQ (panel->systemLine().getText(), system);
    EXPECT_EQ (panel->buildStamp(), "Brimvale  v1.0.0       g1a2b3c4  20260230120000\n"
                                    "JUCE      7.0.5\n"
                                    "SQLite    3.40.1  pin\n"
                                    "Licensed to the tests\n"
                                        + system + "\n" + productPage);

    config = desktopConfig();
    config.commit = {};
    config.buildTime = 0;
    config.components = { { "JUCE", "7.0.5", {}, {}, {} } };
    config.productPage = {};
    config.channel = {};
    Rig plain (RigOptions(), config);
    const auto stamp = plain.panel()->buildStamp();
    EXPECT_EQ (stamp, "Brimvale  v1.0.0\nJUCE      7.0.5\n\n" + juce::String::fromUTF8 ("Standalone \xc2\xb7 Linux x86_64"));
}

// Each row reads its version text as a build description; the product row shows the running
// version, the build's commit, "dirty" for local changes and the build time; the core row comes
// second when the configuration names one.
TEST (AboutPanel, TableRowsReadTheirBuildDescriptions)
{
    auto config = desktopConfig();
    config.dirty = true;
    config.coreVersion = "0.9.0";
    config.components = {
        { "plain", "3.40.1", {}, {}, {} },
        { "ahead", "2.0.0-5-gdeadbee", {}, {}, {} },
        { "dirty", "2.0.0-5-gdeadbee-dirty", {}, {}, {} },
        { "local", "2.0.0-dirty (LOCAL) more", {}, {}, {} },
        { "own", "2.0.0-5-gdeadbee", {}, "gcafe123", "pin" },
        { "spaced", "  4.1.0 built elsewhere  ", {}, {}, {} },
    };
    Rig rig (RigOptions(), config);
    auto panel = rig.panel();

    struct RowCase
    {
        const char* name;
        juce::String version, kind, commit, date;
    };
    const std::vector<RowCase> rows {
        { "Brimvale", "v1.0.0", "dirty", "g1a2b3c4", buildTimeText (20261214125423, localUtcOffset) },
        { "core", "0.9.0", "", "", "" },
        { "plain", "3.40.1", "", "", "" },
        { "ahead", "2.0.0", "", "gdeadbee", "" },
        { "dirty", "2.0.0", "dirty", "gdeadbee", "" },
        { "local", "2.0.0", "local+dirty", "", "" },
        { "own", "2.0.0", "pin", "gcafe123", "" },
        { "spaced", "4.1.0", "", "", "" },
    };
    ASSERT_EQ (panel->rowCount(), static_cast<int> (rows.size()));
    for (int r = 0; r < panel->rowCount(); ++r)
    {
        const auto& want = rows[static_cast<std::size_t> (r)];
        EXPECT_EQ (panel->cellText (r, Panel::nameColumn), want.name) << r;
        EXPECT_EQ (panel->cellText (r, Panel::versionColumn), want.version) << r;
        EXPECT_EQ (panel->cellText (r, Panel::kindColumn), want.kind) << r;
        EXPECT_EQ (panel->cellText (r, Panel::commitColumn), want.commit) << r;
        EXPECT_EQ (panel->cellText (r, Panel::dateColumn), want.date) << r;
    }
    EXPECT_EQ (panel->cellText (-1, Panel::nameColumn), "");
    EXPECT_EQ (panel->cellText (99, Panel::nameColumn), "");
}

// A row with a GitHub repository links its version to the release page of that tag and its
// commit to the commit's page; the product's row takes the checker's repository when the checker
// asks GitHub.
TEST (AboutPanel, RowsWithARepositoryLinkToIt)
{
    auto config = desktopConfig();
    config.components = { { "JUCE", "7.0.5-2-gabc1234", "juce-framework/JUCE", {}, {} } };
    RigOptions github;
    github.makersSite = false;
    Rig rig (github, config);
    auto panel = rig.panel();
    const auto web = "https://" + updateSiteHost (rig.checker->config());

    struct LinkCase
    {
        int row;
        Panel::Column column;
        juce::String text, target;
    };
    const std::vector<LinkCase> links {
        { 0, Panel::versionColumn, "v1.0.0", web + "/pellory/brimvale/releases/tag/v1.0.0" },
        { 0, Panel::commitColumn, "g1a2b3c4", web + "/pellory/brimvale/commit/1a2b3c4" },
        { 1, Panel::versionColumn, "7.0.5", web + "/juce-framework/JUCE/releases/tag/7.0.5" },
        { 1, Panel::commitColumn, "gabc1234", web + "/juce-framework/JUCE/commit/abc1234" },
    };
    // The links are the cells themselves: found among the panel's children by text and row.
    for (const auto& l : links)
    {
        EXPECT_EQ (panel->cellText (l.row, l.column), l.text) << l.target;
        juce::HyperlinkButton* found = nullptr;
        for (auto* child : panel->getChildren())
            if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child);
                link != nullptr && link->getButtonText() == l.text && link->getY() == 97 + 18 * l.row)
                found = link;
        ASSERT_NE (found, nullptr) << l.target;
        EXPECT_EQ (found->getURL().toString (true), l.target);
        EXPECT_EQ (found->getTooltip(), "");
    }

    Rig site (RigOptions(), config);
    auto sitePanel = site.panel();
    int productLinks = 0;
    for (auto* child : sitePanel->getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child); link != nullptr && link->getY() == 97)
            ++productLinks;
    EXPECT_EQ (productLinks, 0);
}

// The build time is shown in local time to the minute with the offset of that moment; a number
// that is no time of the Gregorian calendar is shown as it is, and 0 (unknown) not at all.
TEST (AboutPanel, ShowsTheBuildTimeInLocalTime)
{
    struct TimeCase
    {
        std::int64_t stamp;
        int offset;
        const char* shown;
    };
    const std::vector<TimeCase> cases {
        { 20261214125423, 3600, "2026-12-14 13:54 (UTC+1)" },
        { 20260230120000, 3600, "20260230120000" },
        { 20261214125423, 0, "2026-12-14 12:54 (UTC)" },
        { 20261231233000, 3600, "2027-01-01 00:30 (UTC+1)" },
        { 20000229010000, -12600, "2000-02-28 21:30 (UTC-3:30)" },
        { 20240229000000, 19800, "2024-02-29 05:30 (UTC+5:30)" },
        { 20230229000000, 0, "20230229000000" },
        { 19000229000000, 0, "19000229000000" },
        { 20261214245423, 0, "20261214245423" },
        { 20261214126023, 0, "20261214126023" },
        { 20261214125460, 0, "20261214125460" },
        { 20261314125423, 0, "20261314125423" },
        { 20261200125423, 0, "20261200125423" },
        { 2026121412542, 0, "2026121412542" },
        { 202612141254230, 0, "202612141254230" },
        { -20261214125423, 0, "-20261214125423" },
        { 0, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (buildTimeText (c.stamp, [&] (std::int64_t) { return c.offset; }), c.shown) << c.stamp;

    // The offset is asked for the build's own moment, in seconds since 1970 (UTC).
    std::int64_t asked = 0;
    buildTimeText (20261214125423, [&] (std::int64_t utc) {
        asked = utc;
        return 0;
    });
    EXPECT_EQ (asked, juce::Time (2026, 11, 14, 12, 54, 23, 0, false).toMilliseconds() / 1000);
    EXPECT_EQ (localUtcOffset (asked) % 60, 0);
}

// A build between releases ("1.0.0-3-g1a2b3c4") shows as its release and offers a found release
// as "Latest release"; a release build offers it as "Update available".
TEST (AboutPanel, ABuildBetweenReleasesOffersTheLatestRelease)
{
    struct VersionCase
    {
        const char* running;
        const char* shown;
        bool release;
    };
    const std::vector<VersionCase> cases {
        { "1.0.0", "v1.0.0", true },
        { "1.0.0-3-g1a2b3c4", "v1.0.0", false },
        { "1.0.0+build.7", "v1.0.0", false },
        { "v1.0.0", "v1.0.0", true },
        { "dev", "dev", true },
        { "dev-3", "dev-3", false },
    };
    for (const auto& c : cases)
    {
        RigOptions options;
        options.version = c.running;
        Rig rig (options);
        auto panel = rig.panel();
        EXPECT_EQ (panel->cellText (0, Panel::versionColumn), c.shown) << c.running;
        EXPECT_EQ (panel->runsRelease(), c.release) << c.running;
        panel->showCheckResult (found ("1.2.0", true));
        EXPECT_EQ (updateLine (*panel), c.release ? "Update available: v1.2.0, download" : "Latest release: v1.2.0, download")
            << c.running;
    }
}

// The update line moves through the checks: a release found, kept when a later check fails,
// forgotten once a check finds the running version the latest, and the failure after that.
TEST (AboutPanel, TheUpdateLineFollowsTheChecks)
{
    Rig rig;
    auto panel = rig.panel();
    EXPECT_EQ (updateLine (*panel), "");

    struct Step
    {
        UpdateChecker::Result result;
        const char* line;
        juce::uint32 colour; // of the status line; 0: the download link shows
    };
    const std::vector<Step> steps {
        { found ("1.2.0", true, productPage + "/1.2.0"), "Update available: v1.2.0, download", 0 },
        { failed(), "Update available: v1.2.0, download", 0 },
        { UpdateChecker::Result(), "Update available: v1.2.0, download", 0 },
        { found ("1.0.0", false), "Up to date", 0xff7be29a },
        { failed(), "Could not check (offline?)", 0xffb0b0b8 },
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        panel->showCheckResult (steps[i].result);
        EXPECT_EQ (updateLine (*panel), steps[i].line) << i;
        EXPECT_TRUE (panel->checkButton().isEnabled()) << i;
        if (steps[i].colour == 0)
        {
            EXPECT_EQ (panel->downloadLink().getURL().toString (true), productPage + "/1.2.0") << i;
            EXPECT_EQ (panel->downloadLink().getTooltip(), "") << i;
            EXPECT_FALSE (panel->statusLine().isVisible()) << i;
        }
        else
        {
            EXPECT_FALSE (panel->downloadLink().isVisible()) << i;
            EXPECT_EQ (panel->statusLine().findColour (juce::Label::textColourId), juce::Colour (steps[i].colour)) << i;
        }
    }
}

// A release page from a reply is opened only when it is an https address on the host the checker
// asks, with a path, query or fragment after it; anything else leads to the product page.
TEST (AboutPanel, OpensOnlyReleasePagesOnTheCheckersHost)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "https://pellory.example/brimvale/1.2.0", "https://pellory.example/brimvale/1.2.0" },
        { "https://PELLORY.example/get?v=1.2.0#notes", "https://PELLORY.example/get?v=1.2.0#notes" },
        { "https://pellory.example", "https://pellory.example" },
        { "", productPage },
        { "http://pellory.example/brimvale", productPage },
        { "https://elsewhere.example/brimvale", productPage },
        { "https://pellory.example.elsewhere.example/", productPage },
        { "https://pellory.example:8443/", productPage },
        { "https://pellory.example@elsewhere.example/", productPage },
        { "https://pellory.examplex/", productPage },
        { "https://pellory.example/a b", productPage },
        { "https://pellory.example/\"><script>", productPage },
        { "javascript:alert(1)", productPage },
        { "file:///etc/passwd", productPage },
        { "https://pellory.example/" + juce::String::repeatedString ("a", 2048), productPage },
    };
    Rig rig;
    auto panel = rig.panel();
    for (const auto& [url, opened] : cases)
    {
        panel->showCheckResult (found ("1.2.0", true, url));
        EXPECT_EQ (panel->downloadLink().getURL().toString (true), juce::URL (opened).toString (true)) << url;
    }

    // With the GitHub kind the pages are GitHub's own.
    RigOptions github;
    github.makersSite = false;
    Rig onGithub (github);
    auto githubPanel = onGithub.panel();
    const auto releases = releasePageFallback (onGithub.checker->config());
    const auto host = updateSiteHost (onGithub.checker->config());
    githubPanel->showCheckResult (found ("1.2.0", true, "https://" + host + "/pellory/brimvale/releases/tag/v1.2.0"));
    EXPECT_EQ (githubPanel->downloadLink().getURL().toString (true), "https://" + host + "/pellory/brimvale/releases/tag/v1.2.0");
    githubPanel->showCheckResult (found ("1.2.0", true, "https://pellory.example/brimvale/1.2.0"));
    EXPECT_EQ (githubPanel->downloadLink().getURL().toString (true), releases);
}

// "Check for updates" disables itself and shows "Checking for updates" until the badge's checker
// hands the outcome over: a request that cannot be made is a failed check, a reply of the
// maker's site a release.
TEST (AboutPanel, RunsACheckOnTheBadgesChecker)
{
    Rig offline;
    auto panel = offline.panel();
    panel->runCheck();
    EXPECT_FALSE (panel->checkButton().isEnabled());
    EXPECT_EQ (updateLine (*panel), "Checking for updates");
    EXPECT_EQ (panel->statusLine().findColour (juce::Label::textColourId), juce::Colour (0xff9a9aa4));
    EXPECT_TRUE (deliverUntil ([&] { return panel->checkButton().isEnabled(); }));
    EXPECT_EQ (updateLine (*panel), "Could not check (offline?)");

    RigOptions answered;
    answered.reply = R"({"schema":1,"latest":"1.2.0","outdated":true})";
    Rig online (answered);
    auto answeredPanel = online.panel();
    answeredPanel->runCheck();
    EXPECT_TRUE (deliverUntil ([&] { return answeredPanel->checkButton().isEnabled(); }));
    EXPECT_EQ (updateLine (*answeredPanel), "Update available: v1.2.0, download");
    EXPECT_EQ (answeredPanel->downloadLink().getURL().toString (true), productPage);
}

// A check that ends after its panel was closed shows nothing and harms nothing; without the
// badge the button disables itself and starts nothing.
TEST (AboutPanel, ACheckOutlivingItsPanelShowsNothing)
{
    {
        Rig rig;
        auto panel = rig.panel();
        panel->runCheck();
        panel.reset();
        messagepump::runPendingMessages();
        EXPECT_FALSE (rig.checker->hasNewerRelease());
    }
    Rig rig;
    auto panel = rig.panel();
    rig.badge.reset();
    panel->runCheck();
    EXPECT_FALSE (panel->checkButton().isEnabled());
    EXPECT_EQ (updateLine (*panel), "");
    panel->autoCheckToggle().triggerClick();
    messagepump::runPendingMessages();
    EXPECT_FALSE (rig.settingsFile->containsKey ("updateAutoCheck"));
}

// A newer release the checker found earlier is offered from the start, on the product page.
TEST (AboutPanel, StartsWithTheStoredNewerRelease)
{
    RigOptions stored;
    stored.storedLatest = "1.2.0";
    Rig rig (stored);
    auto panel = rig.panel();
    EXPECT_EQ (updateLine (*panel), "Update available: v1.2.0, download");
    EXPECT_EQ (panel->downloadLink().getURL().toString (true), productPage);

    RigOptions old;
    old.storedLatest = "0.9.0";
    Rig none (old);
    EXPECT_EQ (updateLine (*none.panel()), "");
}

// The automatic-check toggle starts from the setting (on when missing, off without a settings
// file) and writes it back.
TEST (AboutPanel, TheAutomaticCheckToggleKeepsItsSetting)
{
    RigOptions noFile;
    noFile.withSettings = false;
    Rig without (noFile);
    auto unticked = without.panel();
    EXPECT_FALSE (unticked->autoCheckToggle().getToggleState());
    unticked->autoCheckToggle().triggerClick();
    messagepump::runPendingMessages();

    Rig rig;
    auto panel = rig.panel();
    auto& toggle = panel->autoCheckToggle();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.getButtonText(), "Automatically, once a day");
    EXPECT_EQ (toggle.getTooltip(), panel->privacyLine().getTooltip());
    toggle.triggerClick();
    messagepump::runPendingMessages();
    ASSERT_TRUE (rig.settingsFile->containsKey ("updateAutoCheck"));
    EXPECT_FALSE (rig.settingsFile->getBoolValue ("updateAutoCheck", true));
    EXPECT_FALSE (rig.panel()->autoCheckToggle().getToggleState());
}

// The usage-data toggle shows only with a usage row: its label and tip, ticked from its `get`,
// and a click hands the new state to its `set`. It adds one 26 px line to the panel.
TEST (AboutPanel, OffersTheUsageDataChoiceOfTheConfig)
{
    Rig plain;
    auto without = plain.panel();
    EXPECT_EQ (without->usageToggle(), nullptr);

    std::vector<bool> set;
    auto config = desktopConfig();
    config.usageRow = VersionBadge::UsageRow { "Send anonymous usage data", "Which modes you use", [] { return true; },
                                               [&] (bool on) { set.push_back (on); } };
    Rig rig (RigOptions(), config);
    auto panel = rig.panel();
    auto* toggle = panel->usageToggle();
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Send anonymous usage data");
    EXPECT_EQ (toggle->getTooltip(), "Which modes you use");
    EXPECT_TRUE (toggle->getToggleState());
    toggle->triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (set, std::vector<bool> { false });
    EXPECT_EQ (panel->getHeight() - without->getHeight(), 26);
    EXPECT_EQ (toggle->getY(), panel->autoCheckToggle().getBottom());
    EXPECT_EQ (toggle->getX(), panel->autoCheckToggle().getX());
}

// The panel is at least 560 px wide, and 372 px plus 18 px a row high, less 26 px without the
// usage-data toggle and 72 px without the donation row, plus the note's share.
TEST (AboutPanel, SizesItselfByItsRows)
{
    struct SizeCase
    {
        const char* name;
        std::function<void (VersionBadge::Config&)> change;
        int height;
    };
    const std::vector<SizeCase> cases {
        { "desktop", [] (VersionBadge::Config&) {}, 372 + 18 * 3 - 26 },
        { "no donation", [] (VersionBadge::Config& c) { c.donationUrl = {}; }, 372 + 18 * 3 - 26 - 72 },
        { "no components", [] (VersionBadge::Config& c) { c.components.clear(); }, 372 + 18 - 26 },
        { "core row", [] (VersionBadge::Config& c) { c.coreVersion = "1.1.0"; }, 372 + 18 * 4 - 26 },
    };
    for (const auto& c : cases)
    {
        auto config = desktopConfig();
        c.change (config);
        Rig rig (RigOptions(), config);
        auto panel = rig.panel();
        EXPECT_EQ (panel->getWidth(), 560) << c.name;
        EXPECT_EQ (panel->getHeight(), c.height) << c.name;
        EXPECT_EQ (panel->tableBounds(), juce::Rectangle<int> (8, 92, 560 - 16, 18 * panel->rowCount() + 10)) << c.name;
    }

    auto config = desktopConfig();
    config.note = "A paragraph about the product that wraps over more than one line of the panel, so that its share of the "
                  "height grows with it; it sits at the bottom, below the donation row.";
    Rig noted (RigOptions(), config);
    auto panel = noted.panel();
    const int share = panel->getHeight() - (372 + 18 * 3 - 26);
    // Two lines of text or more, and one line of the font besides.
    EXPECT_GE (share, 18 + 13 + 2 * 13);
    EXPECT_LT (share, 18 + 13 + 6 * 13);

    config = desktopConfig();
    config.components = { { juce::String::repeatedString ("wide", 60), "1.0.0", {}, {}, {} } };
    Rig wide (RigOptions(), config);
    EXPECT_GT (wide.panel()->getWidth(), 560);
}

// At widths where the brand mark does not fit at 77 px it shrinks a pixel at a time, never
// below 24, and stays within the header.
TEST (AboutPanel, TheBrandMarkShrinksToFitTheHeader)
{
    Rig rig;
    auto panel = rig.panel();
    auto* mark = panel->brandMark();
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (mark->getHeight(), 77);
    for (const int width : { 560, 400, 300, 240, 160, 60, 0 })
    {
        panel->setSize (width, panel->getHeight());
        const int f = std::max (0, width - 28);
        const int h = mark->getHeight();
        EXPECT_GE (h, 24) << width;
        EXPECT_LE (h, 77) << width;
        if (h > 24)
        {
            EXPECT_LE (mark->preferredWidth (h), f - 26) << width;
        }
        if (h < 77)
        {
            EXPECT_GT (mark->preferredWidth (h + 1), f - 26) << width;
        }
        EXPECT_EQ (mark->getY(), 12 + (72 - h) / 2) << width;
        EXPECT_GE (mark->getX() + 47, 14) << width;
    }
}

// The privacy line names the maker's host when the checker asks the maker's site, and GitHub's
// texts otherwise; a text the application replaced is shown as given.
TEST (AboutPanel, ThePrivacyLineNamesWhoIsAsked)
{
    Rig site;
    auto panel = site.panel();
    EXPECT_EQ (panel->privacyLine().getText(), "Asks pellory.example for the latest release.");
    EXPECT_TRUE (panel->privacyLine().getTooltip().startsWith ("The request goes to pellory.example, the maker's site,"));
    EXPECT_EQ (panel->privacyLine().findColour (juce::Label::textColourId), juce::Colour (0xff60606a));

    RigOptions github;
    github.makersSite = false;
    Rig onGithub (github);
    auto githubPanel = onGithub.panel();
    EXPECT_EQ (githubPanel->privacyLine().getText(), VersionBadge::Config::defaultPrivacyShort);
    EXPECT_EQ (githubPanel->privacyLine().getTooltip(), juce::String (githubPrivacyText));

    auto config = desktopConfig();
    config.privacyShort = "Our own words.";
    config.privacyLong = "Our own long words.";
    Rig replaced (RigOptions(), config);
    auto own = replaced.panel();
    EXPECT_EQ (own->privacyLine().getText(), "Our own words.");
    EXPECT_EQ (own->privacyLine().getTooltip(), "Our own long words.");
}

// The donation link and the paw lead to the donation page with where the visitor comes from;
// arguments of the same names already in the page's address are replaced.
TEST (AboutPanel, TheDonationRowTellsWhereItCameFrom)
{
    Rig rig;
    auto panel = rig.panel();
    ASSERT_NE (panel->donationLink(), nullptr);
    const auto target = panel->donationLink()->getURL().toString (true);
    EXPECT_TRUE (target.endsWith ("?from=brimvale&platform=linux&format=standalone")) << target;
    EXPECT_EQ (panel->donationLink()->getButtonText(), "Dorble");

    std::vector<juce::String> opened;
    panel->openLink = [&] (const juce::URL& url) {
        opened.push_back (url.toString (true));
        return true;
    };
    panel->pawButton()->onClick();
    EXPECT_EQ (opened, std::vector<juce::String> { target });
    EXPECT_TRUE (panel->donationLink()->getBounds().getX() >= panel->pawButton()->getRight() + 16);
    EXPECT_EQ (panel->pawBounds().getCentre(), panel->pawButton()->getBounds().getCentre());

    auto config = desktopConfig();
    config.donationUrl = "https://pellory.example/thanks?format=old&ref=about";
    Rig replaced (RigOptions(), config);
    EXPECT_EQ (replaced.panel()->donationLink()->getURL().toString (true),
               "https://pellory.example/thanks?ref=about&from=brimvale&platform=linux&format=standalone");

    const std::vector<std::pair<const char*, const char*>> slugs {
        { "Brimvale", "brimvale" }, { "Brim Vale 2", "brimvale2" }, { "--Brim--vale--", "brim-vale" },
        { "a-", "a" },              { "-", "" },                    { "\xc3\xa9t\xc3\xa9", "t" },
    };
    for (const auto& [text, slug] : slugs)
        EXPECT_EQ (slugOf (juce::String::fromUTF8 (text)), slug) << text;
}

// The hover line shows the address behind the link, mark or paw under the mouse, and clears
// when the mouse leaves it; the links' own tooltips stay empty.
TEST (AboutPanel, TheHoverLineShowsTheAddressUnderTheMouse)
{
    Rig rig;
    auto panel = rig.panel();
    auto* page = panel->productPageLink();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getButtonText(), productPage);
    EXPECT_EQ (page->getTooltip(), "");
    EXPECT_EQ (page->getRight(), 14 + panel->getWidth() - 28);

    const std::vector<std::pair<juce::Component*, juce::String>> children {
        { page, productPage },
        { panel->brandMark(), productPage },
        { panel->pawButton(), panel->donationLink()->getURL().toString (true) },
        { panel->donationLink(), panel->donationLink()->getURL().toString (true) },
    };
    for (const auto& [child, address] : children)
    {
        panel->mouseEnter (probe::mouseAt (*child, { 2.0f, 2.0f }));
        EXPECT_EQ (panel->hoverText(), address);
        panel->mouseExit (probe::mouseAt (*child, { 2.0f, 2.0f }));
        EXPECT_EQ (panel->hoverText(), "");
    }
    panel->mouseEnter (probe::mouseAt (*page, { 2.0f, 2.0f }));
    panel->mouseExit (probe::mouseAt (*panel->brandMark(), { 2.0f, 2.0f }));
    EXPECT_EQ (panel->hoverText(), productPage);
}

// A click on the brand mark opens the product page through the panel's link opener; the close
// button shows only in the overlay and calls the close function.
TEST (AboutPanel, TheBrandMarkOpensThePageAndCloseCloses)
{
    Rig rig;
    auto panel = rig.panel();
    std::vector<juce::String> opened;
    panel->openLink = [&] (const juce::URL& url) {
        opened.push_back (url.toString (true));
        return true;
    };
    auto* mark = panel->brandMark();
    mark->mouseUp (probe::mouseAt (*mark, { 60.0f, 30.0f }));
    EXPECT_EQ (opened, std::vector<juce::String> { productPage });

    int closed = 0;
    panel->close = [&] { ++closed; };
    EXPECT_FALSE (panel->closeButton().isVisible());
    panel->setShownInOverlay (true);
    EXPECT_TRUE (panel->closeButton().isVisible());
    EXPECT_EQ (panel->closeButton().getBounds(), juce::Rectangle<int> (panel->getWidth() - 34, 8, 26, 26));
    EXPECT_EQ (panel->closeButton().getButtonText(), "Close");
    panel->closeButton().triggerClick();
    messagepump::runPendingMessages();
    EXPECT_EQ (closed, 1);
}

// The panel as the overlay shows it, with a release found, "copied" over the table and an address
// in the hover line, kept in the gallery: the card, the table's plate and the paw in their colours.
TEST (AboutPanel, DrawsTheCardForTheGallery)
{
    auto config = desktopConfig();
    config.productMark = [] (juce::Graphics& g, float x, float y, float size) {
        g.setColour (juce::Colour (0xff9778ff));
        g.fillEllipse (x - size / 2.0f, y - size / 2.0f, size, size);
    };
    config.usageRow = VersionBadge::UsageRow { "Send anonymous usage data", "tip", [] { return false; }, [] (bool) {} };
    Rig rig (RigOptions(), config);
    juce::Component parent;
    parent.setSize (800, 560);
    rig.badge->showAbout (parent);
    auto& panel = rig.badge->overlay()->panel();
    panel.showCheckResult (found ("1.2.0", true));
    panel.mouseDown (pressAt (panel, panel.tableBounds().getCentre().toFloat()));
    panel.mouseEnter (probe::mouseAt (*panel.productPageLink(), { 2.0f, 2.0f }));

    const auto image = probe::snapshot (panel);
    gallery::keep (image, "about-panel");
    gallery::keep (probe::snapshot (parent), "about-overlay");

    const auto near = [] (juce::Colour seen, juce::Colour wanted) {
        return std::abs (seen.getRed() - wanted.getRed()) <= 3 && std::abs (seen.getGreen() - wanted.getGreen()) <= 3
               && std::abs (seen.getBlue() - wanted.getBlue()) <= 3;
    };
    EXPECT_TRUE (near (image.getPixelAt (panel.getWidth() / 2, panel.getHeight() - 40), juce::Colour (0xff111119)));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const auto inTable = image.getPixelAt (panel.tableBounds().getRight() - 3, panel.tableBounds().getCentreY());
    EXPECT_TRUE (near (inTable, juce::Colour (0xff111119).interpolatedWith (juce::Colours::black, 0.22f)));
    const auto pawCentre = image.getPixelAt (panel.pawBounds().getCentreX(), panel.pawBounds().getY() + 26 * 34 / 40);
    EXPECT_GT (pawCentre.getRed(), 180);
    EXPECT_LT (pawCentre.getBlue(), 90);
    EXPECT_EQ (panel.hoverText(), productPage);
}
