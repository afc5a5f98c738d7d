#pragma once

#include "core/messages/CoreTexts.h"

namespace tamblet::i18n
{
/** The core's text provider answered from the words catalogue: for a language code and a key, the
    key's words (UTF-8) in the language of that code, in English when the code is not one of the
    twelve; empty when no loaded table has the key, so that the core shows its own English rather
    than the key. Install it with `vantrel::session::setTextProvider` once the program's tables are
    loaded. */
vantrel::session::TextProvider coreTextProvider();
} // namespace tamblet::i18n
