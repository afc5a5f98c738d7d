#pragma once

#include <optional>

namespace vantrel::appkit::chrome
{
/** What the header's brand plate asks of the mark it holds: how wide the mark wants to be at a
    height, and how far in its logo starts, which depends on the plate's left end. */
class BlisterMark
{
public:
    virtual ~BlisterMark() = default;

    /** The width in px the mark needs at `height` px, not counting its logo inset. */
    virtual int preferredWidth (int height) const = 0;

    /** Starts the logo `inset` px from the left edge; none gives the mark's own default. */
    virtual void setLogoInset (std::optional<int> inset) = 0;
};
} // namespace vantrel::appkit::chrome
