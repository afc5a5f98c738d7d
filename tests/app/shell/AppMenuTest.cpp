/*
 * Builds an AppMenu from options, turns the menus it returns into lines of text and compares them
 * with expected rows. A helper fills the menu's callbacks with functions that write to a log, so a
 * test can see which one a key press, a direct command or a chosen recent file reaches. Recent
 * files depend on order: the File menu is built first, because building it lists the files that
 * the ids then stand for. Language tests change the language for a scope and ask the same menu
 * again. The last tests check how menuOptions derives the options from a face and a screen.
 */
#include "dorvel/app/shell/AppMenu.h"

#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include "InLanguage.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tamblet;
using namespace tamblet::dorvel;
using shellcheck::InLanguage;

namespace
{
// Both links are filled in, so the help entries that depend on them are present and enabled unless
// a test blanks the fields. The two flags choose the optional commands.
AppMenu::Options optionsWith (bool projects, bool keys)
{
    AppMenu::Options options;
    options.title = "Pellory Brimvale";
    options.projects = projects;
    options.keys = keys;
    options.productName = "Brimvale";
    options.productPage = "https://pellory.example/brimvale";
    options.otherProducts = "https://pellory.example";
    return options;
}

/** A menu row as the tests spell it: "-" for a separator; else its text, then " >" for a
    submenu or " #" and its id (hexadecimal for a command) for an item, then " (off)" when it is
    disabled and " (ticked)" when it is ticked. */
std::string rowOf (const juce::PopupMenu::Item& item)
{
    // Separators are handled first, because their text, id and enabled state mean nothing to these
    // tests.
    if (item.isSeparator)
        return "-";
    // JUCE hands out the text as UTF-8 here, so rows with an ellipsis or an umlaut can be compared
    // with plain literals in this source.
    std::string row = item.text.toStdString();
    if (item.subMenu != nullptr)
        row += " >";
    else
        row.append (" #").append (item.itemID >= 0x7000 ? juce::String::toHexString (item.itemID).toStdString()
                                                        : std::to_string (item.itemID));
    if (! item.isEnabled)
        row += " (off)";
    if (item.isTicked)
        row += " (ticked)";
    return row;
}

// Walks one level only: a submenu gives a single row ending in " >", and its content has to be
// fetched with subMenuOf and listed separately.
std::vector<std::string> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<std::string> rows;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        rows.push_back (rowOf (items.getItem()));
    return rows;
}

/** The submenu of that text, or an empty menu. */
juce::PopupMenu subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    // Returns a copy of the submenu, so the result stays usable after the temporary parent menu is
    // gone. A wrong text gives an empty menu, which makes the row comparison fail instead of
    // dereferencing null.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text && items.getItem().subMenu != nullptr)
            return *items.getItem().subMenu;
    return {};
}

/** Every action of the menu writes its name (with its argument) into the log. */
void record (AppMenu& menu, std::vector<std::string>& log)
{
    // Makes a callback for a given name. The log is captured by reference and must therefore
    // outlive every call into the menu; the name is kept as a bare pointer, which is fine for the
    // string literals passed below.
    const auto logs = [&log] (const char* name) { return [&log, name] { log.emplace_back (name); }; };
    menu.onOpen = logs ("onOpen");
    menu.onAllProjects = logs ("onAllProjects");
    menu.onClose = logs ("onClose");
    menu.onClearProject = logs ("onClearProject");
    menu.onDeleteProject = logs ("onDeleteProject");
    menu.onQuit = logs ("onQuit");
    menu.onAbout = logs ("onAbout");
    menu.onFullScreen = logs ("onFullScreen");
    menu.onProductPage = logs ("onProductPage");
    menu.onOtherProducts = logs ("onOtherProducts");
    menu.onKeys = logs ("onKeys");
    // The file name alone is logged, so expectations don't depend on how a platform writes the
    // folder part.
    menu.onOpenRecent = [&log] (juce::File file) {
        log.push_back (std::string ("onOpenRecent ").append (file.getFileName().toStdString()));
    };
    menu.onReport = [&log] (int item) { log.push_back (std::string ("onReport ").append (std::to_string (item))); };
}

// Numbers the files from 1 and marks the one equal to current, so a current of 0 marks none. With
// count 12 and current 3 the list holds "Song 1" to "Song 12", and "Song 3" is the current one.
std::vector<TrackScreen::RecentFile> projectsUpTo (int count, int current)
{
    std::vector<TrackScreen::RecentFile> files;
    for (int n = 1; n <= count; ++n)
        files.push_back ({ "Song " + juce::String (n), juce::File ("/music/song" + juce::String (n) + ".wav"), n == current });
    return files;
}

// What a command is expected to be: its id, its words in both languages and its default key. An
// empty key means the command must have no key at all.
struct CommandRow
{
    juce::CommandID id;
    // The texts are UTF-8 bytes and go through String::fromUTF8 before a comparison, because a
    // juce::String built from a plain char pointer expects ASCII.
    const char* english;
    const char* german;
    std::optional<juce::KeyPress> key;
};

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS. The text character is 0, which
// KeyPress treats as matching any character when it compares two keys.
juce::KeyPress ctrl (int key)
{
    return { key, juce::ModifierKeys::commandModifier, 0 };
}

juce::KeyPress ctrlShift (int key)
{
    return { key, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0 };
}
} // namespace

// Checks the commands twice: first as the command manager registered them, in English, then as
// getCommandInfo describes them in German.
TEST (AppMenu, RegistersItsCommandsInOrderWithTheirWordsAndKeys)
{
    // The rows stand in the order of registration, not of the ids: 0x7102 comes after 0x710a, and
    // Quit with 0x7108 is last. Inserting a command elsewhere shifts the rows and fails the test.
    const std::vector<CommandRow> table {
        { 0x7101, "Open…", "Öffnen…", ctrl ('o') },
        { 0x7103, "Copy the report as text", "Bericht als Text kopieren", std::nullopt },
        { 0x7104, "Save the report as TOML…", "Bericht als TOML speichern…", std::nullopt },
        { 0x7105, "Save the report as JSON…", "Bericht als JSON speichern…", std::nullopt },
        { 0x7106, "Save a picture (PNG)…", "Bild speichern (PNG)…", std::nullopt },
        { 0x7107, "Close project", "Projekt schließen", ctrl ('w') },
        { 0x7109, "Full screen", "Vollbild", juce::KeyPress (juce::KeyPress::F11Key) },
        { 0x710a, "About Pellory Brimvale", "Über Pellory Brimvale", std::nullopt },
        { 0x7102, "All projects…", "Alle Projekte…", ctrlShift ('o') },
        { 0x710b, "Clear project…", "Projekt leeren…", std::nullopt },
        { 0x710c, "Delete project…", "Projekt löschen…", std::nullopt },
        { 0x710d, "Brimvale on the website", "Brimvale auf der Website", std::nullopt },
        { 0x710e, "Other Pellory products…", "Weitere Pellory-Produkte…", std::nullopt },
        { 0x710f, "Keyboard shortcuts", "Tastenkürzel", std::nullopt },
        { 0x7108, "Quit", "Beenden", ctrl ('q') },
    };
    AppMenu menu (optionsWith (true, true));
    // Asserts rather than expects, because the loop below uses the manager's indexes on the table
    // and would read past its end if there were more commands.
    ASSERT_EQ (menu.commands.getNumCommands(), static_cast<int> (table.size()));
    for (int i = 0; i < menu.commands.getNumCommands(); ++i)
    {
        const CommandRow& row = table[static_cast<std::size_t> (i)];
        SCOPED_TRACE (row.english);
        const juce::ApplicationCommandInfo* info = menu.commands.getCommandForIndex (i);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->commandID, row.id);
        EXPECT_EQ (info->shortName, juce::String::fromUTF8 (row.english));
        EXPECT_EQ (info->description, juce::String::fromUTF8 (row.english));
        EXPECT_EQ (info->categoryName, "File");
        const juce::Array<juce::KeyPress> keys = menu.commands.getKeyMappings()->getKeyPressesAssignedToCommand (row.id);
        // Exactly one key or none: a second default key fails here even if the first is the right
        // one, and so does a key on a command that should have none.
        ASSERT_EQ (keys.size(), row.key.has_value() ? 1 : 0);
        if (row.key.has_value())
        {
            EXPECT_TRUE (keys[0] == *row.key) << keys[0].getTextDescription();
        }
    }

    const InLanguage german ("de");
    for (const CommandRow& row : table)
    {
        // The menu itself is asked, not the command manager, so the words are the ones it makes at
        // the time of the call, while the language is German.
        juce::ApplicationCommandInfo info (row.id);
        menu.getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, juce::String::fromUTF8 (row.german));
    }
}

// Projects add 0x7102, 0x710b and 0x710c as a block after 0x710a, and keys add 0x710f just before
// Quit. The case with both flags set is covered by the test above.
TEST (AppMenu, TheOptionsDecideWhichCommandsExist)
{
    struct Case
    {
        bool projects;
        bool keys;
        std::vector<juce::CommandID> ids;
    };
    const std::vector<Case> cases {
        { false, false, { 0x7101, 0x7103, 0x7104, 0x7105, 0x7106, 0x7107, 0x7109, 0x710a, 0x710d, 0x710e, 0x7108 } },
        { false, true, { 0x7101, 0x7103, 0x7104, 0x7105, 0x7106, 0x7107, 0x7109, 0x710a, 0x710d, 0x710e, 0x710f, 0x7108 } },
        { true, false,
          { 0x7101, 0x7103, 0x7104, 0x7105, 0x7106, 0x7107, 0x7109, 0x710a, 0x7102, 0x710b, 0x710c, 0x710d, 0x710e, 0x7108 } },
    };
    for (const Case& one : cases)
    {
        AppMenu menu (optionsWith (one.projects, one.keys));
        std::vector<juce::CommandID> registered;
        for (int i = 0; i < menu.commands.getNumCommands(); ++i)
            registered.push_back (menu.commands.getCommandForIndex (i)->commandID);
        // On failure the two flags are printed side by side, so "10" means projects without a keys
        // sheet.
        EXPECT_EQ (registered, one.ids) << one.projects << one.keys;
    }
}

// Compares the File menu with and without projects, and shows what its rows do when the state
// callbacks are unset or answer no.
TEST (AppMenu, TheFileMenuOffersProjectsOnlyWithThem)
{
    AppMenu plain (optionsWith (false, false));
    // No callback is set here, which counts as no: Report and Close are off. Without projects the
    // label is "Close" instead of "Close project".
    EXPECT_EQ (rowsOf (plain.getMenuForIndex (0, "File")),
               (std::vector<std::string> { "Open… #7101", "-", "Report > (off)", "-", "Close #7107 (off)", "-", "Quit #7108" }));

    AppMenu projects (optionsWith (true, false));
    projects.canClose = [] { return true; };
    projects.hasProject = [] { return true; };
    projects.reportReady = [] { return true; };
    // Recent stays enabled although recentProjects isn't set, because its submenu still gets a
    // placeholder row.
    EXPECT_EQ (rowsOf (projects.getMenuForIndex (0, "File")),
               (std::vector<std::string> { "Open… #7101", "Recent >", "All projects… #7102", "-", "Report >", "-",
                                           "Close project #7107", "-", "Clear project… #710b", "Delete project… #710c", "-",
                                           "Quit #7108" }));

    // An unset canClose has the same effect as one that returns false, while Clear and Delete
    // follow hasProject.
    projects.canClose = nullptr;
    projects.hasProject = [] { return false; };
    const auto rows = rowsOf (projects.getMenuForIndex (0, "File"));
    // The indexes count separators too: Open 0, Recent 1, All projects 2, separator 3, Report 4,
    // separator 5, Close project 6, separator 7, Clear 8, Delete 9.
    EXPECT_EQ (rows[6], "Close project #7107 (off)");
    EXPECT_EQ (rows[8], "Clear project… #710b (off)");
    EXPECT_EQ (rows[9], "Delete project… #710c (off)");
}

// Sends keys through a real window peer, so the default key mappings, the enabled state and the
// callbacks are tested together.
TEST (AppMenu, DefaultKeysReachTheCommandsThroughAWindowsKeyListener)
{
    struct Case
    {
        bool projects;
        bool closable;
        juce::KeyPress key;
        // Whether the key press was consumed. A key of a disabled or unregistered command must be
        // left over, so that something else can still react to it.
        bool used;
        std::vector<std::string> log;
    };
    // Ctrl+Shift+O without projects must not fall back to Open, and a bare O must do nothing.
    // Ctrl+W is consumed only while canClose answers yes.
    const std::vector<Case> cases {
        { false, false, ctrlShift ('o'), false, {} },
        { false, false, ctrl ('o'), true, { "onOpen" } },
        { true, false, ctrlShift ('o'), true, { "onAllProjects" } },
        { true, false, ctrl ('o'), true, { "onOpen" } },
        { false, false, juce::KeyPress ('o'), false, {} },
        { false, false, ctrl ('w'), false, {} },
        { false, true, ctrl ('w'), true, { "onClose" } },
        { true, false, ctrl ('q'), true, { "onQuit" } },
        { false, false, juce::KeyPress (juce::KeyPress::F11Key), true, { "onFullScreen" } },
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE (one.key.getTextDescription() + (one.projects ? " with projects" : ""));
        AppMenu menu (optionsWith (one.projects, true));
        std::vector<std::string> log;
        record (menu, log);
        menu.canClose = [closable = one.closable] { return closable; };

        // The key reaches the window's component as the system's keyboard would, and the
        // component hands it to its key listeners.
        juce::Component window;
        window.setSize (200, 100);
        window.addKeyListener (menu.commands.getKeyMappings());
        // A peer exists only once the component is on the desktop, and the key press below is
        // handed to that peer.
        window.addToDesktop (0);
        ASSERT_NE (window.getPeer(), nullptr);
        EXPECT_EQ (window.getPeer()->handleKeyPress (one.key), one.used);
        // Handles waiting messages before the log is read, so a callback that was posted rather
        // than run at once would show up too.
        messagepump::runPendingMessages();
        EXPECT_EQ (log, one.log);
        // The window holds a plain pointer to the key mappings, which belong to the menu's command
        // manager, so the link is cut explicitly before either is destroyed.
        window.removeKeyListener (menu.commands.getKeyMappings());
        window.removeFromDesktop();
    }
}

TEST (AppMenu, RecentShowsTheFirstTenProjectsAndOpensTheChosenOne)
{
    AppMenu menu (optionsWith (true, false));
    std::vector<std::string> log;
    record (menu, log);
    // Two more files than the menu shows, so the limit of ten is really reached; the third is the
    // current project and gets the tick.
    menu.recentProjects = [] { return projectsUpTo (12, 3); };

    const juce::PopupMenu recent = subMenuOf (menu.getMenuForIndex (0, "File"), "Recent");
    EXPECT_EQ (rowsOf (recent),
               (std::vector<std::string> { "Song 1 #1", "Song 2 #2", "Song 3 #3 (ticked)", "Song 4 #4", "Song 5 #5",
                                           "Song 6 #6", "Song 7 #7", "Song 8 #8", "Song 9 #9", "Song 10 #10" }));

    // The id of a recent file is its place in the list, counted from 1. The second argument is the
    // index of the menu in the bar, here 0 for File.
    for (int n = 1; n <= 10; ++n)
        menu.menuItemSelected (n, 0);
    // Ids 11 and 12 would match files that recentProjects returned but the menu left out, so they
    // must open nothing. A command id is ignored here as well: onOpen doesn't appear in the log.
    for (const int outside : { 0, -1, 11, 12, 0x7101 })
        menu.menuItemSelected (outside, 0);
    EXPECT_EQ (log, (std::vector<std::string> { "onOpenRecent song1.wav", "onOpenRecent song2.wav", "onOpenRecent song3.wav",
                                                "onOpenRecent song4.wav", "onOpenRecent song5.wav", "onOpenRecent song6.wav",
                                                "onOpenRecent song7.wav", "onOpenRecent song8.wav", "onOpenRecent song9.wav",
                                                "onOpenRecent song10.wav" }));

    // Building the menu again forgets the files it listed before.
    log.clear();
    menu.recentProjects = [] { return projectsUpTo (2, 0); };
    EXPECT_EQ (rowsOf (subMenuOf (menu.getMenuForIndex (0, "File"), "Recent")),
               (std::vector<std::string> { "Song 1 #1", "Song 2 #2" }));
    // Id 3 was song3.wav in the earlier list but lies beyond the two files now listed, so it is
    // ignored, while id 2 still opens song2.wav.
    menu.menuItemSelected (3, 0);
    menu.menuItemSelected (2, 0);
    EXPECT_EQ (log, (std::vector<std::string> { "onOpenRecent song2.wav" }));
}

// An unset callback and an empty list must look the same. The placeholder has id 11, one past the
// ten ids that files can have, so it can't be mistaken for a file.
TEST (AppMenu, RecentWithoutProjectsShowsOneDisabledItem)
{
    AppMenu menu (optionsWith (true, false));
    std::vector<std::string> log;
    record (menu, log);
    EXPECT_EQ (rowsOf (subMenuOf (menu.getMenuForIndex (0, "File"), "Recent")),
               (std::vector<std::string> { "No recent projects #11 (off)" }));

    menu.recentProjects = [] { return std::vector<TrackScreen::RecentFile>(); };
    {
        const InLanguage german ("de");
        // The submenu is searched by its translated text; the English "Recent" would find nothing
        // here.
        EXPECT_EQ (rowsOf (subMenuOf (menu.getMenuForIndex (0, "Datei"), "Zuletzt verwendet")),
                   (std::vector<std::string> { "Keine zuletzt verwendeten Projekte #11 (off)" }));
    }
    // With no files listed, id 1 opens nothing, and choosing the placeholder's own id must do
    // nothing either.
    for (const int id : { 1, 11 })
        menu.menuItemSelected (id, 0);
    EXPECT_TRUE (log.empty());
}

// Follows reportReady through the parent row, the four commands and their invocation: unset, then
// yes, then no again.
TEST (AppMenu, TheReportMenuFollowsReportReady)
{
    AppMenu menu (optionsWith (false, false));
    std::vector<std::string> log;
    record (menu, log);
    const std::vector<juce::CommandID> reportIds { 0x7103, 0x7104, 0x7105, 0x7106 };

    EXPECT_EQ (rowsOf (subMenuOf (menu.getMenuForIndex (0, "File"), "Report")),
               (std::vector<std::string> { "Copy the report as text #7103 (off)", "-",
                                           "Save the report as TOML… #7104 (off)", "Save the report as JSON… #7105 (off)",
                                           "Save a picture (PNG)… #7106 (off)" }));
    for (const auto id : reportIds)
        EXPECT_FALSE (menu.commands.invokeDirectly (id, false));
    EXPECT_TRUE (log.empty());

    bool ready = true;
    // Captures the flag by reference, so changing the variable later changes the answer without
    // setting a new callback.
    menu.reportReady = [&ready] { return ready; };
    const juce::PopupMenu file = menu.getMenuForIndex (0, "File");
    EXPECT_EQ (rowsOf (file)[2], "Report >");
    EXPECT_EQ (rowsOf (subMenuOf (file, "Report")),
               (std::vector<std::string> { "Copy the report as text #7103", "-", "Save the report as TOML… #7104",
                                           "Save the report as JSON… #7105", "Save a picture (PNG)… #7106" }));
    for (const auto id : reportIds)
        EXPECT_TRUE (menu.commands.invokeDirectly (id, false));
    // The argument is the place among the four report commands, counted from 1: 0x7103 gives 1 and
    // 0x7106 gives 4.
    EXPECT_EQ (log, (std::vector<std::string> { "onReport 1", "onReport 2", "onReport 3", "onReport 4" }));

    ready = false;
    // The menu is fetched again because the enabled state is fixed when a menu is built; the
    // earlier copy in file would still show Report as enabled.
    EXPECT_EQ (rowsOf (menu.getMenuForIndex (0, "File"))[2], "Report > (off)");
}

TEST (AppMenu, TheViewAndHelpMenusFollowTheOptions)
{
    struct Case
    {
        const char* productPage;
        const char* otherProducts;
        bool keys;
        std::vector<std::string> help;
    };
    // Without a product page the website row stays but is off. Without an address for the other
    // products, or without a keys sheet, the row disappears together with its separator, so two
    // separators never meet.
    const std::vector<Case> cases {
        { "https://pellory.example/brimvale", "https://pellory.example", true,
          { "Brimvale on the website #710d", "-", "Other Pellory products… #710e", "-", "Keyboard shortcuts #710f", "-",
            "About Pellory Brimvale #710a" } },
        { "", "https://pellory.example", false,
          { "Brimvale on the website #710d (off)", "-", "Other Pellory products… #710e", "-", "About Pellory Brimvale #710a" } },
        { "https://pellory.example/brimvale", "", true,
          { "Brimvale on the website #710d", "-", "Keyboard shortcuts #710f", "-", "About Pellory Brimvale #710a" } },
        { "", "", false, { "Brimvale on the website #710d (off)", "-", "About Pellory Brimvale #710a" } },
    };
    for (const Case& one : cases)
    {
        AppMenu::Options options = optionsWith (false, one.keys);
        options.productPage = one.productPage;
        options.otherProducts = one.otherProducts;
        AppMenu menu (options);
        EXPECT_EQ (rowsOf (menu.getMenuForIndex (2, "Help")), one.help) << one.productPage << " | " << one.otherProducts;
    }

    AppMenu menu (optionsWith (false, false));
    // An unset isFullScreen leaves the row unticked.
    EXPECT_EQ (rowsOf (menu.getMenuForIndex (1, "View")), (std::vector<std::string> { "Full screen #7109" }));
    menu.isFullScreen = [] { return true; };
    EXPECT_EQ (rowsOf (menu.getMenuForIndex (1, "View")), (std::vector<std::string> { "Full screen #7109 (ticked)" }));
    // Index 3 is one past Help, the last menu, and must give an empty menu rather than fail.
    EXPECT_TRUE (rowsOf (menu.getMenuForIndex (3, "")).empty());
}

// Calls perform directly, past the command manager and its check of the enabled state. That is why
// Close and the reports reach their callbacks here although canClose and reportReady are unset.
TEST (AppMenu, PerformCallsTheCommandsCallback)
{
    const std::vector<std::pair<juce::CommandID, std::string>> table {
        { 0x7101, "onOpen" },
        { 0x7102, "onAllProjects" },
        { 0x7103, "onReport 1" },
        { 0x7104, "onReport 2" },
        { 0x7105, "onReport 3" },
        { 0x7106, "onReport 4" },
        { 0x7107, "onClose" },
        { 0x7108, "onQuit" },
        { 0x7109, "onFullScreen" },
        { 0x710a, "onAbout" },
        { 0x710b, "onClearProject" },
        { 0x710c, "onDeleteProject" },
        { 0x710d, "onProductPage" },
        { 0x710e, "onOtherProducts" },
        { 0x710f, "onKeys" },
    };
    AppMenu menu (optionsWith (true, true));
    std::vector<std::string> log;
    record (menu, log);
    for (const auto& [id, name] : table)
    {
        // Cleared for each command, so the comparison also catches a callback called twice or a
        // second one called along with it.
        log.clear();
        EXPECT_TRUE (menu.perform (juce::ApplicationCommandTarget::InvocationInfo (id)));
        EXPECT_EQ (log, (std::vector<std::string> { name })) << id;
    }

    log.clear();
    // 0x7100 and 0x7110 are the direct neighbours of the valid range 0x7101 to 0x710f, and 11 is
    // the placeholder's id in the Recent menu.
    for (const juce::CommandID unknown : { 0, 0x7100, 0x7110, 11 })
        EXPECT_FALSE (menu.perform (juce::ApplicationCommandTarget::InvocationInfo (unknown)));
    AppMenu plain (optionsWith (false, false));
    record (plain, log);
    // These ids are known in general but switched off by the options, so perform has to report
    // them as not handled, just like an unknown id.
    for (const juce::CommandID missing : { 0x7102, 0x710b, 0x710c, 0x710f })
        EXPECT_FALSE (plain.perform (juce::ApplicationCommandTarget::InvocationInfo (missing)));
    EXPECT_TRUE (log.empty());

    // Unset callbacks: every known command is still handled, and nothing happens.
    AppMenu bare (optionsWith (true, true));
    for (const auto& row : table)
        EXPECT_TRUE (bare.perform (juce::ApplicationCommandTarget::InvocationInfo (row.first)));
    bare.recentProjects = [] { return projectsUpTo (3, 0); };
    // The menu is built first so that id 1 stands for a listed file. The choice then meets an
    // unset onOpenRecent, and the test passes if the call simply returns.
    bare.getMenuForIndex (0, "File");
    bare.menuItemSelected (1, 0);
}

// The sheet has its own order: Full screen comes last here, although it is registered before All
// projects and Quit. Commands without a key are left out.
TEST (AppMenu, ShortcutsListTheKeyedCommandsInTheSheetsOrder)
{
    using Rows = std::vector<TrackScreen::Shortcut>;
    AppMenu projects (optionsWith (true, true));
    EXPECT_EQ (projects.shortcuts(), (Rows { { "ctrl + O", juce::String::fromUTF8 ("Open…") },
                                            { "ctrl + shift + O", juce::String::fromUTF8 ("All projects…") },
                                            { "ctrl + W", "Close project" },
                                            { "ctrl + Q", "Quit" },
                                            { "F11", "Full screen" } }));
    AppMenu plain (optionsWith (false, false));
    EXPECT_EQ (plain.shortcuts(), (Rows { { "ctrl + O", juce::String::fromUTF8 ("Open…") },
                                         { "ctrl + W", "Close" },
                                         { "ctrl + Q", "Quit" },
                                         { "F11", "Full screen" } }));
    const InLanguage german ("de");
    // The same menu object answers in German now, so the words are made when shortcuts is called
    // and not kept from construction. The names of the keys stay unchanged.
    EXPECT_EQ (plain.shortcuts(), (Rows { { "ctrl + O", juce::String::fromUTF8 ("Öffnen…") },
                                         { "ctrl + W", juce::String::fromUTF8 ("Schließen") },
                                         { "ctrl + Q", "Beenden" },
                                         { "F11", "Vollbild" } }));
}

TEST (AppMenu, ALanguageChangeRenamesTheMenus)
{
    // Counts how often the menu bar is told to refresh itself. The other method does nothing but
    // must exist, because the listener interface declares it pure virtual.
    struct Counter : juce::MenuBarModel::Listener
    {
        void menuBarItemsChanged (juce::MenuBarModel*) override { ++changes; }
        void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
        int changes = 0;
    };
    AppMenu menu (optionsWith (false, false));
    Counter counter;
    menu.addListener (&counter);
    // Delivers whatever construction may have queued and then resets the count, so the numbers
    // below come from language changes alone.
    messagepump::runPendingMessages();
    counter.changes = 0;
    EXPECT_EQ (menu.getMenuBarNames(), (juce::StringArray { "File", "View", "Help" }));
    {
        const InLanguage german ("de");
        // MenuBarModel reports a change asynchronously, so the count moves only after the messages
        // have run. One change of language must lead to exactly one notification.
        messagepump::runPendingMessages();
        EXPECT_EQ (counter.changes, 1);
        EXPECT_EQ (menu.getMenuBarNames(), (juce::StringArray { "Datei", "Ansicht", "Hilfe" }));
        EXPECT_EQ (rowsOf (menu.getMenuForIndex (0, "Datei")),
                   (std::vector<std::string> { "Öffnen… #7101", "-", "Bericht > (off)", "-", "Schließen #7107 (off)", "-",
                                               "Beenden #7108" }));
        EXPECT_EQ (rowsOf (menu.getMenuForIndex (1, "Ansicht")), (std::vector<std::string> { "Vollbild #7109" }));
    }
    // The end of the scope above brought English back, which is a second change and raises the
    // count from 1 to 2.
    messagepump::runPendingMessages();
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (menu.getMenuBarNames(), (juce::StringArray { "File", "View", "Help" }));
    // The menu keeps a plain pointer to the listener, and counter is destroyed before menu because
    // it was declared later, so it has to be removed first.
    menu.removeListener (&counter);
}

namespace
{
/** A product screen that answers whether it has projects and a keys sheet. */
struct OfferingScreen : TrackScreen
{
    OfferingScreen (bool withProjects, bool withKeys) : projects (withProjects), keys (withKeys) {}
    bool hasProjects() override { return projects; }
    bool hasKeysSheet() override { return keys; }
    bool projects;
    bool keys;
};
} // namespace

TEST (MenuOptions, TheOtherProductsAddressIsTheProductPagesParent)
{
    const std::vector<std::pair<const char*, const char*>> table {
        { "https://a.b/c/d/", "https://a.b/c" },
        { "https://a.b/c/d", "https://a.b/c" },
        { "https://a.b/c/", "https://a.b" },
        { "https://a.b/c//", "https://a.b" },
        { "https://a.b/", "https://a.b" },
        { "https://a.b", "https://a.b" },
        { "a.b/c", "a.b" },
        { "a.b", "a.b" },
        { "/", "" },
        { "", "" },
    };
    OfferingScreen screen (false, false);
    for (const auto& [page, parent] : table)
    {
        AppFace face;
        face.productName = "Brimvale";
        face.productPage = page;
        const AppMenu::Options options = menuOptions (face, screen);
        EXPECT_EQ (options.otherProducts, parent) << page;
        // The product page itself is passed on unchanged, including its trailing slashes; the
        // trimming applies to the parent address alone.
        EXPECT_EQ (options.productPage, page);
    }

    AppFace unlinked;
    unlinked.productPage = "https://a.b/c";
    // Turning the link off leaves the address empty although the page has a parent, and an empty
    // address makes the Help menu drop the row.
    unlinked.otherProductsLink = false;
    EXPECT_EQ (menuOptions (unlinked, screen).otherProducts, "");
}

// The title is the maker's name followed by the product's name unless the face has an application
// name, and the two flags come from the screen.
TEST (MenuOptions, TakeTheShownNameAndWhatTheScreenOffers)
{
    AppFace face;
    face.makerName = "O'Hara";
    face.productName = "Brimvale";
    face.productPage = "https://pellory.example/brimvale";
    struct Case
    {
        bool projects;
        bool keys;
    };
    for (const Case one : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        OfferingScreen screen (one.projects, one.keys);
        const AppMenu::Options options = menuOptions (face, screen);
        // The composed title shows a typographic apostrophe in place of the straight one in
        // makerName.
        EXPECT_EQ (options.title, juce::String::fromUTF8 ("O’Hara Brimvale"));
        EXPECT_EQ (options.projects, one.projects);
        EXPECT_EQ (options.keys, one.keys);
        EXPECT_EQ (options.productName, "Brimvale");
        EXPECT_EQ (options.productPage, "https://pellory.example/brimvale");
    }

    // An application name replaces the composed title and is taken as it stands, with its straight
    // apostrophe. The maker's name no longer appears in it.
    face.applicationName = "Pellory's Brimvale";
    OfferingScreen screen (true, true);
    const AppMenu::Options named = menuOptions (face, screen);
    EXPECT_EQ (named.title, "Pellory's Brimvale");
    AppMenu menu (named);
    // Follows the title one step further, into the words of the About command, which are built
    // from the title and not from productName.
    juce::ApplicationCommandInfo about (0x710a);
    menu.getCommandInfo (0x710a, about);
    EXPECT_EQ (about.shortName, "About Pellory's Brimvale");
}
