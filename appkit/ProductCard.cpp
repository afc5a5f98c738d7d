/*
 * Converts the apostrophes byte by byte, each becoming a three-byte UTF-8 sequence, and joins the
 * two converted names with a space.
 */
#include "appkit/ProductCard.h"

namespace vantrel::appkit
{
std::string typographicApostrophes (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (char c : text)
    {
        if (c == '\'')
            out += "\xe2\x80\x99";
        else
            out += c;
    }
    return out;
}

std::string ProductCard::displayName() const
{
    return typographicApostrophes (makerName).append (" ").append (typographicApostrophes (productName));
}
} // namespace vantrel::appkit
