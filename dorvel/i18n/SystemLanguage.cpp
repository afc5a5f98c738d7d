#include "dorvel/i18n/SystemLanguage.h"

#include "dorvel/i18n/Languages.h"

#include <cstdlib>
#include <string_view>

namespace tamblet::i18n
{
std::string environmentLanguageCode()
{
    // The POSIX order of precedence for the messages' language. JUCE's getUserLanguage is not
    // asked: on Linux it answers the language's English name ("German"), and it sets the C
    // library's locale from the environment without putting the old one back, which would
    // change how the whole process prints and reads numbers.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* value = std::getenv (name);
        if (value == nullptr || *value == '\0')
            continue;
        std::string_view text (value);
        text = text.substr (0, text.find_first_of ("-_.@"));
        std::string code;
        // ASCII lower case, whatever the C library's locale.
        for (const char c : text)
            code += c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
        return code;
    }
    return {};
}

int systemLanguage()
{
    return languageByCode (environmentLanguageCode()).value_or (english);
}
} // namespace tamblet::i18n
