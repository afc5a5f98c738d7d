/*
 * Checks that a message whose text arguments are mere views can be stored in an event, outlive
 * those texts and render as before. SessionEvent::setMessage copies the characters into the slot's
 * own text area. unpackEventMessage then fills a message supplied by the caller, with its text
 * arguments pointing back into that slot. The slot must therefore live at least as long as the
 * unpacked message is read.
 */
#include "core/messages/MessageWriter.h"
#include "core/session/SessionEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
// The renderer puts a no-break space between a number and its unit and writes a true minus sign,
// so the expected sentences are pieced together from these bytes.
const std::string nbsp = "\xC2\xA0";       // U+00A0
const std::string minus = "\xE2\x88\x92";  // U+2212
constexpr std::uint8_t en = 0;

// Keeps a view and no copy, so the caller's characters must stay alive until the message has been
// stored or rendered.
MessageArg textArg (std::string_view text)
{
    MessageArg a;
    a.kind = ArgKind::text;
    a.text = text;
    return a;
}

// A message stored from texts on the heap that are overwritten and freed before it is read.
EventMessage storedFrom (const std::vector<std::string>& texts,
                         EngineMessage (*build) (const std::vector<std::string_view>&))
{
    // The texts get an owner of their own that dies when this function returns, while the slot
    // lives on.
    auto owned = std::make_unique<std::vector<std::string>> (texts);
    std::vector<std::string_view> views (owned->begin(), owned->end());
    EventMessage slot;
    // Expected rather than asserted, since a fatal assertion needs a function that returns void.
    EXPECT_TRUE (SessionEvent::setMessage (slot, build (views)));
    // Each text is overwritten at its own length. A slot that had kept views would then show #
    // characters even if the freed memory were not reused.
    for (std::string& t : *owned)
        t.assign (t.size(), '#');
    return slot;
}
} // namespace

TEST (EventMessage, TextArgumentsPointIntoTheStoredTextsAtTheirOffsets)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> texts;
        // A plain function pointer is enough because the lambdas capture nothing; they get their
        // texts through the parameter.
        EngineMessage (*build) (const std::vector<std::string_view>&);
        std::uint8_t count;
        std::vector<int> textSlots;       // the arguments that are texts
        // An offset is the sum of the lengths of the texts before it: "de" starts at 3, after
        // "abc". An empty text takes no room, so the one after it starts at 0 too, and numbers and
        // terms take none either.
        std::vector<std::size_t> offsets; // where each one's text starts in the stored area
    };
    const Case cases[] = {
        { "no arguments", {}, [] (const std::vector<std::string_view>&) { return makeMessage (203); }, 0, {}, {} },
        { "two texts around a number", { "abc", "de" },
          [] (const std::vector<std::string_view>& t)
          { return makeMessage3 (500, textArg (t[0]), numberArg (-2.5, MessageUnit::db, 1), textArg (t[1])); },
          3, { 0, 2 }, { 0, 3 } },
        { "an empty text", { "", "xy" },
          [] (const std::vector<std::string_view>& t) { return makeMessage2 (500, textArg (t[0]), textArg (t[1])); },
          2, { 0, 1 }, { 0, 0 } },
        { "a text after a term", { std::string (256, 'z') },
          [] (const std::vector<std::string_view>& t) { return makeMessage2 (500, termArg (2), textArg (t[0])); },
          2, { 1 }, { 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Held by name for the whole case, because the unpacked arguments point into it.
        const auto stored = std::make_unique<EventMessage> (storedFrom (c.texts, c.build));
        // Starts with another id, so a message that was not filled in would be noticed.
        EngineMessage out = makeMessage (1);
        EngineMessage& result = unpackEventMessage (*stored, out);
        // The result is the caller's own message, which is what allows the call to be used inside
        // an expression, as further down.
        EXPECT_EQ (&result, &out);
        EXPECT_EQ (out.id, c.count == 0 ? 203 : 500);
        ASSERT_EQ (out.count, c.count);
        for (std::size_t k = 0; k < c.textSlots.size(); ++k)
        {
            const MessageArg& a = out.arguments[static_cast<std::size_t> (c.textSlots[k])];
            EXPECT_EQ (a.kind, ArgKind::text);
            // The address is compared as well as the content, which rules out a view of the texts
            // originally passed in.
            EXPECT_EQ (a.text.data(), stored->texts.data() + c.offsets[k]) << k;
            EXPECT_EQ (a.text, c.texts[k]) << k;
        }
        // Places beyond the count must read as none, so nothing is left over from an earlier use.
        for (std::size_t i = c.count; i < messageArgCapacity; ++i)
            EXPECT_EQ (out.arguments[i].kind, ArgKind::none) << i;
    }

    // What is not a text comes back as it was given.
    const auto stored = std::make_unique<EventMessage> (storedFrom ({ "abc", "de" }, cases[1].build));
    EngineMessage out;
    const MessageArg& number = unpackEventMessage (*stored, out).arguments[1];
    EXPECT_EQ (number.kind, ArgKind::number);
    EXPECT_EQ (number.number, -2.5);
    EXPECT_EQ (number.unit, MessageUnit::db);
    EXPECT_EQ (number.decimals, 1);
    EXPECT_TRUE (number.text.empty());
}

TEST (EventMessage, ADamagedCopyIsNeverReadPastItsTextArea)
{
    auto stored = std::make_unique<EventMessage>();
    ASSERT_TRUE (SessionEvent::setMessage (*stored, makeMessage2 (500, textArg ("abc"), textArg ("de"))));
    // The stored length now claims far more than was written. The second text still starts at 3,
    // after "abc", and its view is cut to the room left from there, eventTextCapacity - 3.
    stored->textLengths[1] = 1000;
    EngineMessage out;
    unpackEventMessage (*stored, out);
    EXPECT_EQ (out.arguments[1].text.data(), stored->texts.data() + 3);
    EXPECT_EQ (out.arguments[1].text.size(), eventTextCapacity - 3);
}

TEST (EventMessage, AStoredMessageRendersAsItsOriginalDidAfterItsTextsAreGone)
{
    struct Case
    {
        EngineMessage message;
        std::string english;
    };
    const Case cases[] = {
        { makeMessage3 (7, numberArg (768.0, MessageUnit::khz, 0), numberArg (384.0, MessageUnit::khz, 0), termArg (2)),
          "This file is 768" + nbsp + "kHz. The engine takes nothing above 384" + nbsp + "kHz." },
        { makeMessage3 (11, numberArg (-14.3, MessageUnit::lufs, 1), numberArg (-14.0, MessageUnit::lufs, 1),
                        numberArg (0.3, MessageUnit::lu, 1)),
          "The master reached " + minus + "14.3" + nbsp + "LUFS against a target of " + minus + "14.0" + nbsp
              + "LUFS; the shortfall is 0.3" + nbsp + "LU. This is a safe result when true peak stays under the ceiling." },
        { makeMessage (203), "The master is ready." },
    };
    // Each message is rendered before it is stored and compared with the literal sentence, so the
    // later comparison with the original cannot pass on two equally wrong texts.
    for (const Case& c : cases)
    {
        const std::string original = renderMessage (c.message, en);
        EXPECT_EQ (original, c.english);

        // Kept in a copy of the event it was posted in, which is gone when the copy is read.
        auto posted = std::make_unique<SessionEvent>();
        posted->kind = EventKind::note;
        ASSERT_TRUE (SessionEvent::setMessage (posted->note, c.message));
        // The whole event is copied and the first one destroyed, so the copy may not refer to
        // memory inside the event it came from.
        const SessionEvent kept = *posted;
        posted.reset();
        EngineMessage out;
        EXPECT_EQ (renderMessage (unpackEventMessage (kept.note, out), en), original);
    }

    // No catalogue row takes a text argument, so a message with one renders empty before and
    // after storing alike; its bytes come back from the stored area.
    const auto build = [] (const std::vector<std::string_view>& t) { return makeMessage1 (203, textArg (t[0])); };
    const std::vector<std::string> name { "Track one.wav" };
    const std::vector<std::string_view> views (name.begin(), name.end());
    // Here the views point into name, which is still alive; storedFrom works on a copy of its own.
    const std::string original = renderMessage (build (views), en);
    const auto stored = std::make_unique<EventMessage> (storedFrom (name, build));
    EngineMessage out;
    unpackEventMessage (*stored, out);
    EXPECT_EQ (renderMessage (out, en), original);
    // Two empty renderings would match whatever had been stored, so the bytes of the argument are
    // checked directly.
    EXPECT_EQ (out.arguments[0].text, "Track one.wav");
}
