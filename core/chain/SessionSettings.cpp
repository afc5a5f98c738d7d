/*
 * Tells whether the user set a stage's knobs, and clears hand values in bulk. The anyHandValue
 * answers feed effectiveOn, where a set knob turns a stage on unless a hand switch decides first.
 * A knob added to a hand struct must be added to its test here, or setting it alone will not
 * switch the stage on.
 */
#include "core/chain/SessionSettings.h"

#include "core/chain/StageKind.h"

namespace vantrel::session
{
bool anyHandValue (const HpfHand& h) noexcept
{
    return h.fq.present || h.slope.present;
}

bool anyHandValue (const MonoBassHand& h) noexcept
{
    return h.fq.present || h.width.present;
}

bool anyHandValue (const GlueHand& h) noexcept
{
    return h.upToDb.present || h.mix.present || h.thresholdDb.present || h.ratio.present || h.kneeDb.present
           || h.attackMs.present || h.releaseMs.present || h.share.present;
}

bool anyHandValue (const SaturationHand& h) noexcept
{
    return h.drive.present || h.mix.present || h.type.present || h.share.present;
}

bool anyHandValue (const TiltHand& h) noexcept
{
    // Presence counts, not the value: a hand 0 dB still turns the stage on.
    return h.db.present;
}

bool anyHandValue (const LowHand& h) noexcept
{
    return h.db.present;
}

bool anyHandValue (const BandsHand& h) noexcept
{
    return h.body.present || h.mud.present || h.forward.present || h.brightness.present || h.air.present;
}

void dropUnofferedHandValues (StageLayers& s, std::uint32_t stageMask) noexcept
{
    // The kind's numeric value is its bit position, so a mask of 5 offers kinds 0 and 2.
    const auto offered = [stageMask] (StageKind kind) { return (stageMask >> static_cast<unsigned> (kind) & 1u) != 0; };
    if (! offered (StageKind::hpf)) s.hpf.hand = {};
    if (! offered (StageKind::monoBass)) s.monoBass.hand = {};
    if (! offered (StageKind::glue)) s.glue.hand = {};
    if (! offered (StageKind::saturation)) s.saturation.hand = {};
    if (! offered (StageKind::tilt)) s.tilt.hand = {};
    if (! offered (StageKind::limiter)) s.limiter.hand = {};
    if (! offered (StageKind::dither)) s.dither.hand = {};
    if (! offered (StageKind::low)) s.low.hand = {};
    if (! offered (StageKind::bands)) s.bands.hand = {};
}

void clearStageSettings (StageLayers& stages) noexcept
{
    // Resets the machine values too, unlike clearHands.
    stages = {};
}
void SessionSettings::clearHands() noexcept
{
    dropUnofferedHandValues (stages, 0); // no stage offered: every hand value goes
}
} // namespace vantrel::session
