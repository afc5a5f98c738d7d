#include "CurveWriter.h"

#include "NumberFormat.h"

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

/** The length of the valid UTF-8 sequence that starts at `i`, or 0 when the byte there starts
    none (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, or a
    sequence cut short). */
std::size_t utf8SequenceAt (std::string_view text, std::size_t i)
{
    const auto byte = [&text] (std::size_t k) { return static_cast<unsigned char> (text[k]); };
    const unsigned char lead = byte (i);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;   // no overlong three-byte forms
        if (lead == 0xED)
            high = 0x9F;  // no UTF-16 surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;   // no overlong four-byte forms
        if (lead == 0xF4)
            high = 0x8F;  // nothing past U+10FFFF
    }
    else
        return 0;

    if (i + length > text.size())
        return 0;
    if (byte (i + 1) < low || byte (i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte (i + k) & 0xC0u) != 0x80u)
            return 0;
    return length;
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
        else if (const auto length = utf8SequenceAt (text, i); length > 0)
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
