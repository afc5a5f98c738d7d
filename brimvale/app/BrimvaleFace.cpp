/*
 * Describes the product to the shared shell as one filled-in AppFace and decides whether it runs
 * in its web form. brimvaleFace prepares the texts, sets the fields and supplies a factory that
 * builds the desk screen later, when the shell has a track model; withWebSwitch then overrides the
 * web flag alone.
 */
#include "brimvale/app/BrimvaleFace.h"

#include "brimvale/app/BrimvaleLogo.h"
#include "brimvale/desk/DeskWords.h"
#include "brimvale/screens/desk/DeskScreen.h"
#include "core/messages/CoreTexts.h"
#include "dorvel/i18n/CoreTextProvider.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include <cstdlib>
#include <utility>

namespace tamblet::brimvale
{
dorvel::AppFace brimvaleFace (Edition edition, std::shared_ptr<const mcpclients::Registry> registry)
{
    auto& book = i18n::Phrasebook::instance();
    book.load (deskWords, deskWordsSize);
    vantrel::session::setTextProvider (i18n::coreTextProvider());

    dorvel::AppFace face;
    face.makerName = "Pellory";
    face.productName = "Brimvale";
    face.productSlug = "brimvale";
    face.productPage = BRIMVALE_PRODUCT_PAGE;
    face.updateSite = BRIMVALE_UPDATE_SITE;
    face.updateSlug = "brimvale";
    face.productIdent = "Brimvale";
    face.spareName = "";
    // Alpha comes first: ff is opaque, then red 97, green 78 and blue ff.
    face.accent = 0xff9778ff;
    face.applicationName = "Pellory Brimvale";

    // Captures by value, since the factory outlives this call; its copy of the pointer keeps the
    // registry alive as long as the face holds the factory.
    face.contentFactory = [edition, registry] (dorvel::TrackModel& model) -> std::unique_ptr<dorvel::TrackScreen>
    {
        auto screen = std::make_unique<DeskScreen> (model, edition);
        if (registry != nullptr)
            screen->useRegistry (registry);
        return screen;
    };

    face.width = 1440;
    face.height = 900;
    face.minWidth = 820;
    face.minHeight = 640;
    face.keepAspect = false;
    face.screenFillsContent = false;
    face.transportFileLine = false;
    face.showTransport = false;
    face.fileLineShowsFormat = false;
    face.showWaveViewBar = false;
    face.showListenSwitch = false;
    face.productHeader = true;
    face.fileInTitle = true;
    face.web = false;
    face.otherProductsLink = false;
    face.screenOption = true;
    face.offerUsageData = true;
    face.installFonts = &dorvel::loadUiFonts;
    face.paintLogo = brimvaleLogoPainter();
    face.components = { "vantrel-mastering-core", "vantrel-core", "vantrel-appkit", "JUCE", "SQLite" };
    return face;
}

bool webSwitch (const juce::StringArray& parameters, bool webVariableSet)
{
    // The false argument means that case is not ignored, so "--WEB" does not match.
    return webVariableSet || parameters.contains ("--web", false);
}

dorvel::AppFace withWebSwitch (std::shared_ptr<const mcpclients::Registry> registry)
{
    auto face = brimvaleFace (Edition::zero, std::move (registry));
    // Set after brimvaleFace, which has put the flag to false. getenv is only compared with null,
    // so the variable's text is never read.
    face.web = webSwitch (juce::JUCEApplicationBase::getCommandLineParameterArray(), std::getenv ("BRIMVALE_WEB") != nullptr);
    return face;
}
} // namespace tamblet::brimvale
