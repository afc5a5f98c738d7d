#pragma once

#include <string>

namespace tamblet::i18n
{
/** The language code the user's environment asks for: the first non-empty of LC_ALL,
    LC_MESSAGES and LANG, in lower case and cut before its first "-", "_", "." or "@"
    ("de_AT.UTF-8" gives "de", "C" gives "c"); empty when none is set. The code may name a
    language the program does not speak. */
std::string environmentLanguageCode();

/** The language index to start in when the user has chosen none: the environment's language
    when it is one of the table's, else English. */
int systemLanguage();
} // namespace tamblet::i18n
