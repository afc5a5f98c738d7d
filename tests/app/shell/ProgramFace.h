#pragma once

#include "dorvel/app/shell/AppFace.h"

namespace shellcheck
{
/** The desktop program's names, sizes and flags (the product's own face sits above the shell,
    out of these tests' reach); the caller adds the screen. */
inline tamblet::dorvel::AppFace programFace()
{
    tamblet::dorvel::AppFace face;
    face.makerName = "Pellory";
    face.productName = "Brimvale";
    face.productSlug = "brimvale";
    face.productIdent = "Brimvale";
    face.applicationName = "Pellory Brimvale";
    face.width = 1440;
    face.height = 900;
    face.minWidth = 820;
    face.minHeight = 640;
    face.transportFileLine = false;
    face.showTransport = false;
    face.fileLineShowsFormat = false;
    face.showListenSwitch = false;
    face.productHeader = true;
    face.fileInTitle = true;
    face.otherProductsLink = false;
    face.offerUsageData = true;
    return face;
}
} // namespace shellcheck
