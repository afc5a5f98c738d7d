#pragma once

#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/Phrasebook.h"

#include <string_view>

namespace shellcheck
{
/** The words catalogue in the language of that code for the object's lifetime, English after. */
struct InLanguage
{
    explicit InLanguage (std::string_view code)
    {
        tamblet::i18n::Phrasebook::instance().setLanguage (tamblet::i18n::languageByCode (code).value_or (tamblet::i18n::english));
    }
    ~InLanguage() { tamblet::i18n::Phrasebook::instance().setLanguage (tamblet::i18n::english); }
    InLanguage (const InLanguage&) = delete;
    InLanguage& operator= (const InLanguage&) = delete;
};
} // namespace shellcheck
