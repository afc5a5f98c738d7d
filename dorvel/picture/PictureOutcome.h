#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamblet::dorvel
{
/** Why a picture writer wrote no picture. */
enum class PictureFailure
{
    none,       ///< the picture was written
    tooLarge,   ///< its pixels need more memory than can be had; nothing was written
    notWritten, ///< drawing, encoding or the stream failed
};

/** What became of writing one picture; true when it was written. */
struct PictureOutcome
{
    PictureFailure failure = PictureFailure::none;
    std::int64_t pixelsWide = 0;               ///< with tooLarge: the picture's size in pixels
    std::int64_t pixelsHigh = 0;
    std::uint64_t bytesNeeded = 0;             ///< with tooLarge: what drawing it takes
    std::optional<std::uint64_t> bytesAvailable; ///< with tooLarge: what could be had, when that was the check

    /** An outcome of that failure and no sizes. */
    static PictureOutcome failed (PictureFailure why) noexcept
    {
        PictureOutcome outcome;
        outcome.failure = why;
        return outcome;
    }

    /** True when the picture was written. */
    explicit operator bool() const noexcept { return failure == PictureFailure::none; }
};

/** A failure in words for people, the same wherever a picture is drawn: for tooLarge "the
    picture is too large for the memory this computer has: drawing its 32000x32000 pixels needs
    4.2 GB" with ", and 2.0 GB can be had now" when that was known, for notWritten "the picture
    could not be drawn", and nothing for none. */
std::string describe (const PictureOutcome& outcome);
} // namespace tamblet::dorvel
