/*
 * Two pills drive the desk's block heights: a click only writes to the desk through `setHeights`,
 * and `light` works out both lit states from `desk.look()`, so a height set elsewhere shows
 * correctly too. The desk must outlive this component, which unregisters from it on destruction.
 */
#include "brimvale/screens/desk/BlockHeights.h"

#include "dorvel/view/Theme.h"

#include <algorithm>

namespace tamblet::brimvale
{
namespace
{
constexpr int fitGlyph = 12;
constexpr int evenGlyph = 13;
constexpr int pillSide = 30;
/** The least height the fit pill asks for: the blocks fill the stack from there up. */
constexpr int fitLeast = 66;
} // namespace

BlockHeights::BlockHeights (Desk& d)
    : desk (d),
      fit ({}, dorvel::accentColour, fitGlyph),
      even ({}, dorvel::accentColour, evenGlyph)
{
    for (auto* pill : { &fit, &even })
    {
        pill->setCompact (true);
        addAndMakeVisible (*pill);
    }
    fit.onClick = [this] { desk.setHeights (fitLeast, false, false); };
    even.onClick = [this] { desk.setHeights (evenHeight, true, false); };
    words.tip (fit, "fitHeightsTip");
    words.tip (even, "evenHeightsTip");
    // Sets the first lit state directly, since the listener is added only afterwards.
    light();
    desk.addListener (this);
}

BlockHeights::~BlockHeights()
{
    desk.removeListener (this);
}

void BlockHeights::resized()
{
    const int y = (getHeight() - pillSide) / 2;
    // Narrower than a pill, the overhang is shared by both sides: width 20 gives x = -5.
    const int x = getWidth() < pillSide ? (getWidth() - pillSide) / 2 : 0;
    fit.setBounds (x, y, pillSide, pillSide);
    even.setBounds (x + pillSide + 2, y, pillSide, pillSide);
}

void BlockHeights::lookChanged()
{
    light();
}

void BlockHeights::light()
{
    const auto& look = desk.look();
    fitOn = ! look.fixedHeight;
    evenOn = look.fixedHeight && look.leastHeight == evenHeight;
    fit.setOn (fitOn);
    even.setOn (evenOn);
}
} // namespace tamblet::brimvale
