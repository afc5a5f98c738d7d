/*
 * Words the dither setting from its depth and shaping flag: 24 without shaping gives "24-bit
 * TPDF".
 */
#include "core/messages/ChainSummary.h"

namespace vantrel::session
{
std::string ditherText (std::int32_t bits, bool noiseShaped)
{
    std::string text = std::to_string (bits) + "-bit TPDF";
    if (noiseShaped)
        text += ", noise-shaped";
    return text;
}
} // namespace vantrel::session
