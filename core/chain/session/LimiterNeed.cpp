/*
 * Weighs two loudness-analysis readings against the target levels to get one figure in dB, and
 * returns the default, unknown result as soon as a needed fact is absent.
 */
#include "core/chain/session/LimiterNeed.h"

#include "core/session/Session.h"

namespace vantrel::session
{
LimiterNeed limiterNeed (const Session& s, const TargetLevels& target) noexcept
{
    if (s.channels == 0 || ! s.sourceAnalysisDone)
        return {};
    const AnalysisItem& source = s.item (AnalysisKind::loudness);
    const Observation* lufs = findFiniteReading (source.readings, source.readingCount, "integratedLufs");
    const Observation* peak = findFiniteReading (source.readings, source.readingCount, "truePeakDb");
    if (lufs == nullptr || peak == nullptr)
        return {};
    const double loudness = s.hasLoudnessOverride ? s.loudnessOverride : target.lufs;
    const double ceiling = s.hasPeakOverride ? s.peakOverride : target.tp;
    // A source at -20 LUFS peaking at -3 dBTP spans 17 dB; a target of -14 and -1 leaves 13 dB, so
    // the need is 4. A negative result means the peaks already fit.
    return { (peak->value - lufs->value) - (ceiling - loudness), true };
}
} // namespace vantrel::session
