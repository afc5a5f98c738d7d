#pragma once

#include <cstdint>
#include <string>

namespace vantrel::session::config
{
/** Why a value was refused, beyond its type and range. */
enum class RefusalReason : std::uint8_t
{
    None = 0, ///< a problem that is not a refusal, or a refusal without a reason
    NotOneOf = 1,
    NotATarget = 2,
    NotAPair = 3,
    OutOfOrder = 4,
    Duplicate = 5,
    Fixed = 6,
    NotOnStep = 7,
    Mismatch = 8,
    WrittenDefault = 9,
    NotApplicable = 10,
    OutsideLaw = 11,
    AboveNyquist = 12,
    AnalyzerRefuses = 13,
    EmptyKey = 14
};

/** The kinds of problem a document can have, as callers outside the tuning core see them. */
enum class ProblemKind : std::uint8_t { Syntax = 0, Missing = 1, WrongType = 2, OutOfRange = 3, UnknownKey = 4, Refused = 5 };

/** One fault of a document, ready to be shown. */
struct Problem
{
    std::uint8_t document = 0;             ///< 0 targets, 1 tuning, 2 bands
    ProblemKind kind = ProblemKind::Syntax;
    RefusalReason reason = RefusalReason::None; ///< `None` unless the kind is Refused
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::string path;                      ///< dotted key path from the document's root
    const char* name = "Syntax";           ///< constant text, see problemName
};

/** The constant name of a problem: the kind's name, the refusal reason's name for Refused
    ("Refused" when the reason is `None` or unknown), "Unknown" for a kind outside the enumeration. */
const char* problemName (ProblemKind kind, RefusalReason reason) noexcept;
} // namespace vantrel::session::config
