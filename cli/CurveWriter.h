#pragma once

#include "cli/LoudnessCurve.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tamblet::cli
{
/** Writes a loudness curve in one text format. */
class CurveWriter
{
public:
    virtual ~CurveWriter() = default;

    /** Writes the whole curve. */
    virtual void write (std::ostream& out, const LoudnessCurve& curve) const = 0;
};

/** The writer of a format: exactly "csv" or "json"; nothing for any other text. */
std::unique_ptr<CurveWriter> makeCurveWriter (std::string_view format);

/** The text as a JSON string literal: control bytes as four-digit escapes, the quote and the backslash
    escaped, UTF-8 passed through; a byte that is not part of valid UTF-8 becomes U+FFFD, so
    the literal is always valid JSON text. dorvel::appendJsonString writes it, with no short
    escapes. */
std::string jsonQuote (std::string_view text);
} // namespace tamblet::cli
