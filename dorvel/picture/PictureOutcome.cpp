/*
 * Puts a picture's outcome into words, with the sizes and byte counts when memory was short and an
 * empty text on success.
 */
#include "dorvel/picture/PictureOutcome.h"

#include "dorvel/picture/PictureMemory.h"

namespace tamblet::dorvel
{
std::string describe (const PictureOutcome& outcome)
{
    switch (outcome.failure)
    {
        case PictureFailure::none:
            return {};
        case PictureFailure::tooLarge:
        {
            std::string text = "the picture is too large for the memory this computer has: drawing its "
                               + std::to_string (outcome.pixelsWide) + "x" + std::to_string (outcome.pixelsHigh)
                               + " pixels needs " + bytesText (outcome.bytesNeeded);
            // The figure is absent when the system itself refused the memory, and the clause is
            // then left out.
            if (outcome.bytesAvailable)
                text += ", and " + bytesText (*outcome.bytesAvailable) + " can be had now";
            return text;
        }
        case PictureFailure::notWritten:
            break;
    }
    return "the picture could not be drawn";
}
} // namespace tamblet::dorvel
