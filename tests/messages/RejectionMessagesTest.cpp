/*
 * Follows a refused request from its code to the message shown: the code picks a message id, the
 * request kind with its stage and knob picks the field named in it, and the field's unit and the
 * refused numbers complete the text. Ids are normally 100 plus the code; messages 180 and 181 take
 * over when the numbers they need are present, and 131 stands in when codes 12 or 14 find no
 * field. The helpers turn results into strings, with "none" for an absent term or message, so that
 * tables can compare them directly.
 */
#include "core/messages/MessageRow.h"
#include "core/messages/MessageWriter.h"
#include "core/messages/RejectionMessages.h"
#include "core/messages/RequestKind.h"
#include "core/messages/TermRow.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

using namespace vantrel::session;

namespace
{
const std::string nbsp = "\xC2\xA0";
const std::string minus = "\xE2\x88\x92";

// Stage numbers as rejectionDetailId() takes them; stage 6 names no field, which the dither case
// below relies on.
constexpr std::uint8_t glue = 2, saturation = 3, dither = 6;

std::string termKey (std::uint16_t id)
{
    // Callers pass 0 for a missing id, so a term with the id 0 would turn up in place of the
    // expected "none".
    const TermRow* t = findTerm (id);
    return t != nullptr ? std::string (t->group) + "." + std::string (t->key) : "none";
}

std::string english (const std::optional<EngineMessage>& m)
{
    return m.has_value() ? renderMessage (*m, 0) : "none";
}

RefusedRequest refusal (std::uint8_t code, RequestKind requestKind, std::uint8_t knob, std::uint8_t requestStage = 0)
{
    RefusedRequest r;
    r.code = code;
    r.requestKind = requestKind;
    r.knob = knob;
    r.requestStage = requestStage;
    return r;
}
} // namespace

TEST (RejectionMessages, EveryCodeButTwentySevenHasAMessage)
{
    for (int code = 0; code < 256; ++code)
    {
        const auto id = rejectionMessageId (static_cast<std::uint8_t> (code));
        if (code == 0 || code == 27 || code >= 40)
            EXPECT_FALSE (id.has_value()) << code;
        else
        {
            ASSERT_TRUE (id.has_value()) << code;
            EXPECT_EQ (*id, 100 + code);
            EXPECT_NE (findMessageRow (*id), nullptr) << code;
        }
    }
    EXPECT_FALSE (rejectionMessage (refusal (27, RequestKind::master, 255)).has_value());
    EXPECT_FALSE (rejectionMessage (refusal (40, RequestKind::master, 255)).has_value());
    EXPECT_FALSE (rejectionMessage (refusal (0, RequestKind::master, 255)).has_value());
}

TEST (RejectionMessages, TheFieldOfEachStageKnob)
{
    struct Case
    {
        std::uint8_t stage, knob;
        const char* field;
    };
    // Knob numbering differs by stage: stages 5 and 8 start at 0, the first field of the others
    // here is at 1, and stage 3 has a gap at 3. Pairs just outside a range and the 255 values
    // check that unknown numbers give no field.
    const Case cases[] = {
        { 0, 0, "none" }, { 0, 1, "field.hpfFq" }, { 0, 2, "field.hpfSlope" }, { 0, 3, "none" },
        { 1, 1, "field.monoBassFq" }, { 1, 2, "field.monoBassWidth" }, { 1, 3, "none" },
        { 2, 0, "none" }, { 2, 1, "field.glueUpToDb" }, { 2, 2, "field.glueMix" }, { 2, 3, "field.glueThresholdDb" },
        { 2, 4, "field.glueRatio" }, { 2, 5, "field.glueKneeDb" }, { 2, 6, "field.glueAttackMs" },
        { 2, 7, "field.glueReleaseMs" }, { 2, 8, "field.glueShare" }, { 2, 9, "none" },
        { 3, 1, "field.saturationDrive" }, { 3, 2, "field.saturationMix" }, { 3, 3, "none" },
        { 3, 4, "field.saturationType" }, { 3, 5, "field.saturationShare" }, { 3, 6, "none" },
        { 4, 1, "field.tiltDb" }, { 4, 2, "none" },
        { 5, 0, "field.limiterNeedles" }, { 5, 1, "field.limiterNeedlesDb" }, { 5, 2, "field.limiterReleaseMs" },
        { 5, 3, "field.limiterLookaheadMs" }, { 5, 4, "field.limiterOversampling" }, { 5, 5, "field.limiterCutShare" },
        { 5, 6, "none" }, { 6, 0, "none" }, { 6, 1, "none" }, { 7, 1, "field.lowDb" }, { 7, 0, "none" },
        { 8, 0, "field.bandsBody" }, { 8, 1, "field.bandsMud" }, { 8, 2, "field.bandsForward" },
        { 8, 3, "field.bandsBrightness" }, { 8, 4, "field.bandsAir" }, { 8, 5, "none" },
        { 9, 1, "none" }, { 255, 0, "none" }, { 2, 255, "none" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (termKey (rejectionDetailId (c.stage, c.knob).value_or (0)), c.field) << int (c.stage) << " " << int (c.knob);

    // Overrides have their own numbering from 0, independent of stages: knob 1 here is
    // field.targetTp, while knob 1 of stage 2 is field.glueUpToDb.
    EXPECT_EQ (termKey (overrideFieldId (0).value_or (0)), "field.targetLufs");
    EXPECT_EQ (termKey (overrideFieldId (1).value_or (0)), "field.targetTp");
    EXPECT_EQ (termKey (overrideFieldId (2).value_or (0)), "field.targetLoudnessMode");
    EXPECT_FALSE (overrideFieldId (3).has_value());
}

TEST (RejectionMessages, EachFieldShowsItsUnit)
{
    // Fields missing from this map are expected in dB, so a new field with another unit, or with
    // none, needs an entry here.
    std::map<std::string, MessageUnit> units {
        { "targetLufs", MessageUnit::lufs }, { "targetTp", MessageUnit::dbtp }, { "hpfFq", MessageUnit::hz },
        { "monoBassFq", MessageUnit::hz }, { "glueThresholdDb", MessageUnit::dbfs }, { "glueAttackMs", MessageUnit::ms },
        { "glueReleaseMs", MessageUnit::ms }, { "limiterReleaseMs", MessageUnit::ms },
        { "limiterLookaheadMs", MessageUnit::ms },
    };
    for (const char* plain : { "hpfSlope", "monoBassWidth", "saturationMix", "targetLoudnessMode", "glueMix", "glueRatio",
                               "limiterOversampling", "glueShare", "saturationShare", "limiterCutShare" })
        units[plain] = MessageUnit::none;
    int fields = 0;
    for (const TermRow& t : termRows())
    {
        if (t.group != "field")
            continue;
        ++fields;
        const auto it = units.find (std::string (t.key));
        EXPECT_EQ (rejectionFieldUnit (t.id), it != units.end() ? it->second : MessageUnit::db) << t.key;
    }
    // Guards against a renamed group, which would skip the rows and let the loop pass without
    // checking anything.
    EXPECT_GT (fields, 30);
}

TEST (RejectionMessages, AGlueThresholdOutsideItsRangeShowsValueAndRange)
{
    // Stage 2 with knob 3 is field.glueThresholdDb, whose unit is dBFS; -70.25 lies below the
    // lower limit of -60.
    RefusedRequest r = refusal (14, RequestKind::setStage, 3, glue);
    r.value = -70.25;
    r.low = -60.0;
    r.high = 0.0;
    const auto m = rejectionMessage (r);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->id, 180);
    EXPECT_EQ (english (m), "Threshold: " + minus + "70.25" + nbsp + "dBFS is outside the accepted range, " + minus + "60" + nbsp
                                + "dBFS to 0" + nbsp + "dBFS.");

    // One missing number is enough to fall back to 114, which names just the field; the next step
    // does the same with both limits but no value.
    r.high.reset();
    EXPECT_EQ (rejectionMessage (r)->id, 114);
    EXPECT_EQ (rejectionMessage (r)->count, 1);
    r.value.reset();
    r.high = 0.0;
    EXPECT_EQ (rejectionMessage (r)->id, 114);
}

TEST (RejectionMessages, ALoudnessModeThatIsNoneOfTheModesShowsItsWholePart)
{
    // Code 13 on levels knob 2 is field.targetLoudnessMode, the case that gets 181 with the number
    // shown as an integer.
    RefusedRequest r = refusal (13, RequestKind::setLevels, 2);
    r.value = 17.9;
    auto m = rejectionMessage (r);
    ASSERT_TRUE (m.has_value());
    EXPECT_EQ (m->id, 181);
    // The fraction is cut off toward zero, not rounded: 17.9 shows 17 and -3.7 shows -3.
    EXPECT_EQ (m->arguments[1].integer, 17);
    r.value = -3.7;
    EXPECT_EQ (rejectionMessage (r)->arguments[1].integer, -3);

    // No whole part to show: the plain message with the field.
    for (const double v : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e19, -1.0e19 })
    {
        // Converting NaN, infinity or a double beyond the integer range is undefined in C++, so
        // such values have to be caught before a cast. 1.0e19 exceeds the signed 64-bit maximum of
        // about 9.22e18.
        r.value = v;
        m = rejectionMessage (r);
        EXPECT_EQ (m->id, 113) << v;
        EXPECT_EQ (m->count, 1);
    }
    r.value.reset();
    EXPECT_EQ (rejectionMessage (r)->id, 113);
}

TEST (RejectionMessages, TheRefusedFieldByRequestKind)
{
    struct Case
    {
        const char* name;
        RefusedRequest refusal;
        std::optional<std::uint8_t> stage;
        std::uint16_t id;
        const char* field;
    };
    // Levels requests read the knob as an override, stage requests as a knob of requestStage. A
    // settings document uses its own optional stage if set: knob 1 is field.glueUpToDb with stage
    // 2 and field.targetTp without one. Loading a source names field.audio even with knob 255.
    const Case cases[] = {
        { "overrides loudness", refusal (12, RequestKind::setLevels, 0), {}, 112, "field.targetLufs" },
        { "overrides ceiling", refusal (14, RequestKind::setLevels, 1), {}, 114, "field.targetTp" },
        { "overrides knob 3", refusal (12, RequestKind::setLevels, 3), {}, 131, "none" },
        { "stage setting", refusal (12, RequestKind::setStage, 1, saturation), {}, 112, "field.saturationDrive" },
        { "clear stage", refusal (13, RequestKind::clearStage, 4, saturation), {}, 113, "field.saturationType" },
        { "dither names no field", refusal (12, RequestKind::setStage, 1, dither), {}, 131, "none" },
        { "load source", refusal (12, RequestKind::loadSource, 255), {}, 112, "field.audio" },
        { "document with a stage", refusal (14, RequestKind::settingsDocument, 1), 2, 114, "field.glueUpToDb" },
        { "document without a stage", refusal (14, RequestKind::settingsDocument, 1), {}, 114, "field.targetTp" },
        { "document, no knob", refusal (14, RequestKind::settingsDocument, 255), {}, 131, "none" },
        { "another kind", refusal (12, RequestKind::master, 0), {}, 131, "none" },
        { "a kind past the last", refusal (12, static_cast<RequestKind> (200), 0), {}, 131, "none" },
    };
    // Copied by value because the stage is filled in on the request, while the table is const.
    for (Case c : cases)
    {
        c.refusal.stage = c.stage;
        const auto m = rejectionMessage (c.refusal);
        ASSERT_TRUE (m.has_value()) << c.name;
        EXPECT_EQ (m->id, c.id) << c.name;
        EXPECT_EQ (termKey (m->count > 0 ? m->arguments[0].termId : 0), c.field) << c.name;
        EXPECT_EQ (m->matchesRow (*findMessageRow (m->id)), true) << c.name;
    }
}

TEST (RejectionMessages, PlainCodesAndTheDeliveryFormat)
{
    const auto channels = rejectionMessage (refusal (15, RequestKind::loadSource, 255));
    ASSERT_TRUE (channels.has_value());
    EXPECT_EQ (channels->id, 115);
    EXPECT_EQ (channels->count, 0);

    RefusedRequest format = refusal (34, RequestKind::master, 255);
    format.deliveryBits = 16;
    format.deliveryRate = 44100;
    EXPECT_EQ (english (rejectionMessage (format)),
               "The target sets the delivery format: its master is written only as 16-bit PCM at 44,100" + nbsp + "Hz.");

    // Every code renders in every language without falling back to its key.
    for (int code = 1; code < 40; ++code)
    {
        // Value and limits are set so that codes which show numbers have them; for code 14, 1.5
        // lies outside 0 to 1.
        RefusedRequest r = refusal (static_cast<std::uint8_t> (code), RequestKind::setStage, 1, glue);
        r.value = 1.5;
        r.low = 0.0;
        r.high = 1.0;
        const auto m = rejectionMessage (r);
        if (code == 27)
            continue;
        ASSERT_TRUE (m.has_value()) << code;
        // English is 0, so the bound of 12 must grow with the catalogue's languages.
        for (std::uint8_t language = 0; language < 12; ++language)
            EXPECT_NE (renderMessage (*m, language), findMessageRow (m->id)->key) << code << " " << int (language);
    }
}
