/*
 * Fills the mono-bass settings from their table, holding each number to an inclusive range. The
 * ranges narrow as reading goes on: a domain that was read bounds its knob's range and value, and
 * a frequency range that was read bounds the comfort band and both zones. The order of the reads
 * therefore matters, since later bounds are built from fields stored just before.
 */
#include "core/tuning/sections/MonoBassTuning.h"

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr NumberBounds closed (const std::array<double, 2>& pair) noexcept { return closed (pair[0], pair[1]); }
} // namespace

void bindMonoBass (Binder& section, MonoBassTuning& out)
{
    // A knob's range and value are bounded by its domain, or by the widest domain when the
    // domain failed, so that one broken domain is not reported again at every key after it.
    const bool hasWidthDomain = section.readPair ("lowWidthDomain", out.lowWidthDomain, closed (0.0, 1.0));
    const NumberBounds widthBounds = hasWidthDomain ? closed (out.lowWidthDomain) : closed (0.0, 1.0);
    section.readPair ("lowWidthRange", out.lowWidthRange, widthBounds);
    section.readNumber ("lowWidthStep", out.lowWidthStep, closed (0.001, 1.0));
    section.readNumber ("lowWidth", out.lowWidth, widthBounds);

    const bool hasFrequencyDomain = section.readPair ("frequencyDomain", out.frequencyDomain, closed (60.0, 300.0));
    const NumberBounds frequencyBounds = hasFrequencyDomain ? closed (out.frequencyDomain) : closed (60.0, 300.0);
    const bool hasFrequencyRange = section.readPair ("frequencyRange", out.frequencyRange, frequencyBounds);
    // The fallback is wider than the 60 to 300 Hz of the knob, so after a failed range a zone
    // ending at 400 Hz still passes; with a range of 80 to 200 it does not.
    const NumberBounds comfortBounds = hasFrequencyRange ? closed (out.frequencyRange) : closed (20.0, 1000.0);
    section.readNumber ("frequencyStep", out.frequencyStep, closed (0.0, 50.0));

    section.readSection ("loss", false, [&out] (Binder& loss) {
        const bool hasWarn = loss.readNumber ("warnFromDb", out.loss.warnFromDb, closed (0.0, 40.0));
        const bool hasOff = loss.readNumber ("offAboveDb", out.loss.offAboveDb, closed (0.0, 40.0));
        // Equal values pass: 6 and 6 dB are accepted, 8 and 6 are refused. A failed read skips the
        // test, as there is no pair from the table to compare.
        if (hasWarn && hasOff && out.loss.warnFromDb > out.loss.offAboveDb)
            loss.refuse ("offAboveDb", RefusalReason::OutOfOrder);
        loss.readNumber ("soundingWithinDb", out.loss.soundingWithinDb, closed (0.0, 120.0));
        loss.readNumber ("soundingAtLeastS", out.loss.soundingAtLeastS, closed (0.0, 600.0));
    });

    readHzComfort (section, "comfort", out.comfort, comfortBounds);

    // The callback borrows comfortBounds from this function's frame, so it has to run before
    // bindMonoBass returns.
    section.readSection ("zones", false, [&out, &comfortBounds] (Binder& zones) {
        bindMonoBassZone (zones, "club", out.zones.club, comfortBounds);
        bindMonoBassZone (zones, "vinyl", out.zones.vinyl, comfortBounds);
    });
}

void bindMonoBassZone (Binder& zones, std::string_view key, MonoBassZone& out, const NumberBounds& bounds)
{
    zones.readSection (key, false, [&out, &bounds] (Binder& zone) {
        const bool hasFrom = zone.readNumber ("fromHz", out.fromHz, bounds);
        const bool hasTo = zone.readNumber ("toHz", out.toHz, bounds);
        // Strict, unlike the loss test: a zone from 120 to 120 Hz has no width and is refused.
        if (hasFrom && hasTo && ! (out.toHz > out.fromHz))
            zone.refuse ("toHz", RefusalReason::OutOfOrder);
    });
}
} // namespace vantrel::session::config
