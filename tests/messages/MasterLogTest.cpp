/*
 * Checks a log whose lines have a written position and a time in seconds. since() takes a
 * position, drops the lines written before it and returns the rest sorted by time, while the log
 * keeps its own order so that positions stay valid.
 */
#include "core/messages/MasterLog.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

namespace
{
std::vector<std::string> textsOf (const std::vector<LogLine>& lines)
{
    std::vector<std::string> texts;
    for (const LogLine& l : lines)
        texts.push_back (l.text);
    return texts;
}
} // namespace

TEST (MasterLog, SinceSortsBySecondsAndKeepsTheWrittenOrderOfEqualSeconds)
{
    MasterLog log (0);
    log.add ("a at 2", 2.0);
    log.add ("b at 1", 1.0);
    log.add ("c at 2", 2.0);
    log.add ("d at 0.5, written last", 0.5);
    log.add ("e at 1", 1.0);

    EXPECT_EQ (textsOf (log.since (0)),
               (std::vector<std::string> { "d at 0.5, written last", "b at 1", "e at 1", "a at 2", "c at 2" }));
    // Position 2 drops a and b first; only then are c (2.0), d (0.5) and e (1.0) sorted into d, e,
    // c.
    EXPECT_EQ (textsOf (log.since (2)), (std::vector<std::string> { "d at 0.5, written last", "e at 1", "c at 2" }));
    EXPECT_TRUE (log.since (5).empty());
    EXPECT_TRUE (log.since (99).empty());
    // The log's own order, and so every position, is unchanged.
    EXPECT_EQ (log.size(), 5u);
    EXPECT_EQ (log.since (4).front().text, "e at 1");
}

TEST (MasterLog, AddOnceWritesOnceAKey)
{
    MasterLog log (0);
    EXPECT_TRUE (log.addOnce ("crest", "first", 1.0));
    // The key alone decides: the first text stays, and the return value tells whether a line was
    // written. An empty key counts like any other.
    EXPECT_FALSE (log.addOnce ("crest", "a different text", 2.0));
    EXPECT_TRUE (log.addOnce ("", "empty key", 3.0));
    EXPECT_FALSE (log.addOnce ("", "empty key again", 4.0));
    EXPECT_TRUE (log.addOnce ("crest2", "other key", 5.0));
    EXPECT_EQ (textsOf (log.since (0)), (std::vector<std::string> { "first", "empty key", "other key" }));
}

TEST (MasterLog, SecondsSinceTheStartNeverGoBack)
{
    const std::int64_t start = steadyNanoseconds();
    MasterLog log (start);
    // The two readings enclose addNow, so its stamp must lie between them whatever the speed of
    // the machine.
    const double first = secondsSince (start);
    log.addNow ("now");
    const double second = secondsSince (start);
    EXPECT_GE (first, 0.0);
    EXPECT_LE (first, second);
    const double stamped = log.since (0).front().seconds;
    EXPECT_GE (stamped, first);
    EXPECT_LE (stamped, second);
    EXPECT_EQ (log.startInstant(), start);
}
