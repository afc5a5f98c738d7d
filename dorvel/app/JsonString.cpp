/*
 * Turns the chosen form into escape rules and appends the quoted literal.
 */
#include "dorvel/app/JsonString.h"

namespace tamblet::dorvel
{
void appendJsonString (std::string& out, std::string_view text, JsonStringForm form)
{
    vantrel::session::appendQuoted (out, text, jsonStringRules (form));
}
} // namespace tamblet::dorvel
