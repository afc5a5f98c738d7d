/*
 * Decides whether a master request is refused because it would push an already mastered source
 * louder. landingCheck grades the source through gradeAlreadyMastered, and aimedLevel works out
 * the loudness the settings aim at. The request is refused when the chain would be taken and that
 * aim lies above the source's measured loudness. The other paths return notRejected, and the
 * session is only read.
 */
#include "core/session/Session.h"

#include "core/analysis/FindingContext.h"
#include "core/chain/LandingRules.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/MasteredVerdict.h"
#include "core/chain/TargetLevels.h"
#include "core/chain/TargetParams.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
// The loudness a master of these settings would aim at, and whether rule 4 lands it.
struct AimedLevel
{
    bool check = true;   ///< false: levels out of range, nothing to refuse
    double lufs = 0.0;
    bool rule4 = false;
};

AimedLevel aimedLevel (const Session& s, const SessionSettings& settings, const TargetParams& row) noexcept
{
    const EngineTuning& tuning = *engineTuning();
    // A mode override that is present wins over the row's mode, and the result picks which branch
    // below sets the aim.
    const auto mode = static_cast<config::LoudnessMode> (
        settings.modeOverride.present ? settings.modeOverride.value : static_cast<std::uint8_t> (row.loudnessMode));
    AimedLevel aim;
    if (isCurve4Mode (mode) && anyLevelSet (s.targetLufs, s.ceilingDbTp))
    {
        if (! targetLevelsInRange (s.targetLufs, s.ceilingDbTp))
        {
            aim.check = false;
            return aim;
        }
        aim.lufs = s.targetLufs;
        // A finite lambda is the sign that rule 4 lands this level. With NaN or infinity the flag
        // stays false, and landingCheck then needs another reason to count the chain as taken.
        aim.rule4 = std::isfinite (readLandingRules (tuning.tuning, mode, {}, s.targetLufs, LandingRules::nan).lambda);
    }
    else if (isCurve4Mode (mode))
        aim.lufs = readRule4 (tuning.tuning, mode, {}).ceilingLufs;
    else if (isMaxMode (mode))
    {
        const double ceiling = tuning.tuning.child ("landing").child ("max").child ("ceilingLufs").numberOrNaN();
        // Without a finite ceiling the aim falls back to 0 LUFS, so a source measured at -9 LUFS
        // lies below it.
        aim.lufs = std::isfinite (ceiling) ? ceiling : 0.0;
    }
    else
        aim.lufs = settings.lufsOverride.present ? settings.lufsOverride.value : row.lufs.toDouble();
    return aim;
}

} // namespace

RefusalCode Session::landingCheck (const MasterPayload& request, const SessionSettings& masterSettings) const noexcept
{
    if (request.clippedConsent != 0)
        return notRejected;
    const EngineTuning& tuning = *engineTuning();
    FindingContext context;
    context.tuning = &tuning;
    context.items = &item (AnalysisKind { 0 });
    context.itemCount = analysisKindCount;
    context.channels = channels;
    context.sampleRate = static_cast<std::uint32_t> (sampleRate);
    context.frames = frames;
    context.bitDepth = bitDepth;
    const MasteredVerdict verdict = gradeAlreadyMastered (context, &masterSettings, targetLufs, ceilingDbTp);
    // Both parts are needed, since the comparison at the end reads the integrated value.
    if (! verdict.alreadyMastered || ! verdict.integratedLufs.present)
        return notRejected;

    const AimedLevel aim = aimedLevel (*this, masterSettings, readTargetParams (tuning, masterSettings.targetIndex));
    if (! aim.check)
        return notRejected;
    // The comparison is strict. With the chain taken and a source at -9 LUFS, an aim of -8 is
    // refused and an aim of -9 passes. A NaN aim compares false and passes too.
    const bool chainTaken = request.forceChain != 0 || verdict.deliveryCase == DeliveryCase::none || aim.rule4;
    return chainTaken && aim.lufs > verdict.integratedLufs.value ? rejectedClippedGain : notRejected;
}
} // namespace vantrel::session
