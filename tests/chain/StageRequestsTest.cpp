/*
 * Checks how a request to change one stage is accepted or refused, and how a refusal becomes a
 * message. A request names a stage and sets knobs by number; validateStageSetting returns a
 * verdict whose status joins the reason with the number of the failing knob. noteStageRejection
 * then adds the refused value and its bounds where they can be named, and rejectionMessage picks
 * the wording by what it finds there. It must therefore run between the other two, with the same
 * request, tuning and rate.
 */
#include "core/chain/StageRequests.h"
#include "core/messages/MessageWriter.h"
#include "core/tuning/RequestVerdict.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// The sample rate sets the upper bound for frequencies: half of 44100 is 22050.
constexpr std::uint32_t rate = 44100;

// No knob is set yet. A request left like this is valid, since knobs that are absent are not
// checked.
StageSettingRequest requestFor (StageKind stage)
{
    StageSettingRequest r;
    r.stage = stage;
    return r;
}

// The status alone is enough to compare both the reason and the knob in one number.
std::uint16_t statusOf (const StageSettingRequest& r)
{
    return validateStageSetting (r, *engineTuning(), rate).status();
}
} // namespace

TEST (StageRequests, StatusesByCase)
{
    using S = StageKind;
    // Knob numbers count within a stage: 1 is a frequency for hpf but a gain for tilt. The lowest
    // failing knob is reported, whatever the kind of failure, so glue with mix 2 and ratio NaN
    // names knob 2 and not 4. Frequency bounds are exclusive, as 0 and 22050 are both refused at
    // this rate, while shares include their upper end: 1.0 passes and 1.0000001 does not. Choices
    // such as slope or oversampling must match a listed value, so 20 is refused although 18
    // passes.
    const struct { const char* name; StageSettingRequest request; std::uint16_t status; } cases[] = {
        { "empty hpf", requestFor (S::hpf), requestAccepted },
        { "hpf fq 30", requestFor (S::hpf).withNumber (1, 30.0), requestAccepted },
        { "hpf fq at half the rate", requestFor (S::hpf).withNumber (1, 22050.0), refusedStatus (rejectedOutOfDomain, 1) },
        { "hpf fq 0", requestFor (S::hpf).withNumber (1, 0.0), refusedStatus (rejectedOutOfDomain, 1) },
        { "hpf fq NaN", requestFor (S::hpf).withNumber (1, notANumber), refusedStatus (rejectedNotFinite, 1) },
        { "hpf slope 18", requestFor (S::hpf).withInteger (2, 18), requestAccepted },
        { "hpf slope 20", requestFor (S::hpf).withInteger (2, 20), refusedStatus (rejectedNotOneOf, 2) },
        { "hpf slope 20 after a valid fq", requestFor (S::hpf).withNumber (1, 30.0).withInteger (2, 20), refusedStatus (rejectedNotOneOf, 2) },
        { "hpf fq fails first", requestFor (S::hpf).withNumber (1, 0.0).withInteger (2, 20), refusedStatus (rejectedOutOfDomain, 1) },
        { "monoBass width 1.5", requestFor (S::monoBass).withNumber (2, 1.5), refusedStatus (rejectedOutOfDomain, 2) },
        { "monoBass fq infinite", requestFor (S::monoBass).withNumber (1, infinity), refusedStatus (rejectedNotFinite, 1) },
        { "glue mix 2 before ratio NaN", requestFor (S::glue).withNumber (2, 2.0).withNumber (4, notANumber), refusedStatus (rejectedOutOfDomain, 2) },
        { "glue ratio NaN", requestFor (S::glue).withNumber (4, notANumber), refusedStatus (rejectedNotFinite, 4) },
        { "glue share 1", requestFor (S::glue).withNumber (8, 1.0), requestAccepted },
        { "glue share 1.0000001", requestFor (S::glue).withNumber (8, 1.0000001), refusedStatus (rejectedOutOfDomain, 8) },
        { "saturation type atan", requestFor (S::saturation).withInteger (4, 1), refusedStatus (rejectedNotOneOf, 4) },
        { "saturation type 9", requestFor (S::saturation).withInteger (4, 9), refusedStatus (rejectedNotOneOf, 4) },
        { "saturation type tape", requestFor (S::saturation).withInteger (4, 7), requestAccepted },
        { "saturation share 1.0000001", requestFor (S::saturation).withNumber (5, 1.0000001), refusedStatus (rejectedOutOfDomain, 5) },
        { "tilt db 7", requestFor (S::tilt).withNumber (1, 7.0), refusedStatus (rejectedOutOfDomain, 1) },
        { "low db -6", requestFor (S::low).withNumber (1, -6.0), requestAccepted },
        { "limiter needles 3", requestFor (S::limiter).withInteger (0, 3), refusedStatus (rejectedNotOneOf, 0) },
        { "limiter oversampling 8", requestFor (S::limiter).withInteger (4, 8), requestAccepted },
        { "limiter oversampling 6", requestFor (S::limiter).withInteger (4, 6), refusedStatus (rejectedNotOneOf, 4) },
        { "limiter oversampling 32", requestFor (S::limiter).withInteger (4, 32), refusedStatus (rejectedNotOneOf, 4) },
        { "limiter oversampling 1", requestFor (S::limiter).withInteger (4, 1), refusedStatus (rejectedNotOneOf, 4) },
        { "limiter cut share 1.0000001", requestFor (S::limiter).withNumber (5, 1.0000001), refusedStatus (rejectedOutOfDomain, 5) },
        { "bands mud 0.5", requestFor (S::bands).withNumber (1, 0.5), refusedStatus (rejectedOutOfDomain, 1) },
        { "bands air 6", requestFor (S::bands).withNumber (4, 6.0), requestAccepted },
        { "dither", requestFor (S::dither).withInteger (0, 1), requestAccepted },
    };
    // The loop goes on after a failed case, and the name tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ (statusOf (c.request), c.status) << c.name;
}

TEST (StageRequests, RefusedSlopeIsNamedWithItsValue)
{
    const auto& t = *engineTuning();
    // The verdict must not depend on whether a valid knob comes before the bad one, so the whole
    // check runs once without and once with a frequency.
    for (const bool withFq : { false, true })
    {
        auto request = requestFor (StageKind::hpf).withInteger (2, 20);
        // withNumber changes the request in place, so its result can be ignored here.
        if (withFq)
            request.withNumber (1, 30.0);
        auto r = validateStageSetting (request, t, rate);
        // The verdict from validateStageSetting gives the reason and the knob; this step attaches
        // the refused 20 that the message below quotes.
        noteStageRejection (request, t, r, rate);
        EXPECT_EQ (r.reason, rejectedNotOneOf);
        EXPECT_EQ (r.knob, 2);
        ASSERT_TRUE (r.value.present);
        EXPECT_EQ (r.value.value, 20.0);

        // A knob number means nothing without its stage, so both are needed to find the name the
        // message starts with.
        const auto message = rejectionMessage (r, knobFieldTerm (StageKind::hpf, r.knob));
        EXPECT_EQ (message.id, 181);
        EXPECT_EQ (renderMessage (message, 0), "HPF slope: this knob has no value 20.");
    }
}

TEST (StageRequests, OutOfDomainValueCarriesItsBounds)
{
    const auto& t = *engineTuning();
    const auto request = requestFor (StageKind::glue).withNumber (8, 1.0000001);
    auto r = validateStageSetting (request, t, rate);
    noteStageRejection (request, t, r, rate);
    EXPECT_EQ (r.status(), refusedStatus (rejectedOutOfDomain, 8));
    // The value and both bounds must be present together, because this wording speaks of a range.
    EXPECT_TRUE (r.value.present && r.low.present && r.high.present);
    // The value is kept unrounded. Rounded to 1 it would seem to lie inside the range it was
    // refused for.
    EXPECT_EQ (r.value.value, 1.0000001);
    EXPECT_EQ (r.low.value, 0.0);
    EXPECT_EQ (r.high.value, 1.0);
    EXPECT_EQ (rejectionMessage (r, knobFieldTerm (StageKind::glue, r.knob)).id, 180);
}

TEST (StageRequests, RefusedCurveKeepsThePlainMessage)
{
    const auto& t = *engineTuning();
    const auto request = requestFor (StageKind::saturation).withInteger (4, 1);
    auto r = validateStageSetting (request, t, rate);
    noteStageRejection (request, t, r, rate);
    // The reason is the same as for a refused slope, but a curve code would tell the user nothing,
    // so no value is attached. Without a value the message falls back to 113, where the slope got
    // 181.
    EXPECT_FALSE (r.value.present);
    EXPECT_EQ (rejectionMessage (r, knobFieldTerm (StageKind::saturation, r.knob)).id, 113);
}
