#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
// The process-wide language in which the core's texts are rendered: one atomic byte holding a
// catalogue language index, English (0) until it is first set. The desktop program sets it from
// its user setting; a program that never sets it renders English. Worker threads read it without
// a lock, and a rendering uses the value it reads at its start.

/** Sets the message language when `code` is exactly one of the catalogue's twelve two-byte codes
    ("en", "de", "ru", "uk", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr"; lower case, byte for
    byte) and returns true; any other code ("EN", "en-US", "") returns false and changes nothing. */
bool setMessageLanguage (std::string_view code) noexcept;

/** The current language's two-byte code, a view of constant text. */
std::string_view messageLanguage() noexcept;

/** The current language's catalogue index, 0 ("en") to 11 ("tr"). */
std::uint8_t messageLanguageIndex() noexcept;
} // namespace vantrel::session
