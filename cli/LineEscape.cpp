/*
 * Hands the text to the shared escaper under the line-output rules.
 */
#include "cli/LineEscape.h"

namespace tamblet::cli
{
std::string escapeForLine (std::string_view text)
{
    return vantrel::session::escapedText (text, lineEscapeRules);
}
} // namespace tamblet::cli
