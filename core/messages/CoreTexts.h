#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::session
{
// The job layer's own texts beside the catalogue's messages: help lines beside a master's
// readings, failure reasons, the reasons a curve search stopped and the notes on pumping and the
// loudness modes. Their English wording is a table of 43 keys built in here; a program may install
// a text provider that answers the same keys in its own languages.

/** Answers a key in a language (the two-byte code of the current message language); an empty
    answer means that it has no text for the key. Called from worker threads without a lock, so it
    must be safe to call from several threads at once. */
using TextProvider = std::function<std::string (std::string_view language, std::string_view key)>;

/** The built-in English text of a key (exact bytes and length); empty for an unknown key. */
std::string_view englishText (std::string_view key) noexcept;

/** The text of a key with "{0}", "{1}", ... filled by the arguments in order: the installed
    provider's answer for the current message language when it is not empty, else the built-in
    English (empty for an unknown key). */
std::string coreText (std::string_view key, std::span<const std::string_view> arguments);

/** `coreText` with the arguments written in place: coreText ("failRefused", { "7" }). */
std::string coreText (std::string_view key, std::initializer_list<std::string_view> arguments = {});

/** The process-wide provider, empty until one is installed; created on first use. */
TextProvider& textProvider();

/** Installs a provider in place of the previous one, which is destroyed. Called once at start-up,
    before any thread asks for a text: it must not run while texts are being asked for. */
void setTextProvider (TextProvider provider);

/** The label of a loudness mode code: 1 and 13 "Clean", 2 and 14 "Dense", 3 and 15 "Extreme",
    4 and 16 "Nuke", 5 "Clean 2" .. 8 "Nuke 2"; any other code the manual label ("modeManual",
    through the provider). The mode words themselves are fixed English. */
std::string modeLabel (std::uint8_t mode);

/** The text with its numbered placeholders filled: for each argument i in order, the first
    "{i}" of the text is replaced by argument i; later occurrences of the same token stay, and a
    token that does not occur is skipped. Only the text's own tokens are filled: an argument is
    never searched for tokens, so a name holding "{1}" shows as it is. */
std::string fillPlaceholders (std::string_view text, std::span<const std::string_view> arguments);
} // namespace vantrel::session
