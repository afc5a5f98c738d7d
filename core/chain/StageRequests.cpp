/*
 * Checks a request to change one stage's knobs, writes or clears the hand values it names, and
 * turns a refusal into a message. Validation picks a domain or an accept test per knob and keeps
 * the first failure as a Rejection; a later step adds the refused value and bounds, and the
 * message is built from that record. Applying and clearing share one lookup from stage and knob
 * index to the field in StageLayers, so both reach the same field. Nothing here validates on its
 * own while applying, so validation has to come first. No state is kept between calls.
 */
#include "core/chain/StageRequests.h"

#include "core/messages/RejectionMessages.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
/** The domain a real knob is checked against, or null for a knob without one. */
const KnobDomain* domainOfKnob (const EngineTuning& t, StageKind stage, std::uint8_t i) noexcept
{
    auto slot = [&t] (KnobSlot s) { return &t.domainOf (s); };
    switch (stage)
    {
        // The slope gets null here because it is a whole-number knob, which the walk checks
        // through acceptsSlope instead.
        case StageKind::hpf:
            return i == knob::hpfFq ? slot (KnobSlot::hpfFq) : nullptr;
        case StageKind::monoBass:
            return i == knob::monoBassFq ? slot (KnobSlot::monoBassFq) : i == knob::monoBassWidth ? slot (KnobSlot::monoBassWidth) : nullptr;
        case StageKind::glue:
            if (i == knob::glueShare)
                return &shareKnobDomain;
            // The glue's knobs from upToDb to releaseMs sit in the slot table in the same order.
            return i >= knob::glueUpToDb && i <= knob::glueReleaseMs
                       ? slot (static_cast<KnobSlot> (static_cast<int> (KnobSlot::glueUpToDb) + i - knob::glueUpToDb))
                       : nullptr;
        case StageKind::saturation:
            if (i == knob::saturationDrive)
                return slot (KnobSlot::saturationDrive);
            if (i == knob::saturationMix)
                return slot (KnobSlot::saturationMix);
            return i == knob::saturationShare ? &shareKnobDomain : nullptr;
        case StageKind::tilt:
            return i == knob::tiltDb ? slot (KnobSlot::tiltDb) : nullptr;
        case StageKind::low:
            return i == knob::lowDb ? slot (KnobSlot::lowDb) : nullptr;
        case StageKind::limiter:
            if (i == knob::limiterNeedlesDb)
                return slot (KnobSlot::limiterNeedlesDb);
            if (i == knob::limiterReleaseMs)
                return slot (KnobSlot::limiterReleaseMs);
            if (i == knob::limiterLookaheadMs)
                return slot (KnobSlot::limiterLookaheadMs);
            return i == knob::limiterCutShare ? &shareKnobDomain : nullptr;
        // Only the upper end is tested, which relies on the gains having the lowest indices of
        // this stage and the on switch lying above bandsAir.
        case StageKind::bands:
            // The five band gains sit in the slot table in the same order.
            return i <= knob::bandsAir ? slot (static_cast<KnobSlot> (static_cast<int> (KnobSlot::bandsBody) + i - knob::bandsBody))
                                       : nullptr;
        case StageKind::dither:
        default:
            return nullptr;
    }
}

// Fills only the reason and the knob. The value and the bounds stay absent until
// noteStageRejection adds them.
Rejection refuse (RefusalCode reason, std::uint8_t knobIndex) noexcept
{
    Rejection r;
    r.reason = reason;
    r.knob = knobIndex;
    return r;
}

/** The walk over a request's knobs: the first failure stays, later knobs are not examined. */
struct KnobWalk
{
    // The walk borrows the request and the tuning, so it must not outlive the validateStageSetting
    // call that creates it.
    const StageSettingRequest& request;
    const EngineTuning& tuning;
    std::uint32_t sampleRate;
    Rejection result {};

    bool failed() const noexcept { return result.reason != notRejected; }

    // Reads the knob's `number` and tests finiteness before the domain, so inDomain never sees NaN
    // or infinity. A knob with a null domain passes with any finite number.
    void real (std::uint8_t i) noexcept
    {
        const auto& k = request.knobs[i];
        if (failed() || ! k.present)
            return;
        // Infinite and NaN share the all-ones exponent.
        if ((std::bit_cast<std::uint64_t> (k.number) & 0x7ff0000000000000ull) == 0x7ff0000000000000ull)
            result = refuse (rejectedNotFinite, i);
        else if (const auto* d = domainOfKnob (tuning, request.stage, i); d != nullptr && ! inDomain (*d, k.number, sampleRate))
            result = refuse (rejectedOutOfDomain, i);
    }

    // Hands the accept test the full 64-bit integer, so the test itself must rule out values too
    // wide for the type it narrows to. An absent knob passes.
    void oneOf (std::uint8_t i, bool (*accepts) (const EngineTuning&, std::int64_t)) noexcept
    {
        const auto& k = request.knobs[i];
        if (! failed() && k.present && ! accepts (tuning, k.integer))
            result = refuse (rejectedNotOneOf, i);
    }
};

// Must come before the cast in the accept tests. Without it 4294967308, which is 2^32 + 12, would
// narrow to 12 and be judged as a slope of 12.
bool fitsInt32 (std::int64_t v) noexcept
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

bool acceptsSlope (const EngineTuning& t, std::int64_t v) noexcept { return fitsInt32 (v) && slopeInDomain (t, static_cast<std::int32_t> (v)); }
bool acceptsOversampling (const EngineTuning& t, std::int64_t v) noexcept { return fitsInt32 (v) && oversamplingInDomain (t, static_cast<std::int32_t> (v)); }
// "atan" is a curve the machine may carry but a request cannot set.
bool acceptsCurve (const EngineTuning&, std::int64_t v) noexcept { return v >= 0 && v < 8 && v != 1; }
// The range 0 to 2 also means that the later cast to a byte loses nothing.
bool acceptsNeedles (const EngineTuning&, std::int64_t v) noexcept { return v >= 0 && v <= 2; }
} // namespace

// Replaces the whole knob, so an integer set earlier at the same index goes back to 0. The index
// is used as it stands and must lie in 0 to 8.
StageSettingRequest& StageSettingRequest::withNumber (int i, double value) noexcept
{
    knobs[static_cast<std::size_t> (i)] = { true, value, 0 };
    return *this;
}

// Leaves `number` at 0.0, so using this on a real knob makes that knob read as 0 rather than as
// the given integer.
StageSettingRequest& StageSettingRequest::withInteger (int i, std::int64_t value) noexcept
{
    knobs[static_cast<std::size_t> (i)] = { true, 0.0, value };
    return *this;
}

// The order of the walk calls decides which failure is reported, since the walk stops looking
// after the first. Reordering them changes the rejection for requests with several bad knobs.
Rejection validateStageSetting (const StageSettingRequest& request, const EngineTuning& tuning, std::uint32_t sampleRate) noexcept
{
    KnobWalk walk { request, tuning, sampleRate };
    switch (request.stage)
    {
        case StageKind::hpf:
            // The slope is checked whenever the frequency did not fail, present or not.
            walk.real (knob::hpfFq);
            walk.oneOf (knob::hpfSlope, acceptsSlope);
            break;
        case StageKind::monoBass:
            walk.real (knob::monoBassFq);
            walk.real (knob::monoBassWidth);
            break;
        case StageKind::glue:
            // The loop needs the glue's real knobs to be consecutive from glueUpToDb to glueShare,
            // the same run that handSlot indexes.
            for (std::uint8_t i = knob::glueUpToDb; i <= knob::glueShare; ++i)
                walk.real (i);
            break;
        case StageKind::saturation:
            walk.real (knob::saturationDrive);
            walk.real (knob::saturationMix);
            walk.oneOf (knob::saturationType, acceptsCurve);
            walk.real (knob::saturationShare);
            break;
        case StageKind::tilt:
            walk.real (knob::tiltDb);
            break;
        case StageKind::low:
            walk.real (knob::lowDb);
            break;
        case StageKind::limiter:
            // With a needles mode of 3 and a release outside its domain, only the mode is
            // reported, because it is walked first.
            walk.oneOf (knob::limiterNeedles, acceptsNeedles);
            walk.real (knob::limiterNeedlesDb);
            walk.real (knob::limiterReleaseMs);
            walk.real (knob::limiterLookaheadMs);
            walk.oneOf (knob::limiterOversampling, acceptsOversampling);
            walk.real (knob::limiterCutShare);
            break;
        case StageKind::bands:
            for (std::uint8_t i = knob::bandsBody; i <= knob::bandsAir; ++i)
                walk.real (i);
            break;
        case StageKind::dither:
        default:
            break;
    }
    return walk.result;
}

// Runs after validateStageSetting and needs the same request, tuning and sample rate, or the
// recorded value and bounds would not match the refusal.
void noteStageRejection (const StageSettingRequest& request, const EngineTuning& tuning, Rejection& rejection,
                         std::uint32_t sampleRate) noexcept
{
    // The knob test guards the array access below: an index such as 255, which stands for no knob,
    // has no entry among the nine.
    if ((rejection.reason != rejectedNotOneOf && rejection.reason != rejectedOutOfDomain)
        || rejection.knob >= stageKnobCapacity)
        return;
    const auto& k = request.knobs[rejection.knob];
    if (! k.present)
        return;

    // Tells the two knobs whose integer is a quantity from the curve and the needles mode, whose
    // refusal carries no value.
    const bool wholeKnob = (request.stage == StageKind::hpf && rejection.knob == knob::hpfSlope)
                           || (request.stage == StageKind::limiter && rejection.knob == knob::limiterOversampling);
    if (rejection.reason == rejectedNotOneOf)
    {
        // The conversion is exact up to 2^53 in size; a larger integer may be rounded in the
        // message.
        if (wholeKnob)
            rejection.value = { static_cast<double> (k.integer), true };
        return;
    }
    if (const auto* d = domainOfKnob (tuning, request.stage, rejection.knob))
        noteDomainRejection (rejection, *d, k.number, sampleRate);
}

std::uint16_t knobFieldTerm (StageKind stage, std::uint8_t i) noexcept
{
    return rejectionDetailId (static_cast<std::uint8_t> (stage), i).value_or (0);
}

// The field term matters only for the three reasons tested here; every other reason becomes 100 +
// reason and ignores it.
EngineMessage rejectionMessage (const Rejection& rejection, std::uint16_t fieldTerm) noexcept
{
    // Keeps an absent value or bound absent, so the message does not present a leftover number as
    // if it had been recorded.
    const auto optional = [] (const OptionalNumber& n) { return n.present ? std::optional<double> (n.value) : std::nullopt; };
    if (rejection.reason == rejectedNotFinite || rejection.reason == rejectedNotOneOf || rejection.reason == rejectedOutOfDomain)
        return fieldRejectionMessage (rejection.reason, fieldTerm, optional (rejection.value), optional (rejection.low),
                                      optional (rejection.high));
    return makeMessage (static_cast<std::uint16_t> (100 + rejection.reason));
}
} // namespace vantrel::session

namespace vantrel::session
{
namespace
{
/** Where a knob's hand value lives: exactly one pointer is set for a knob the stage has. */
struct HandSlot
{
    // These pointers lead into the StageLayers passed to handSlot and are valid only while it
    // lives. All three null means that the stage has no such knob.
    OptionalNumber* number = nullptr;
    OptionalByte* byte = nullptr;
    OptionalInt* integer = nullptr;
};

// The kind of pointer returned also decides which field of the request applyStageSetting reads,
// `number` or `integer`.
HandSlot handSlot (StageLayers& s, StageKind stage, std::uint8_t i) noexcept
{
    const auto n = [] (OptionalNumber& v) { return HandSlot { &v, nullptr, nullptr }; };
    const auto b = [] (OptionalByte& v) { return HandSlot { nullptr, &v, nullptr }; };
    const auto w = [] (OptionalInt& v) { return HandSlot { nullptr, nullptr, &v }; };
    switch (stage)
    {
        case StageKind::hpf:
        {
            auto& h = s.hpf.hand;
            return i == knob::hpfOn ? b (h.on) : i == knob::hpfFq ? n (h.fq) : i == knob::hpfSlope ? w (h.slope) : HandSlot {};
        }
        case StageKind::monoBass:
        {
            auto& h = s.monoBass.hand;
            return i == knob::monoBassOn ? b (h.on) : i == knob::monoBassFq ? n (h.fq) : i == knob::monoBassWidth ? n (h.width) : HandSlot {};
        }
        case StageKind::glue:
        {
            auto& h = s.glue.hand;
            // The order must follow the knob indices: glueUpToDb + 2 picks thresholdDb. The array
            // is local, but the slot keeps the address of the hand value itself, so it stays valid
            // after the return.
            OptionalNumber* reals[] = { &h.upToDb, &h.mix, &h.thresholdDb, &h.ratio, &h.kneeDb, &h.attackMs, &h.releaseMs, &h.share };
            return i == knob::glueOn ? b (h.on) : i <= knob::glueShare ? n (*reals[i - knob::glueUpToDb]) : HandSlot {};
        }
        case StageKind::saturation:
        {
            auto& h = s.saturation.hand;
            switch (i)
            {
                case knob::saturationOn: return b (h.on);
                case knob::saturationDrive: return n (h.drive);
                case knob::saturationMix: return n (h.mix);
                case knob::saturationType: return b (h.type);
                case knob::saturationShare: return n (h.share);
                default: return {};
            }
        }
        case StageKind::tilt:
            return i == knob::tiltOn ? b (s.tilt.hand.on) : i == knob::tiltDb ? n (s.tilt.hand.db) : HandSlot {};
        case StageKind::limiter:
        {
            auto& h = s.limiter.hand;
            switch (i)
            {
                case knob::limiterNeedles: return b (h.needles);
                case knob::limiterNeedlesDb: return n (h.needlesDb);
                case knob::limiterReleaseMs: return n (h.releaseMs);
                case knob::limiterLookaheadMs: return n (h.lookaheadMs);
                case knob::limiterOversampling: return w (h.oversampling);
                case knob::limiterCutShare: return n (h.cutShare);
                default: return {};
            }
        }
        case StageKind::dither:
            return i == knob::ditherOn ? b (s.dither.hand.on) : HandSlot {};
        case StageKind::low:
            return i == knob::lowOn ? b (s.low.hand.on) : i == knob::lowDb ? n (s.low.hand.db) : HandSlot {};
        case StageKind::bands:
        {
            auto& h = s.bands.hand;
            // Listed in knob order, so bandsBody + 3 picks the brightness. A swapped entry would
            // write one band's gain into another.
            OptionalNumber* gains[] = { &h.body, &h.mud, &h.forward, &h.brightness, &h.air };
            return i <= knob::bandsAir ? n (*gains[i - knob::bandsBody]) : i == knob::bandsOn ? b (h.on) : HandSlot {};
        }
    }
    // Reached only for a stage value that matches no case above; the empty slot makes callers skip
    // the knob.
    return {};
}
} // namespace

// Looks at all nine positions and not at what the stage owns. A value of 0 counts as present, and
// so does one at saturation's vacant index, though applying that writes nothing.
bool isEmptyStageSetting (const StageSettingRequest& request) noexcept
{
    for (const auto& k : request.knobs)
        if (k.present)
            return false;
    return true;
}

bool isEmptyStageClear (const StageClearRequest& request) noexcept
{
    for (const bool f : request.flags)
        if (f)
            return false;
    return true;
}

// Checks no domain. Curves, modes, slopes and factors fit the casts below once
// validateStageSetting has accepted them; a switch must arrive as 0 or 1. Hand values of absent
// knobs keep their state.
void applyStageSetting (const StageSettingRequest& request, StageLayers& stages) noexcept
{
    for (std::uint8_t i = 0; i < stageKnobCapacity; ++i)
    {
        const RequestedKnob& k = request.knobs[i];
        if (! k.present)
            continue;
        // An index the stage does not have yields three null pointers and falls through all
        // branches unwritten.
        const HandSlot slot = handSlot (stages, request.stage, i);
        // A hand -0 would reach the resolution key as a value apart from +0.
        if (slot.number != nullptr)
            *slot.number = { k.number == 0.0 ? 0.0 : k.number, true };
        else if (slot.byte != nullptr)
            *slot.byte = { static_cast<std::uint8_t> (k.integer), true };
        else if (slot.integer != nullptr)
            *slot.integer = { static_cast<std::int32_t> (k.integer), true };
    }
}

// Only drops the `present` marks. The old value stays in the field, so readers must test `present`
// before using it.
void clearStageSetting (const StageClearRequest& request, StageLayers& stages) noexcept
{
    for (std::uint8_t i = 0; i < stageKnobCapacity; ++i)
    {
        if (! request.flags[i])
            continue;
        // The clear flags skip saturation's vacant knob position.
        const std::uint8_t knobIndex =
            request.stage == StageKind::saturation && i > knob::saturationMix ? static_cast<std::uint8_t> (i + 1) : i;
        // Saturation's flag 3, the type, has become knob 4 here, and flag 4, the share, knob 5.
        // Flag 8 becomes 9, which handSlot answers with an empty slot.
        const HandSlot slot = handSlot (stages, request.stage, knobIndex);
        if (slot.number != nullptr)
            slot.number->present = false;
        else if (slot.byte != nullptr)
            slot.byte->present = false;
        else if (slot.integer != nullptr)
            slot.integer->present = false;
    }
}
} // namespace vantrel::session
