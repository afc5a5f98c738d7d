#include "dorvel/i18n/CoreTextProvider.h"

#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include <string>

namespace tamblet::i18n
{
vantrel::session::TextProvider coreTextProvider()
{
    // The core asks from its worker threads, without a lock. That is safe because the provider
    // only reads: the tables are loaded on the message thread before the provider is installed
    // and never change afterwards, the language comes from the code it is given rather than from
    // the catalogue's current one, and each answer is a copy of its own.
    return [] (std::string_view code, std::string_view key) -> std::string
    {
        const Phrasebook& book = Phrasebook::instance();
        if (! book.hasKey (key))
            return {};
        return book.wordsIn (languageByCode (code).value_or (english), key).toStdString();
    };
}
} // namespace tamblet::i18n
