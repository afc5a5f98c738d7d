#pragma once

#include <string>
#include <string_view>

namespace vantrel::appkit
{
/** How a product describes itself to the app kit: its names and addresses. A product's face
    carries one; the header, the about panel and the update checker read it. */
struct ProductCard
{
    std::string_view makerName = "Pellory";
    std::string_view productName;
    std::string_view productSlug;
    std::string_view productPage;
    std::string_view updateSlug;
    std::string_view productIdent;
    std::string_view spareName;

    /** The maker's and the product's names, with typographic apostrophes, as the product is
        shown ("Pellory Brimvale"). */
    std::string displayName() const;
};

/** The text with every ASCII apostrophe replaced by the right single quotation mark "’". */
std::string typographicApostrophes (std::string_view text);
} // namespace vantrel::appkit
