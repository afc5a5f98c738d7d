/*
 * Builds the window's menus afresh whenever JUCE asks for them, and turns a chosen item into a
 * call to the owner. menuOptions settles from the face and the screen what the menus offer, and
 * the constructor registers the matching commands with JUCE's command manager. From then on
 * describe gives a command's name, key and state to the menus and the shortcuts sheet alike, and
 * perform runs it. Recent items go another way: recentMenu numbers them from 1 and keeps their
 * files in recentShown, where menuItemSelected looks them up.
 */
#include "dorvel/app/shell/AppMenu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tamblet::dorvel
{
namespace
{
/** Every command, in the order the command manager registers them; those the options leave out
    are skipped. */
constexpr std::array<juce::CommandID, 15> registeredOrder {
    AppMenu::openCommand,
    AppMenu::copyReportCommand,
    AppMenu::saveTomlCommand,
    AppMenu::saveJsonCommand,
    AppMenu::savePictureCommand,
    AppMenu::closeCommand,
    AppMenu::fullScreenCommand,
    AppMenu::aboutCommand,
    AppMenu::allProjectsCommand,
    AppMenu::clearProjectCommand,
    AppMenu::deleteProjectCommand,
    AppMenu::productPageCommand,
    AppMenu::otherProductsCommand,
    AppMenu::keysCommand,
    AppMenu::quitCommand,
};

/** The commands the keyboard-shortcuts sheet lists, in its order. */
constexpr std::array<juce::CommandID, 5> sheetOrder {
    AppMenu::openCommand, AppMenu::allProjectsCommand, AppMenu::closeCommand, AppMenu::quitCommand,
    AppMenu::fullScreenCommand,
};

const juce::String fileCategory ("File");

// Tested first because calling an empty std::function throws; an item whose predicate is not set
// is therefore shown disabled or unticked.
bool answer (const std::function<bool()>& predicate)
{
    return predicate != nullptr && predicate();
}

void call (const std::function<void()>& action)
{
    if (action != nullptr)
        action();
}

// The callback takes a plain int, so the scoped value is cast here, in one place for all four
// report commands.
void report (const std::function<void (int)>& action, ReportItem item)
{
    if (action != nullptr)
        action (static_cast<int> (item));
}

juce::String words (const char* key)
{
    return i18n::Phrasebook::instance().words (key);
}

// Passes the length along, since a string_view need not end in a null character.
juce::String fromView (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
} // namespace

// Registering calls back into getAllCommands and getCommandInfo at once, so config must be set
// before the body runs. The owner's predicates are still empty then: the report, close, clear and
// delete commands register as disabled, and their state is asked for again when a menu is built.
AppMenu::AppMenu (Options options) : config (std::move (options))
{
    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);
    i18n::Phrasebook::instance().addListener (this);
}

// The phrasebook outlives the menu, so it must drop its pointer to this object. The command
// manager is a member and is destroyed after this body, hence its target is cleared first.
AppMenu::~AppMenu()
{
    i18n::Phrasebook::instance().removeListener (this);
    commands.setFirstCommandTarget (nullptr);
}

// Decides what is registered, described and performed, so the three cannot disagree. The
// product-page and other-products commands exist whatever the options say; an empty address merely
// disables them in describe, and helpMenu leaves the second one out.
bool AppMenu::exists (juce::CommandID id) const
{
    switch (id)
    {
        case allProjectsCommand:
        case clearProjectCommand:
        case deleteProjectCommand:
            return config.projects;
        case keysCommand:
            return config.keys;
        default:
            return std::find (registeredOrder.begin(), registeredOrder.end(), id) != registeredOrder.end();
    }
}

std::vector<TrackScreen::Shortcut> AppMenu::shortcuts() const
{
    std::vector<TrackScreen::Shortcut> rows;
    for (const auto id : sheetOrder)
    {
        // Without projects, All projects drops out here and the sheet has four rows instead of
        // five.
        if (! exists (id))
            continue;
        // The sheet names the commands in the current language, which the manager's registered
        // copies (made at construction) do not follow.
        juce::ApplicationCommandInfo info (id);
        describe (id, info);
        if (! info.defaultKeypresses.isEmpty())
            rows.emplace_back (info.defaultKeypresses.getReference (0).getTextDescription(), info.shortName);
    }
    return rows;
}

// The order must match the indices in getMenuForIndex: 0 File, 1 View, 2 Help.
juce::StringArray AppMenu::getMenuBarNames()
{
    return { words ("menuFile"), words ("menuView"), words ("menuHelp") };
}

juce::PopupMenu AppMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    juce::ignoreUnused (menuName);
    juce::PopupMenu menu;
    switch (topLevelMenuIndex)
    {
        case 0: menu = fileMenu(); break;
        case 1: menu = viewMenu(); break;
        case 2: menu = helpMenu(); break;
        default: return menu;
    }
    if (popupLook != nullptr)
        menu.setLookAndFeel (popupLook);
    return menu;
}

juce::PopupMenu AppMenu::fileMenu()
{
    juce::PopupMenu menu;
    menu.addCommandItem (&commands, openCommand);
    if (config.projects)
    {
        // Stays enabled even with nothing to list, so that the submenu can open and show its "no
        // recent" line.
        menu.addSubMenu (words ("menuRecent"), recentMenu(), true);
        menu.addCommandItem (&commands, allProjectsCommand);
    }
    menu.addSeparator();
    // Asked when the menu is built; the four items inside ask the same predicate again through
    // describe.
    menu.addSubMenu (words ("menuReport"), reportMenu(), answer (reportReady));
    menu.addSeparator();
    menu.addCommandItem (&commands, closeCommand);
    if (config.projects)
    {
        menu.addSeparator();
        menu.addCommandItem (&commands, clearProjectCommand);
        menu.addCommandItem (&commands, deleteProjectCommand);
    }
    menu.addSeparator();
    menu.addCommandItem (&commands, quitCommand);
    return menu;
}

// An item's id is the size of recentShown after its file is added, which makes it the file's index
// plus one: the first entry gets id 1 and index 0. The list is cleared first so that ids never
// point at files of an earlier menu.
juce::PopupMenu AppMenu::recentMenu()
{
    recentShown.clear();
    juce::PopupMenu menu;
    const std::vector<TrackScreen::RecentFile> entries = recentProjects != nullptr ? recentProjects()
                                                                                   : std::vector<TrackScreen::RecentFile>();
    for (const auto& entry : entries)
    {
        // Keeps the ids within 1 to 10, clear of noRecentItem at 11. Of twelve entries the last
        // two are left out.
        if (static_cast<int> (recentShown.size()) == maxRecent)
            break;
        recentShown.push_back (entry.file);
        menu.addItem (static_cast<int> (recentShown.size()), entry.label, true, entry.current);
    }
    if (recentShown.empty())
        menu.addItem (noRecentItem, words ("menuNoRecent"), false, false);
    return menu;
}

juce::PopupMenu AppMenu::reportMenu()
{
    juce::PopupMenu menu;
    menu.addCommandItem (&commands, copyReportCommand);
    menu.addSeparator();
    menu.addCommandItem (&commands, saveTomlCommand);
    menu.addCommandItem (&commands, saveJsonCommand);
    menu.addCommandItem (&commands, savePictureCommand);
    return menu;
}

juce::PopupMenu AppMenu::viewMenu()
{
    juce::PopupMenu menu;
    menu.addCommandItem (&commands, fullScreenCommand);
    return menu;
}

juce::PopupMenu AppMenu::helpMenu()
{
    juce::PopupMenu menu;
    menu.addCommandItem (&commands, productPageCommand);
    if (config.otherProducts.isNotEmpty())
    {
        menu.addSeparator();
        menu.addCommandItem (&commands, otherProductsCommand);
    }
    if (config.keys)
    {
        menu.addSeparator();
        menu.addCommandItem (&commands, keysCommand);
    }
    menu.addSeparator();
    menu.addCommandItem (&commands, aboutCommand);
    return menu;
}

// Accepts just the ids handed out by the latest recentMenu. With three files shown, id 3 opens
// index 2, while id 11 or a command's id such as 0x7101 is past the end and ignored.
void AppMenu::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    juce::ignoreUnused (topLevelMenuIndex);
    // The command items come here too, with ids far above the Recent items'.
    if (menuItemID < 1 || menuItemID > static_cast<int> (recentShown.size()))
        return;
    // A copy, because the callback may lead to the File menu being rebuilt, which clears
    // recentShown.
    const juce::File file = recentShown[static_cast<std::size_t> (menuItemID - 1)];
    if (onOpenRecent != nullptr)
        onOpenRecent (file);
}

juce::ApplicationCommandTarget* AppMenu::getNextCommandTarget()
{
    return nullptr;
}

void AppMenu::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (const auto id : registeredOrder)
        if (exists (id))
            ids.add (id);
}

void AppMenu::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    describe (id, info);
}

// The single source of a command's name, key and state. It asks the owner's predicates on each
// call and stores nothing, so the result holds for that moment only. For an id that does not
// exist, info is left as it came.
void AppMenu::describe (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    if (! exists (id))
        return;
    const auto& book = i18n::Phrasebook::instance();
    // JUCE's command modifier is Cmd on macOS and Ctrl on other systems.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    juce::String name;
    // Stays empty for commands without a default key, which then get no keypress below.
    std::optional<juce::KeyPress> key;
    bool enabled = true;
    bool ticked = false;
    switch (id)
    {
        case openCommand:
            name = words ("menuOpen");
            key = juce::KeyPress ('o', ctrl, 0);
            break;
        case allProjectsCommand:
            name = words ("menuAllProjects");
            key = juce::KeyPress ('o', ctrl | juce::ModifierKeys::shiftModifier, 0);
            break;
        case copyReportCommand: name = words ("copyReportAsText"); enabled = answer (reportReady); break;
        case saveTomlCommand: name = words ("saveReportAsTomlItem"); enabled = answer (reportReady); break;
        case saveJsonCommand: name = words ("saveReportAsJsonItem"); enabled = answer (reportReady); break;
        case savePictureCommand: name = words ("savePictureItem"); enabled = answer (reportReady); break;
        case closeCommand:
            name = words (config.projects ? "menuCloseProject" : "menuClose");
            key = juce::KeyPress ('w', ctrl, 0);
            enabled = answer (canClose);
            break;
        case quitCommand:
            name = words ("menuQuit");
            key = juce::KeyPress ('q', ctrl, 0);
            break;
        case fullScreenCommand:
            name = words ("fullScreenTip");
            key = juce::KeyPress (juce::KeyPress::F11Key);
            ticked = answer (isFullScreen);
            break;
        case aboutCommand: name = book.wordsWith ("menuAbout", { config.title }); break;
        case clearProjectCommand: name = words ("menuClearProject"); enabled = answer (hasProject); break;
        case deleteProjectCommand: name = words ("menuDeleteProject"); enabled = answer (hasProject); break;
        case productPageCommand:
            name = book.wordsWith ("menuProductPage", { config.productName });
            enabled = config.productPage.isNotEmpty();
            break;
        case otherProductsCommand:
            name = words ("menuOtherProducts");
            enabled = config.otherProducts.isNotEmpty();
            break;
        case keysCommand: name = words ("menuKeys"); break;
        default: return;
    }
    // JUCE hands in its registered copy of the command to be brought up to date: everything is
    // set afresh, so nothing of that copy (its keys above all) is added to twice.
    info.setInfo (name, name, fileCategory, 0);
    // setInfo leaves the keypresses alone, so without this each refresh would add the same key
    // once more.
    info.defaultKeypresses.clear();
    if (key.has_value())
        info.defaultKeypresses.add (*key);
    // Must follow setInfo, which overwrites the flags that hold the enabled and ticked state.
    info.setActive (enabled);
    info.setTicked (ticked);
}

// True means the command was handled, even if its callback is empty, so JUCE looks no further for
// a target. The enabled state is not tested here: JUCE checks it through getCommandInfo before it
// invokes a command.
bool AppMenu::perform (const InvocationInfo& info)
{
    if (! exists (info.commandID))
        return false;
    switch (info.commandID)
    {
        case openCommand: call (onOpen); break;
        case allProjectsCommand: call (onAllProjects); break;
        case copyReportCommand: report (onReport, ReportItem::copyText); break;
        case saveTomlCommand: report (onReport, ReportItem::saveToml); break;
        case saveJsonCommand: report (onReport, ReportItem::saveJson); break;
        case savePictureCommand: report (onReport, ReportItem::savePicture); break;
        case closeCommand: call (onClose); break;
        case quitCommand: call (onQuit); break;
        case fullScreenCommand: call (onFullScreen); break;
        case aboutCommand: call (onAbout); break;
        case clearProjectCommand: call (onClearProject); break;
        case deleteProjectCommand: call (onDeleteProject); break;
        case productPageCommand: call (onProductPage); break;
        case otherProductsCommand: call (onOtherProducts); break;
        case keysCommand: call (onKeys); break;
        // Reached only if an id is added to registeredOrder without a case here.
        default: return false;
    }
    return true;
}

// No words are cached in the menus, so telling the menu bar to ask again is enough to bring in the
// new language.
void AppMenu::languageChanged()
{
    menuItemsChanged();
}

// The screen is asked once; its answers fix the set of commands for the life of the menu made from
// these options.
AppMenu::Options menuOptions (const AppFace& face, TrackScreen& screen)
{
    AppMenu::Options options;
    options.title = face.shownName();
    options.projects = screen.hasProjects();
    options.keys = screen.hasKeysSheet();
    options.productName = fromView (face.productName);
    options.productPage = fromView (face.productPage);
    // Otherwise otherProducts stays empty, which takes the item out of the Help menu.
    if (face.otherProductsLink)
    {
        juce::String address = options.productPage;
        // Strips every trailing slash, or the cut below would remove just the slash and not the
        // last part: "host/a/b/" becomes "host/a/b", is cut at index 6 and gives "host/a".
        while (address.endsWithChar ('/'))
            address = address.dropLastCharacters (1);
        const int cut = address.lastIndexOfChar ('/');
        const bool ofScheme = cut >= 2 && address.substring (cut - 2, cut + 1) == "://";
        // An empty page has no slash, so cut is -1 and the result is empty too.
        options.otherProducts = cut < 0 || ofScheme ? address : address.substring (0, cut);
    }
    return options;
}
} // namespace tamblet::dorvel
