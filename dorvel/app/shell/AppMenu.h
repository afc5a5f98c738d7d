#pragma once

#include "dorvel/app/shell/AppFace.h"
#include "dorvel/app/shell/TrackScreen.h"
#include "dorvel/i18n/Phrasebook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamblet::dorvel
{
/** The window's three menus, File, View and Help, and the commands behind their items with their
    default keys. The menu never acts by itself: every item calls one of the callbacks below, which
    its owner sets; an empty callback does nothing, an empty predicate answers false and an empty
    list callback answers no entries. Its words follow the current language. Message thread only. */
class AppMenu final : public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      private i18n::Phrasebook::Listener
{
public:
    /** The commands' ids. */
    enum CommandId : juce::CommandID
    {
        openCommand = 0x7101,
        allProjectsCommand = 0x7102,
        copyReportCommand = 0x7103,
        saveTomlCommand = 0x7104,
        saveJsonCommand = 0x7105,
        savePictureCommand = 0x7106,
        closeCommand = 0x7107,
        quitCommand = 0x7108,
        fullScreenCommand = 0x7109,
        aboutCommand = 0x710a,
        clearProjectCommand = 0x710b,
        deleteProjectCommand = 0x710c,
        productPageCommand = 0x710d,
        otherProductsCommand = 0x710e,
        keysCommand = 0x710f
    };

    /** The most projects the Recent menu lists. */
    static constexpr int maxRecent = 10;
    /** The id of the Recent menu's one disabled item when there are no projects to list. */
    static constexpr int noRecentItem = 11;

    /** What the menus offer and name. */
    struct Options
    {
        /** The application's shown name, named by the About item. */
        juce::String title;
        /** The screen works with projects: the File menu offers Recent, All projects, Clear and
            Delete project, and its close item reads "Close project". */
        bool projects = false;
        /** The screen has a keyboard-shortcuts sheet: the Help menu offers it. */
        bool keys = false;
        /** Named by the product-page item. */
        juce::String productName;
        /** The product's web page; its item is disabled while it is empty. */
        juce::String productPage;
        /** The maker's list of products; its item is there only when this is not empty. */
        juce::String otherProducts;
    };

    /** Registers the commands that the options call for with `commands`, makes the menu its first
        command target and follows the words catalogue's language. */
    explicit AppMenu (Options options);
    ~AppMenu() override;

    AppMenu (const AppMenu&) = delete;
    AppMenu& operator= (const AppMenu&) = delete;

    /** Enables the Report menu and its four items. */
    std::function<bool()> reportReady;
    /** Enables the close item. */
    std::function<bool()> canClose;
    /** Ticks Full screen. */
    std::function<bool()> isFullScreen;
    /** Enables Clear project and Delete project. */
    std::function<bool()> hasProject;
    /** The projects the Recent menu lists (the first ten of them). */
    std::function<std::vector<TrackScreen::RecentFile>()> recentProjects;
    std::function<void()> onOpen;
    std::function<void()> onAllProjects;
    std::function<void()> onClose;
    std::function<void()> onClearProject;
    std::function<void()> onDeleteProject;
    std::function<void()> onQuit;
    std::function<void()> onAbout;
    std::function<void()> onFullScreen;
    std::function<void()> onProductPage;
    std::function<void()> onOtherProducts;
    std::function<void()> onKeys;
    /** A Recent item was chosen: its project's file. */
    std::function<void (juce::File)> onOpenRecent;
    /** A Report item was chosen: 1 copy the report as text, 2 save it as TOML, 3 as JSON, 4 save
        a picture (the values of `ReportItem`). */
    std::function<void (int item)> onReport;

    /** The commands and their keys. Adding its key mappings as a key listener of a component
        makes the default keys work while that component or a child of it has the focus. */
    juce::ApplicationCommandManager commands;

    /** The look and feel of the popup menus (not owned; null for the menu bar's own). */
    void setPopupLook (juce::LookAndFeel* look) noexcept { popupLook = look; }

    /** The options the menu was made with. */
    const Options& options() const noexcept { return config; }

    /** The rows of the keyboard-shortcuts sheet: each command among Open, All projects, Close,
        Quit and Full screen that exists and has a default key, in that order, as its key's
        description and its name in the current language. */
    std::vector<TrackScreen::Shortcut> shortcuts() const;

    /** "File", "View" and "Help" in the current language. */
    juce::StringArray getMenuBarNames() override;
    /** The File (0), View (1) or Help (2) menu as things stand now, in the popup look when one is
        set; building the File menu asks for the recent projects again. */
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    /** Opens the project of a Recent item; any other id does nothing. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** None: the menu is the last target. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    /** The commands that exist with the options, in their registered order. */
    void getAllCommands (juce::Array<juce::CommandID>& ids) override;
    /** A command's name (also its description) in the current language, its category "File", its
        default keys and whether it is enabled and ticked now. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    /** Calls the command's callback when it is set; true for every command id the menu knows. */
    bool perform (const InvocationInfo& info) override;

private:
    void languageChanged() override;

    juce::PopupMenu fileMenu();
    juce::PopupMenu recentMenu();
    juce::PopupMenu reportMenu();
    juce::PopupMenu viewMenu();
    juce::PopupMenu helpMenu();

    /** Fills in a command's name, category, keys and state now (nothing for a command that does
        not exist). */
    void describe (juce::CommandID id, juce::ApplicationCommandInfo& info) const;
    /** Whether the command exists with the options. */
    bool exists (juce::CommandID id) const;

    Options config;
    juce::LookAndFeel* popupLook = nullptr;
    /** The files of the Recent items, in their order, as the File menu was last built. */
    std::vector<juce::File> recentShown;
};

/** The options of the window's menus for a face and its product's screen: the face's shown name;
    projects and the keys sheet as the screen offers them; the product's name and page; and, when
    the face links to the maker's other products, the product page's parent address (the page
    without its trailing "/", cut before its last "/" unless that "/" belongs to "://"). */
AppMenu::Options menuOptions (const AppFace& face, TrackScreen& screen);
} // namespace tamblet::dorvel
