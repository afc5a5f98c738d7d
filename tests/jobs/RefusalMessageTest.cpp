/*
 * Applies bad requests to a measured session, then hands the result and the same request to
 * rejectionMessage and checks the code, the message id or the rendered English sentence. The
 * result tells what was refused, the request supplies what the result leaves out, so the two have
 * to be passed as a pair. Further tests fill in a result by hand to reach single branches, and the
 * last one feeds the catalogue's own requests to a session, which has to accept them.
 */
#include "core/jobs/RefusalMessage.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/messages/MessageWriter.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
const std::string nbsp = "\xC2\xA0";
const std::string minus = "\xE2\x88\x92";

// Turns an absent message into "none", so a missing message shows up as a failed comparison
// instead of a read from an empty optional.
std::string english (const std::optional<EngineMessage>& m)
{
    return m.has_value() ? renderMessage (*m, 0) : "none";
}

SessionRequest ofKind (RequestKind kind)
{
    SessionRequest r;
    r.kind = kind;
    return r;
}

/** A measured session of a short stereo sine, ready for settings. */
struct MeasuredSession
{
    std::vector<float> samples = std::vector<float> (48000);
    // Both channels point into the one buffer above. Members are initialised in declaration order,
    // so samples has to stay before channels, and a copy of this struct would still point into the
    // first one's buffer.
    const float* channels[2] = { samples.data(), samples.data() };
    Session session;

    MeasuredSession()
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (0.07 * std::sin (2.0 * 3.141592653589793 * 1000.0 * static_cast<double> (i) / 48000.0));
        SessionRequest load = ofKind (RequestKind::loadSource);
        load.load.channelData = channels;
        load.load.channels = 2;
        load.load.frames = samples.size();
        load.load.sampleRate = 48000;
        load.load.bitDepth = 24;
        // EXPECT rather than ASSERT: a fatal Google Test assertion returns from the function,
        // which a constructor does not allow.
        EXPECT_EQ (session.apply (load).code, notRejected);
        // The load leaves work behind that run does in slices. The bound of 100000 calls ends the
        // loop even if hasWork stays true.
        for (int calls = 0; session.hasWork() && calls < 100000; ++calls)
            session.run (16);
    }
};
} // namespace

TEST (RefusalMessage, ASessionsRefusalsInWords)
{
    MeasuredSession m;
    Session& s = m.session;

    SessionRequest threshold = ofKind (RequestKind::setStage);
    threshold.stage.stage = StageKind::glue;
    threshold.stage.withNumber (3, -70.25);
    SessionResult refused = s.apply (threshold);
    ASSERT_EQ (refused.code, rejectedOutOfDomain);
    // The sentence pins the typography too: U+2212 for minus and a no-break space between number
    // and unit.
    EXPECT_EQ (english (rejectionMessage (refused, threshold)),
               "Threshold: " + minus + "70.25" + nbsp + "dBFS is outside the accepted range, " + minus + "40" + nbsp + "dBFS to 0"
                   + nbsp + "dBFS.");

    SessionRequest ceiling = ofKind (RequestKind::setLevels);
    ceiling.levels.dbtp = 0.5;
    // The set flag marks the level as given; dbtp alone is just a number in the payload.
    ceiling.levels.setDbtp = 1;
    refused = s.apply (ceiling);
    ASSERT_EQ (refused.code, rejectedOutOfDomain);
    const auto message = rejectionMessage (refused, ceiling);
    ASSERT_TRUE (message.has_value());
    EXPECT_EQ (message->id, 180);
    EXPECT_NE (english (message).find ("0.5" + nbsp + "dBTP is outside the accepted range"), std::string::npos) << english (message);

    SessionRequest slope = ofKind (RequestKind::setStage);
    slope.stage.stage = StageKind::hpf;
    // 20 is a proper integer but not one of the knob's choices, so the code is rejectedNotOneOf
    // and the sentence names no range.
    slope.stage.withInteger (2, 20);
    refused = s.apply (slope);
    ASSERT_EQ (refused.code, rejectedNotOneOf);
    EXPECT_EQ (english (rejectionMessage (refused, slope)), "HPF slope: this knob has no value 20.");

    SessionRequest nan = ofKind (RequestKind::setStage);
    nan.stage.stage = StageKind::tilt;
    // A NaN fails every ordered comparison, so it needs its own code; the range sentence would
    // have no number to show.
    nan.stage.withNumber (1, std::nan (""));
    refused = s.apply (nan);
    ASSERT_EQ (refused.code, rejectedNotFinite);
    EXPECT_EQ (rejectionMessage (refused, nan)->id, 112);

    SessionRequest unknown = ofKind (RequestKind::setTarget);
    unknown.targetKey = "nothing";
    refused = s.apply (unknown);
    ASSERT_EQ (refused.code, rejectedUnknownTarget);
    EXPECT_EQ (english (rejectionMessage (refused, unknown)), "There is no such target.");

    SessionRequest beyond;
    beyond.kind = static_cast<RequestKind> (13); // one past the last kind
    refused = s.apply (beyond);
    ASSERT_EQ (refused.code, rejectedContract);
    EXPECT_EQ (rejectionMessage (refused, beyond)->id, 131);
}

TEST (RefusalMessage, ASettingsDocumentNamesTheStageItRefused)
{
    MeasuredSession m;
    SessionRequest document = ofKind (RequestKind::settingsDocument);
    const std::string text = "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"spotify\"\n\n[hpf]\nslope = { hand = 20 }\n";
    // The named string outlives both uses of document, whether settingsText copies the text or
    // just refers to it.
    document.settingsText = text;
    const SessionResult refused = m.session.apply (document);
    ASSERT_EQ (refused.code, rejectedNotOneOf);
    ASSERT_EQ (refused.problemStageLocated, 1);
    // A document request has no stage of its own, so the stage has to come from the located
    // problem in the result: stage 0 and detail 2 here, the slope that was also refused above.
    const RefusedRequest r = refusedRequest (refused, document);
    EXPECT_EQ (r.stage, std::optional<std::uint8_t> (0));
    EXPECT_EQ (rejectionMessage (refused, document)->arguments[0].termId, rejectionDetailId (0, 2));
}

TEST (RefusalMessage, TheAnswersDetailsAreRead)
{
    SessionResult result;
    result.code = rejectedDeliveryFormat;
    result.deliveryBits = 16;
    result.deliveryRate = 44100;
    const SessionRequest master = ofKind (RequestKind::master);
    EXPECT_EQ (english (rejectionMessage (result, master)),
               "The target sets the delivery format: its master is written only as 16-bit PCM at 44,100" + nbsp + "Hz.");

    // Resets the fields of the case before, so the delivery bits and rate can't leak into the next
    // message.
    result = {};
    result.code = rejectedNotFinite;
    result.detail = 1;
    SessionRequest dither = ofKind (RequestKind::setStage);
    dither.stage.stage = StageKind::dither;
    EXPECT_EQ (rejectionMessage (result, dither)->id, 131);
    SessionRequest clear = ofKind (RequestKind::clearStage);
    clear.clear.stage = StageKind::low;
    // For clearStage the stage is read from the clear payload: low with detail 1 gives the term
    // for (7, 1). The same result with a dither request falls back to message 131.
    EXPECT_EQ (rejectionMessage (result, clear)->arguments[0].termId, rejectionDetailId (7, 1));

    result.code = 27; // a number no refusal uses
    EXPECT_FALSE (rejectionMessage (result, master).has_value());

    result = {};
    result.code = rejectedNotOneOf;
    result.detail = 2;
    // The message carries the value as an integer cut towards zero, so 17.9 arrives as 17.
    result.value = 17.9;
    result.hasValue = 1;
    const SessionRequest levels = ofKind (RequestKind::setLevels);
    const auto mode = rejectionMessage (result, levels);
    ASSERT_TRUE (mode.has_value());
    EXPECT_EQ (mode->id, 181);
    EXPECT_EQ (mode->arguments[1].integer, 17);
    // value still holds 17.9, but without hasValue it is ignored and the message without a number,
    // 113, is chosen.
    result.hasValue = 0;
    EXPECT_EQ (rejectionMessage (result, levels)->id, 113);
}

TEST (RefusalMessage, TheCataloguesRequestsAreTakenByASession)
{
    MeasuredSession m;
    Session& s = m.session;
    for (const char* key : { "curveDense", "own", "spotify", "curve4Extreme", "lp", "maxClean", "cdDynamic", "ebu" })
    {
        std::uint64_t counter = 0;
        const auto requests = TargetCatalogue::instance().jobRecords (key, { -12.0, -1.5 }, counter);
        // The second apply stands in the failure text, which Google Test evaluates only when the
        // check has failed, so an accepted request is applied once.
        for (const SessionRequest& r : requests)
            EXPECT_EQ (s.apply (r).code, notRejected) << key << " " << english (rejectionMessage (s.apply (r), r));
        // Carries the numbering on from where jobRecords stopped, so plan and shape requests don't
        // reuse its tags.
        std::uint64_t more = counter;
        for (const SessionRequest& r : planJobRecords (targetLevelsForPlan (key, -10.0), more))
            EXPECT_EQ (s.apply (r).code, notRejected) << key;
        // This list may be empty, as for curveDense, and then the loop does nothing.
        for (const SessionRequest& r : saturationShapeRecords (key, true, more))
            EXPECT_EQ (s.apply (r).code, notRejected) << key;
    }
}
