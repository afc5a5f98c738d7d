/*
 * Maps a problem kind, and for a refusal its reason, to constant text, so the returned pointer
 * stays usable for the whole run and nobody has to free it.
 */
#include "core/tuning/ConfigProblem.h"

namespace vantrel::session::config
{
namespace
{
// Indexed by RefusalReason; entry 0 serves a Refused without a reason.
constexpr const char* refusalNames[] = {
    "Refused",        "NotOneOf",   "NotATarget", "NotAPair",      "OutOfOrder",
    "Duplicate",      "Fixed",      "NotOnStep",  "Mismatch",      "WrittenDefault",
    "NotApplicable",  "OutsideLaw", "AboveNyquist", "AnalyzerRefuses", "EmptyKey",
};
constexpr unsigned refusalCount = sizeof (refusalNames) / sizeof (refusalNames[0]);
} // namespace

const char* problemName (ProblemKind kind, RefusalReason reason) noexcept
{
    const auto r = static_cast<std::uint8_t> (reason);
    switch (kind)
    {
        case ProblemKind::Syntax:     return "Syntax";
        case ProblemKind::Missing:    return "Missing";
        case ProblemKind::WrongType:  return "WrongType";
        case ProblemKind::OutOfRange: return "OutOfRange";
        case ProblemKind::UnknownKey: return "UnknownKey";
        // Reasons index the table directly, so names must keep the enumerator order; the bound
        // check turns 15 or more into "Refused" instead of reading past the end.
        case ProblemKind::Refused:    return r < refusalCount ? refusalNames[r] : "Refused";
    }
    return "Unknown";
}
} // namespace vantrel::session::config
