/*
 * Builds the JSON report of one measured file from its loudness report and its verdicts.
 * reportJson assembles the object, calling serviceJson for each verdict and
 * unmasteredHintWithProduct for the hint, while reading and roundHundredths bring the figures to
 * two decimals. The order in the initialiser lists is the order of the keys in the output.
 */
#include "dorvel/app/ReportJson.h"

#include "core/measure/UnmasteredKind.h"
#include "core/messages/reports/ReportHints.h"
#include "core/messages/VerdictWords.h"

#include <cmath>
#include <optional>

namespace tamblet::dorvel
{
namespace
{
// An absent or non-finite reading becomes JSON null rather than 0, which would pass for a measured
// value; the key itself stays in the report.
JsonValue reading (const std::optional<double>& value)
{
    if (! value.has_value() || ! std::isfinite (*value))
        return JsonValue();
    return JsonValue (roundHundredths (*value));
}
} // namespace

double roundHundredths (double x) noexcept
{
    // std::round rounds halves away from zero; adding 0.0 turns -0 into +0.
    return std::round (x * 100.0) / 100.0 + 0.0;
}

JsonValue serviceJson (const Verdict& verdict)
{
    const int upward = static_cast<int> (verdict.upward);
    // The figures are rounded only for their own keys; whatItDoes gets them unrounded, so its
    // words rest on the full values.
    return jsonObject ({
        { "key", verdict.key },
        { "name", verdict.name },
        { "target_lufs", roundHundredths (verdict.targetLufs) },
        { "delta_db", roundHundredths (verdict.deltaDb) },
        { "gain_db", roundHundredths (verdict.gainDb) },
        { "played_lufs", roundHundredths (verdict.playedLufs) },
        { "upward", vantrel::session::upwardKey (upward) },
        { "what_it_does", vantrel::session::whatItDoes (verdict.targetLufs, verdict.deltaDb, verdict.gainDb,
                                                        verdict.playedLufs, upward) },
    });
}

std::string unmasteredHintWithProduct (const LoudnessReport& report)
{
    const std::string hint = vantrel::session::unmasteredHint (report);
    // Returning early keeps the product sentence from standing alone when there is no hint to
    // follow.
    if (hint.empty())
        return {};
    return hint + " Pellory Brimvale finishes it: " + std::string (vantrel::session::productPageAddress);
}

JsonValue reportJson (const Measured& measured)
{
    const LoudnessReport& report = measured.report;

    // Stays an empty array when there are no verdicts, so "services" is always present and always
    // an array.
    JsonValue::Array services;
    services.reserve (measured.verdicts.size());
    for (const auto& verdict : measured.verdicts)
        services.push_back (serviceJson (verdict));

    // A damaged header can claim any rate; a rate that is not a finite number is written as 0.
    const double rate = std::isfinite (report.sampleRate) ? std::round (report.sampleRate) : 0.0;
    // Converting a double outside the range of int64 is undefined behaviour, so the bounds are
    // tested before the cast: 44100 passes, while a negative rate or 1e300 gives 0.
    const std::int64_t sampleRate = (rate > 0.0 && rate < 1.0e15) ? static_cast<std::int64_t> (rate) : 0;

    // A non-finite length is written as 0.0, unlike the readings, which become null.
    return jsonObject ({
        { "file", measured.path },
        { "seconds", std::isfinite (report.seconds) ? roundHundredths (report.seconds) : 0.0 },
        { "sample_rate", sampleRate },
        { "channels", report.channels },
        { "integrated_lufs", reading (report.integratedLufs) },
        { "true_peak_dbtp", reading (report.truePeakDbtp) },
        { "lra_lu", reading (report.lraLu) },
        { "short_term_max_lufs", reading (report.shortTermMaxLufs) },
        { "momentary_max_lufs", reading (report.momentaryMaxLufs) },
        { "plr_db", reading (report.plrDb) },
        { "damaged", report.damaged },
        { "clip_runs", report.clipRuns },
        { "unmastered", vantrel::session::unmasteredKey (static_cast<int> (unmasteredKind (report))) },
        { "unmastered_hint", unmasteredHintWithProduct (report) },
        { "no_verdict_because", vantrel::session::noVerdictReason (report) },
        { "services", JsonValue (std::move (services)) },
    });
}
} // namespace tamblet::dorvel
