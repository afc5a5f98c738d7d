#pragma once

#include "appkit/ProductCard.h"
#include "appkit/UpdateChecker.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/app/shell/TrackScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamblet::dorvel
{
/** How a product describes itself to the shell: its card (the names and addresses the app kit
    reads), its accent, the screen it shows, the window's sizes and the flags that say which parts
    of the shell it shows. The shell's defaults are those of a plain member of the family; the
    application, the window and the controller each keep their own copy. */
struct AppFace : vantrel::appkit::ProductCard
{
    /** Makes the product's main screen on the window's track model. Every face carries one. */
    using ContentFactory = std::function<std::unique_ptr<TrackScreen> (TrackModel&)>;
    /** Draws the product's logo into the square of side `size` centred on (x, y). */
    using LogoPainter = std::function<void (juce::Graphics&, float centreX, float centreY, float size)>;

    std::uint32_t accent = 0xff9778ff;
    ContentFactory contentFactory;
    int width = 1280;
    int height = 720;
    int minWidth = 1280;
    int minHeight = 640;
    /** The window keeps its proportions while resized. */
    bool keepAspect = false;
    /** The screen lies under the header strip instead of below it. */
    bool screenFillsContent = false;
    /** The transport bar shows the file line and its open button itself. */
    bool transportFileLine = true;
    bool showTransport = true;
    bool fileLineShowsFormat = true;
    bool showWaveViewBar = false;
    bool showListenSwitch = true;
    /** The product's screen brings a strip of its own into a taller header. */
    bool productHeader = false;
    /** The window title names the open file. */
    bool fileInTitle = false;
    /** The form shown in a web page: no header, no usage consent. */
    bool web = false;
    /** The Help menu links to the maker's other products. */
    bool otherProductsLink = true;
    bool screenOption = true;
    /** The about panel offers the usage-data choice. */
    bool offerUsageData = false;
    /** The name the application is shown by; empty: the display name. */
    std::string applicationName;
    /** Registers the product's fonts; run before the window is made. */
    std::function<void()> installFonts;
    LogoPainter paintLogo;
    /** The maker's site, which the update checker asks for the newest release. */
    std::string updateSite = vantrel::appkit::makerSiteAddress;
    /** Makes the update checker's requests in place of HTTPS; empty in the program, set by tests
        so that no check reaches the network. */
    std::function<std::unique_ptr<vantrel::appkit::UpdateChecker::Request> (const juce::URL&, const juce::String&, int)>
        updateRequest;
    /** What the about panel names as the program's parts, as they stand. */
    std::vector<std::string> components;

    /** The name the application is shown by: `applicationName` when it is set, else the display
        name ("Pellory Brimvale"). */
    juce::String shownName() const;
};
} // namespace tamblet::dorvel
