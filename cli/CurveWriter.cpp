#include "cli/CurveWriter.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/app/JsonString.h"

#include <vector>

namespace tamblet::cli
{
namespace detail
{
/** A header line, then one line a point: time, short-term and momentary, empty when absent. */
class CsvCurveWriter final : public CurveWriter
{
public:
    void write (std::ostream& out, const LoudnessCurve& curve) const override;
};

/** One JSON object on one line: the file, the step and the three lists, null when absent. */
class JsonCurveWriter final : public CurveWriter
{
public:
    void write (std::ostream& out, const LoudnessCurve& curve) const override;
};
} // namespace detail

namespace
{
using vantrel::session::formatFixed;

std::string lufsOr (const std::optional<double>& value, const char* absent)
{
    return value.has_value() ? formatFixed (*value, 2) : std::string (absent);
}

} // namespace

namespace detail
{
void CsvCurveWriter::write (std::ostream& out, const LoudnessCurve& curve) const
{
    out << "time_s,short_term_lufs,momentary_lufs\n";
    for (const auto& point : curve.points)
        out << formatFixed (point.seconds, 1) << ',' << lufsOr (point.shortTerm, "") << ','
            << lufsOr (point.momentary, "") << '\n';
}

void JsonCurveWriter::write (std::ostream& out, const LoudnessCurve& curve) const
{
    const auto list = [&out, &curve] (auto text) {
        out << '[';
        for (std::size_t i = 0; i < curve.points.size(); ++i)
            out << (i > 0 ? "," : "") << text (curve.points[i]);
        out << ']';
    };
    out << "{\"file\":" << jsonQuote (curve.file) << ",\"step_seconds\":" << formatFixed (curve.stepSeconds, 1);
    out << ",\"time_s\":";
    list ([] (const CurvePoint& p) { return formatFixed (p.seconds, 1); });
    out << ",\"short_term_lufs\":";
    list ([] (const CurvePoint& p) { return lufsOr (p.shortTerm, "null"); });
    out << ",\"momentary_lufs\":";
    list ([] (const CurvePoint& p) { return lufsOr (p.momentary, "null"); });
    out << "}\n";
}
} // namespace detail

std::unique_ptr<CurveWriter> makeCurveWriter (std::string_view format)
{
    if (format == "csv")
        return std::make_unique<detail::CsvCurveWriter>();
    if (format == "json")
        return std::make_unique<detail::JsonCurveWriter>();
    return nullptr;
}

std::string jsonQuote (std::string_view text)
{
    // Four-digit escapes for every control byte, the line feed included: the form the curve's
    // readers have always been given.
    std::string quoted;
    dorvel::appendJsonString (quoted, text, { .shortEscapes = false });
    return quoted;
}
} // namespace tamblet::cli
