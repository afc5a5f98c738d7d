#include "core/messages/reports/MeasurementReport.h"

#include "core/measure/UnmasteredKind.h"
#include "core/messages/reports/ReportHints.h"
#include "core/messages/TomlText.h"
#include "core/messages/VerdictWords.h"

#include <charconv>
#include <cmath>

namespace vantrel::session
{
namespace
{
template <typename Integer>
std::string decimal (Integer value)
{
    char text[24];
    const auto written = std::to_chars (text, text + sizeof text, value);
    return std::string (text, written.ptr);
}

// A TOML integer must be one: a rate that is not finite or beyond 64 bits is written as 0
// rather than as a value no reader takes. Halves round away from zero.
std::string roundedInteger (double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (! (std::fabs (value) < twoTo63))
        return "0";
    return decimal (std::llround (value));
}

void keyValue (std::string& toml, const char* key, const std::string& value)
{
    toml += key;
    toml += " = ";
    toml += value;
    toml += '\n';
}

void optionalReading (std::string& toml, const char* key, const std::optional<double>& value)
{
    if (value.has_value())
        keyValue (toml, key, tomlNumber (*value));
}
} // namespace

std::string tomlReport (const tamblet::Measured& measured, const ReportStamp& stamp)
{
    const tamblet::LoudnessReport& report = measured.report;
    std::string toml = "# " + tomlCommentText (stamp.app) + "\n";

    keyValue (toml, "file", tomlString (measured.path));
    // Written bare, the stamp is TOML syntax: only a real offset date-time may stand there, so a
    // stamp with a line break or a quote can neither break the document nor add keys.
    if (isTomlOffsetDateTime (stamp.measured))
        keyValue (toml, "measured", stamp.measured);
    keyValue (toml, "seconds", tomlNumber (report.seconds));
    keyValue (toml, "sample_rate", roundedInteger (report.sampleRate));
    keyValue (toml, "channels", decimal (report.channels));

    optionalReading (toml, "integrated_lufs", report.integratedLufs);
    optionalReading (toml, "true_peak_dbtp", report.truePeakDbtp);
    optionalReading (toml, "lra_lu", report.lraLu);
    optionalReading (toml, "short_term_max_lufs", report.shortTermMaxLufs);
    optionalReading (toml, "momentary_max_lufs", report.momentaryMaxLufs);
    optionalReading (toml, "plr_db", report.plrDb);

    keyValue (toml, "damaged", report.damaged ? "true" : "false");
    keyValue (toml, "clip_runs", decimal (report.clipRuns));
    keyValue (toml, "unmastered", tomlString (unmasteredKey (static_cast<int> (tamblet::unmasteredKind (report)))));

    if (const std::string hint = unmasteredHint (report); ! hint.empty())
        keyValue (toml, "unmastered_hint", tomlString (hint));
    if (const std::string reason = noVerdictReason (report); ! reason.empty())
        keyValue (toml, "no_verdict_because", tomlString (reason));

    for (const tamblet::Verdict& verdict : measured.verdicts)
    {
        toml += "\n[[service]]\n";
        keyValue (toml, "key", tomlString (verdict.key));
        keyValue (toml, "name", tomlString (verdict.name));
        keyValue (toml, "target_lufs", tomlNumber (verdict.targetLufs));
        keyValue (toml, "delta_db", tomlNumber (verdict.deltaDb));
        keyValue (toml, "gain_db", tomlNumber (verdict.gainDb));
        keyValue (toml, "played_lufs", tomlNumber (verdict.playedLufs));
        keyValue (toml, "upward", tomlString (upwardKey (static_cast<int> (verdict.upward))));
        keyValue (toml, "what_it_does",
                  tomlString (whatItDoes (verdict.targetLufs, verdict.deltaDb, verdict.gainDb, verdict.playedLufs,
                                          static_cast<int> (verdict.upward))));
    }
    return toml;
}
} // namespace vantrel::session
