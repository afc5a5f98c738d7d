/*
 * Words the plan of a curve-mode master as help notes. curveNotes chooses the set: one pumping
 * note for a curve-4 plan, five device and steering notes for any other present plan, and without
 * a plan either the plain pumping note or nothing. Wording comes from coreText, figures from
 * formatNumber, and each note is put together by makeHelpNote. Stop codes and character codes
 * outside their tables become empty text.
 */
#include "core/messages/HelpNotes.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"

#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Takes an optional so that an absent figure reaches formatNumber as absent; plain doubles convert
// on the way in.
std::string fmt (std::optional<double> value, MessageUnit unit, std::uint8_t decimals)
{
    return formatNumber (value, unit, decimals);
}
} // namespace

std::string levelChangeText (const StagePlan& plan)
{
    // The escaped bytes are a UTF-8 right arrow. Only the second number carries the unit, which
    // holds for both.
    return fmt (plan.plan, MessageUnit::none, 2) + " \xE2\x86\x92 " + fmt (plan.taken, MessageUnit::db, 2);
}

std::string curveStopText (std::uint8_t stop)
{
    static constexpr std::array<std::string_view, 8> keys {
        "curveStopReached", "curveStopMissed", "curveStopDriveCeiling", "curveStopAtZero",
        "curveStopNoLever", "curveStopRenders", "curveStopNoPush", "curveStopFallback",
    };
    // Codes above 7 give an empty string, so the ended line then stops after its colon.
    return stop < keys.size() ? coreText (keys[stop]) : std::string {};
}

std::string curveEndedHelp (const StagePlan& plan)
{
    // The temporary string lives until the full expression ends, long enough for the view that
    // coreText reads.
    return coreText ("helpCurveEnded", { curveStopText (plan.stop) });
}

std::string_view characterName (std::uint8_t character) noexcept
{
    static constexpr std::array<std::string_view, 8> names {
        "Tanh", "Atan", "Neutral", "Asym", "Tube", "Transistor", "Transformer", "Warm",
    };
    return character < names.size() ? names[character] : std::string_view {};
}

std::vector<HelpNote> HelpNotes::curveNotes() const
{
    const CurvePlan& c = master.curve;
    // Tested before the device notes, since a curve-4 plan is told by its pumping alone. The flag
    // counts only together with `present`.
    if (c.present && c.curve4)
        return { pumpingNotes (*this, c.pumping) };
    if (! c.present)
    {
        if (master.rule4)
            return { pumpingMeasuredNote() };
        return {};
    }

    // Names the base max mode, not the curve mode itself; the limiter and glue notes share it.
    const std::string mode = modeLabel (c.baseMode);
    // The budget is argument 0 and the mode argument 1, although the English names the mode first.
    std::vector<std::string> limiter { coreText ("helpCurveLimiter", { fmt (c.limiterBudget, MessageUnit::db, 2), mode }) };
    if (c.ownClipper.has_value())
        limiter.push_back (coreText ("helpCurveClipper", { fmt (c.ownClipper, MessageUnit::db, 2) }));
    limiter.push_back (coreText ("helpCurveEnded", { curveStopText (c.limiter.stop) }));

    std::vector<std::string> saturation { coreText ("helpCurveSaturation") };
    if (c.drive.has_value())
        saturation.push_back (coreText ("helpCurveDrive", { fmt (c.drive, MessageUnit::db, 1) }));
    saturation.push_back (coreText ("helpCurveEnded", { curveStopText (c.saturation.stop) }));

    // The ids 16 to 20 go with the order limiter, peak cut, glue, saturation, steering. Steering
    // has no planned and taken level, so its stop reason serves as the value.
    return {
        makeHelpNote (16, levelChangeText (c.limiter), limiter),
        makeHelpNote (17, levelChangeText (c.peakCut),
                      { coreText ("helpCurveCut", { fmt (c.rarePeaks, MessageUnit::db, 2) }), curveEndedHelp (c.peakCut) }),
        makeHelpNote (18, levelChangeText (c.glue), { coreText ("helpCurveGlue", { mode }), curveEndedHelp (c.glue) }),
        makeHelpNote (19, levelChangeText (c.saturation), saturation),
        makeHelpNote (20, curveStopText (c.steeringStop),
                      { coreText ("helpCurveRenders", { std::to_string (c.wholeRenders), std::to_string (c.replayedRenders) }) }),
    };
}

HelpNote pumpingNotes (const HelpNotes& notes, const PumpingPlan& plan)
{
    const MasterResults& m = notes.master;
    std::vector<std::string> lines { coreText ("helpPumpingMeasured") };
    // Stays empty when the costs were not measured or when the pumping reading does not count, so
    // the note's value is then formatted from an absent number.
    std::optional<double> measured;
    if (m.costsMeasured)
    {
        // The reasons are listed even for a reading that does not count, as that test only governs
        // the value.
        for (std::string& text : reasonTexts ({ &m.costs.pumping }))
            lines.push_back (std::move (text));
        if (m.costs.pumping.counts())
            measured = m.costs.pumping.value;
    }
    else
        lines.push_back (messageText (messageId::masterCostUnavailable));

    // Uses the master's own loudness mode here, where curveNotes uses the base mode.
    lines.push_back (coreText ("helpPumpingMode", { modeLabel (m.loudnessMode), fmt (plan.push, MessageUnit::db, 2),
                                                    fmt (plan.predicted, MessageUnit::db, 2), fmt (plan.cap, MessageUnit::db, 2) }));
    std::string value = fmt (measured, MessageUnit::db, 2);
    // Only a lowered push that is known is told: a cap without it would read as a cut of nothing.
    if (plan.capped && plan.loweredPush.has_value() && std::isfinite (*plan.loweredPush))
    {
        // Formatted once and used in both the line and the value, so the two show the same digits.
        const std::string lowered = fmt (plan.loweredPush, MessageUnit::db, 1);
        lines.push_back (coreText ("helpPumpingCapped", { lowered, fmt (plan.predictedWhenLowered, MessageUnit::db, 2) }));
        value += " \xC2\xB7 " + coreText ("pumpingCapNote", { lowered });
    }
    // The number goes without a unit because the wording itself says LU per dB.
    lines.push_back (coreText ("helpPumpingSaturation", { fmt (plan.lambda, MessageUnit::none, 2), characterName (plan.character) }));
    return makeHelpNote (21, std::move (value), lines);
}

HelpNote HelpNotes::pumpingMeasuredNote() const
{
    std::vector<std::string> lines { coreText ("helpPumpingMeasured"), messageText (messageId::masterCostUnavailable) };
    for (std::string& text : landingMessages())
        lines.push_back (std::move (text));
    // Shares id 21 with pumpingNotes; an em dash stands where the measured value would be.
    return makeHelpNote (21, "\xE2\x80\x94", lines);
}
} // namespace vantrel::session
