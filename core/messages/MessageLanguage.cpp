#include "core/messages/MessageLanguage.h"

#include "core/messages/MessageCatalogue.h"

#include <atomic>

namespace vantrel::session
{
namespace
{
// Nothing else is published through this byte, so relaxed loads and stores are enough: a reader
// sees either the old language or the new one.
std::atomic<std::uint8_t> currentLanguage { 0 };

static_assert (std::atomic<std::uint8_t>::is_always_lock_free, "renderers on any thread read the language without a lock");
} // namespace

bool setMessageLanguage (std::string_view code) noexcept
{
    for (std::uint8_t i = 0; i < catalogueLanguageCount; ++i)
    {
        if (catalogueCodes[i] == code)
        {
            currentLanguage.store (i, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

std::string_view messageLanguage() noexcept
{
    return catalogueCodes[messageLanguageIndex()];
}

std::uint8_t messageLanguageIndex() noexcept
{
    const std::uint8_t i = currentLanguage.load (std::memory_order_relaxed);
    return i < catalogueLanguageCount ? i : 0;
}
} // namespace vantrel::session
