#include "cli/CurveWriter.h"

#include "core/messages/NumberFormat.h"
#include "core/numeric/Utf8.h"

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
    static constexpr char hex[] = "0123456789abcdef";
    std::string quoted;
    quoted.reserve (text.size() + 2);
    quoted += '"';
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char> (text[i]);
        if (c < 0x20)
        {
            quoted += "\\u00";
            quoted += hex[c >> 4];
            quoted += hex[c & 0x0F];
            ++i;
        }
        else if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += static_cast<char> (c);
            ++i;
        }
        else if (const auto length = vantrel::session::utf8SequenceAt (text, i); length > 0)
        {
            quoted.append (text.substr (i, length));
            i += length;
        }
        else
        {
            // A file name on this system is any bytes; JSON text must be UTF-8.
            quoted += "\xEF\xBF\xBD";
            ++i;
        }
    }
    quoted += '"';
    return quoted;
}
} // namespace tamblet::cli
