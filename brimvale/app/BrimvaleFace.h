#pragma once

#include "brimvale/desk/Edition.h"
#include "dorvel/app/shell/AppFace.h"
#include "mcpclients/Registry.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tamblet::brimvale
{
/** Brimvale's face. First loads the desk's word table into the words catalogue (after the
    shell's) and installs the core's text provider, which answers from the catalogue, so that
    every word is there before anything asks; then fills the face: the product card, the
    application name "Pellory Brimvale", a window of 1440 x 900 at least 820 x 640, the flags of
    a product that owns its header and names the open file in the title, the product's screen,
    the fonts, the logo and the components the about panel names. `registry` is empty when the
    command-line tool is not beside the program. The web flag stays off (`withWebSwitch`).
    Message thread, before the window exists. */
dorvel::AppFace brimvaleFace (Edition edition, std::shared_ptr<const mcpclients::Registry> registry);

/** Whether the program runs in its web form: one of the parameters is "--web" exactly (letter
    case counts), or the environment variable "BRIMVALE_WEB" is set, whatever its value, "0" and
    the empty text included. */
bool webSwitch (const juce::StringArray& parameters, bool webVariableSet);

/** `brimvaleFace` of Edition 0 with the web flag from the program's command-line parameters and
    its environment (`webSwitch`). */
dorvel::AppFace withWebSwitch (std::shared_ptr<const mcpclients::Registry> registry);
} // namespace tamblet::brimvale
