#pragma once

namespace vantrel::appkit::chrome
{
/** The proportions of a product header: the row across the window, the brand plate that hangs
    below it under the brand mark, and whether the plate's left end is rounded too. The desktop
    window's header is 30 and 50 px; its taller form, for a product screen that brings a header
    strip of its own, is 59 and 60 px. */
struct HeaderShape
{
    /** The height of the row, in px. */
    float rowHeight = 30.0f;
    /** The height of the brand plate, in px. */
    float plateHeight = 50.0f;
    /** Whether the plate's left end curves down from the row as its right end curves up. */
    bool roundLeft = false;
};
} // namespace vantrel::appkit::chrome
