/*
 * Checks the two initialisers by first filling the arrays with other values and then comparing
 * each entry with the empty message, whose id is 1, not 0.
 */
#include "core/messages/MessageSlot.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

namespace
{
void expectEmpty (const EngineMessage& m)
{
    EXPECT_EQ (m.id, 1);
    EXPECT_EQ (m.count, 0);
    for (const MessageArg& a : m.arguments)
    {
        EXPECT_EQ (a.kind, ArgKind::none);
        EXPECT_EQ (a.integer, 0);
        EXPECT_EQ (a.number, 0.0);
        EXPECT_TRUE (a.text.empty());
    }
}
} // namespace

TEST (MessageSlot, InitialisingGivesTheEmptyMessageAndAFreeSlot)
{
    EngineMessage messages[3];
    for (EngineMessage& m : messages)
        m = makeMessage2 (413, integerArg (7), numberArg (1.5, MessageUnit::db, 1));
    // The count 2 stops short of the array's three entries: the last must keep id 413, which shows
    // that nothing past the count is written.
    initMessages (messages, 2);
    expectEmpty (messages[0]);
    expectEmpty (messages[1]);
    EXPECT_EQ (messages[2].id, 413);

    MessageSlot slots[2];
    for (MessageSlot& s : slots)
    {
        s.present = 1;
        s.message = makeMessage1 (500, integerArg (3));
    }
    initMessageSlots (slots, 2);
    for (const MessageSlot& s : slots)
    {
        EXPECT_EQ (s.present, 0);
        expectEmpty (s.message);
    }
    expectEmpty (MessageSlot {}.message);
}
