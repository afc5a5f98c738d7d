/*
 * Feeds JSON-RPC lines to an McpServer and compares what it writes to an outbox, mostly byte for
 * byte. Input goes through handle() on the calling thread, while accepted tool calls run on a
 * worker, so a test either reads the outbox at once or calls shutdown() first to let the queued
 * calls finish. Two EchoTools stand behind the server: one answers straight away, the other blocks
 * until it is released or cancelled, which keeps the worker busy while more input arrives. Tests
 * that act on a running call first wait for the gate's started count, so that their order does not
 * hang on timing.
 */
#include "mcp/McpServer.h"
#include "McpTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

using namespace tamblet::mcp;
using tamblet::mcp::test::EchoTool;
using tamblet::mcp::test::LineOutbox;

namespace
{
class Served : public ::testing::Test
{
protected:
    // Declared before the server and so destroyed after it: the worker may still write here while
    // the server is being destroyed.
    LineOutbox outbox;
    McpServer server { { "brimvale", "Pellory Brimvale", "1.0.0", "Use the tools." } };
    // Not owned: both point at tools that the server holds from SetUp on.
    EchoTool* echo = nullptr;
    EchoTool* gate = nullptr;

    void SetUp() override
    {
        auto e = std::make_unique<EchoTool>();
        auto g = std::make_unique<EchoTool> ("gate", true);
        // The raw pointers are taken before the moves, which leave e and g null. The tools
        // themselves stay where they are. The order of the two add() calls counts as well: the
        // tools/list test expects the gate at index 1.
        echo = e.get();
        gate = g.get();
        server.add (std::move (e));
        server.add (std::move (g));
    }

    /** The lines one input line adds at once, on the reading thread. */
    std::vector<std::string> answer (const std::string& line)
    {
        // The outbox keeps growing during a test, so the count taken before is what separates this
        // line's answers from earlier ones. Nothing here waits for the worker: an answer to an
        // accepted tools/call may not be there yet.
        const auto before = outbox.lines().size();
        server.handle (line, outbox);
        auto all = outbox.lines();
        return { all.begin() + static_cast<std::ptrdiff_t> (before), all.end() };
    }

    /** The lines one input line adds until the worker has answered its calls. */
    std::vector<std::string> answered (const std::string& line)
    {
        const auto before = outbox.lines().size();
        server.handle (line, outbox);
        // Returns once the worker has dealt with its queue. It does not end the server's use:
        // tests handle further lines after it, calls included.
        server.shutdown();
        auto all = outbox.lines();
        return { all.begin() + static_cast<std::ptrdiff_t> (before), all.end() };
    }

    /** Lets every gated call end: how a test that finds the server waiting for one fails
        instead of hanging. */
    void releaseGate()
    {
        // Eight is more than the three gated calls that a test here makes at most.
        for (int i = 0; i < 8; ++i)
            gate->release();
    }

    /** The result line of one tools/call, once the worker has answered it. */
    std::string called (const std::string& params, int id = 1)
    {
        // Only the last new line is returned, so a progress notification sent ahead of the result
        // is skipped. If the call added nothing, the result is an empty string rather than a stale
        // line from an earlier call.
        const auto before = outbox.lines().size();
        server.handle (R"({"jsonrpc":"2.0","id":)" + std::to_string (id) + R"(,"method":"tools/call","params":)" + params + "}",
                       outbox);
        server.shutdown();
        const auto all = outbox.lines();
        return all.size() > before ? all.back() : std::string();
    }
};

// Text is joined without escaping, so `method` must need none and `params` must already be JSON.
// Empty params leave the member out: request (7, "ping") gives
// {"jsonrpc":"2.0","id":7,"method":"ping"}.
std::string request (int id, const std::string& method, const std::string& params = {})
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string (id) + R"(,"method":")" + method + "\""
         + (params.empty() ? "" : ",\"params\":" + params) + "}";
}

using Lines = std::vector<std::string>;

// The id goes in as a JSON number, as request() writes it. The type matters: a cancel for the
// string "1" does not match call 1.
std::string cancel (int id)
{
    return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::to_string (id) + "}}";
}

/** True when `step`, run on a thread of its own, ends within the limit. A step that waits for a
    gated call would wait for good: `unblock` then lets it end, and the test fails instead of
    hanging. */
bool endsWithin (std::chrono::seconds limit, const std::function<void()>& step, const std::function<void()>& unblock)
{
    // The launch policy is needed: a deferred task would not start by itself, and wait_for() would
    // never report it as ready.
    auto done = std::async (std::launch::async, step);
    if (done.wait_for (limit) == std::future_status::ready)
        return true;
    // Must come before the wait, which would otherwise last as long as the blocked step. The wait
    // itself keeps the step from outliving the caller's variables, which it captures by reference.
    unblock();
    done.wait();
    return false;
}

std::string batch (const Lines& messages)
{
    // Starts as "[" alone, so a size above 1 means that a message is already in and a comma is
    // due. No messages give "[]". The tests also use this to build the expected answer lines.
    std::string text (1, '[');
    for (const auto& m : messages)
    {
        if (text.size() > 1)
            text += ',';
        text += m;
    }
    text += ']';
    return text;
}
} // namespace

TEST_F (Served, AnswersTheErrorTableExactly)
{
    // Each input line is paired with all the lines it must add, key order included. Blank input
    // adds none. "[]" is answered by a single error object, but "[1]" by an array, since there the
    // fault lies in an entry and not in the batch. The 300 nested brackets are well balanced and
    // still a parse error, because of their depth; "\xC3" is the first byte of a UTF-8 sequence
    // whose second byte is absent.
    const std::pair<std::string, Lines> cases[] = {
        { "   \t", {} },
        { "\r", {} },
        { "{", { R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})" } },
        { "[]", { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: an empty batch"},"id":null})" } },
        { "[1]", { R"([{"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null}])" } },
        { "42", { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        { R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
          { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":3})" } },
        { R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
          { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        // Every error whose id cannot be read names it null.
        { R"({"jsonrpc":"2.0","id":1} x)", { R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})" } },
        { "\"\xC3\"", { R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})" } },
        { std::string (300, '[') + std::string (300, ']'), { R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})" } },
        { "null", { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        { "{}", { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        { R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
          { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        { R"({"jsonrpc":"2.0","id":[7],"method":"ping"})",
          { R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" } },
        { R"([[],"x",{"jsonrpc":"2.0","id":2,"method":"ping"}])",
          { R"([{"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null},)"
            R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null},)"
            R"({"jsonrpc":"2.0","id":2,"result":{}}])" } },
        { "[[]]", { R"([{"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null}])" } },
        { request (9, "resources/list"),
          { R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found: resources/list"},"id":9})" } },
        { request (4, "tools/call"),
          { R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"tools/call needs the tool's name"},"id":4})" } },
        { request (5, "tools/call", R"({"name":7})"),
          { R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"tools/call needs the tool's name"},"id":5})" } },
        { request (6, "tools/call", R"({"name":"nope"})"),
          { R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Unknown tool: nope"},"id":6})" } },
        { request (7, "ping"), { R"({"jsonrpc":"2.0","id":7,"result":{}})" } },
    };
    // answer() does not wait for the worker, so the refused tools/call requests must be answered
    // on the reading thread.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ (answer (line), expected) << line;
}

TEST_F (Served, AnswersABatchAsOneArrayLine)
{
    // The notification between the two pings leaves no gap and no null in the array.
    EXPECT_EQ (answer (batch ({ request (1, "ping"), R"({"jsonrpc":"2.0","method":"notifications/initialized"})", request (2, "ping") })),
               Lines { R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":2,"result":{}}])" });
    // With notifications alone there is nothing to collect, and the server must then write no line
    // at all, not an empty array.
    EXPECT_TRUE (answer (R"([{"jsonrpc":"2.0","method":"a"},{"jsonrpc":"2.0","method":"b"}])").empty());
}

TEST_F (Served, AnswersABatchWithCallsInItsOrderOnceItsCallsAre)
{
    // Hides the fixture's `echo` pointer inside this test.
    const auto echo = [] (int id, const std::string& a) {
        return request (id, "tools/call", R"({"name":"echo","arguments":{"a":")" + a + "\"}}");
    };
    // The arguments come back twice: as text, where JSON inside a JSON string needs its quotes
    // escaped, and as real JSON under structuredContent. That member is expected although no
    // initialize was sent, so a fresh server behaves like the newer protocol versions. The ratio
    // must be printed as 0.13, without further digits.
    const auto echoed = [] (int id, const std::string& a) {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string (id) + R"(,"result":{"content":[{"type":"text","text":"{\"a\":\")" + a
             + R"(\"}"}],"isError":false,"structuredContent":{"echo":{"a":")" + a + R"("},"ratio":0.13}}})";
    };
    const std::pair<std::string, Lines> cases[] = {
        { batch ({ echo (3, "x"), request (4, "ping") }), { batch ({ echoed (3, "x"), R"({"jsonrpc":"2.0","id":4,"result":{}})" }) } },
        // The worker's answers and the reading thread's go into their slots; a notification has none.
        { batch ({ request (5, "ping"), echo (6, "y"), R"({"jsonrpc":"2.0","method":"notifications/initialized"})", echo (7, "z"), "1" }),
          { batch ({ R"({"jsonrpc":"2.0","id":5,"result":{}})", echoed (6, "y"), echoed (7, "z"),
                     R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})" }) } },
        // A call refused before it is queued is answered at once, in its slot.
        { batch ({ request (8, "tools/call", R"({"name":"nope"})"), echo (9, "w") }),
          { batch ({ R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Unknown tool: nope"},"id":8})", echoed (9, "w") }) } },
    };
    // answered() is needed here: the batch line is written only when the last of its calls has
    // ended.
    for (const auto& [line, expected] : cases)
        EXPECT_EQ (answered (line), expected) << line;
}

TEST_F (Served, HonoursACancelWhileABatchsCallRuns)
{
    // Used only if handle() blocks, so that the test can fail and finish.
    const auto unblock = [this] { releaseGate(); };
    const auto gated = [] (int id) { return request (id, "tools/call", R"({"name":"gate"})"); };

    // The reading thread never waits for a tool: it returns with the batch's call running, and
    // the ping's answer waits in the batch.
    ASSERT_TRUE (endsWithin (std::chrono::seconds (10), [&] { server.handle (batch ({ gated (3), request (4, "ping") }), outbox); }, unblock))
        << "the reading thread waited for the batch's call";
    // Without this wait the cancel below could reach the call while it is still queued, which is
    // the other case, tested further down.
    ASSERT_TRUE (gate->waitStarted (1));
    // The ping's answer is known by now, but a batch goes out as one line, so it is held back
    // until call 3 is settled.
    EXPECT_TRUE (outbox.lines().empty());
    // Cancelled while it runs: the call ends (the gate is never released) and has no entry.
    server.handle (cancel (3), outbox);
    // Waits for the line before shutdown() is called, which shows that the cancel alone completes
    // the batch.
    ASSERT_TRUE (outbox.waitFor (1));
    server.shutdown();
    EXPECT_EQ (outbox.lines(), Lines { R"([{"jsonrpc":"2.0","id":4,"result":{}}])" });

    // Cancelled while queued behind the running call: never run, no entry.
    server.handle (batch ({ gated (5), request (6, "tools/call", R"({"name":"echo"})"), request (7, "ping") }), outbox);
    // The count runs over the whole test: call 3 was the first start, call 5 is the second.
    ASSERT_TRUE (gate->waitStarted (2));
    server.handle (cancel (6), outbox);
    // Call 5 is released only after the cancel for call 6 has been handled; the other way round,
    // the worker could already have started call 6.
    gate->release();
    server.shutdown();
    const auto lines = outbox.lines();
    ASSERT_EQ (lines.size(), 2u);
    // Only the two ends of the line are compared, which leaves the content of the gate's own
    // result open.
    EXPECT_EQ (lines[1].find (R"([{"jsonrpc":"2.0","id":5,"result":)"), 0u) << lines[1];
    EXPECT_TRUE (lines[1].ends_with (R"(},{"jsonrpc":"2.0","id":7,"result":{}}])")) << lines[1];
    // The cancelled call 6 was the only one for this tool, so any start would be an error.
    EXPECT_EQ (echo->startedCalls(), 0);

    // A batch of nothing but a cancelled call gets no answer at all.
    server.handle (batch ({ gated (8) }), outbox);
    // Third start of the gate, after calls 3 and 5.
    ASSERT_TRUE (gate->waitStarted (3));
    server.handle (cancel (8), outbox);
    server.shutdown();
    // Still the two lines from before: a batch left without entries writes nothing, not "[]".
    EXPECT_EQ (outbox.lines().size(), 2u);
}

TEST_F (Served, StopCancelsTheRunningCallAndDropsTheQueuedOnes)
{
    const auto unblock = [this] { releaseGate(); };
    // Sets up every state that a stop can meet: call 1 running, calls 2 and 3 queued, and a batch
    // that has its ping answered while its echo call waits in the queue.
    ASSERT_TRUE (endsWithin (std::chrono::seconds (10), [this] {
        for (int id = 1; id <= 3; ++id)
            server.handle (request (id, "tools/call", R"({"name":"gate"})"), outbox);
        server.handle (batch ({ request (4, "ping"), request (5, "tools/call", R"({"name":"echo"})") }), outbox);
    }, unblock));
    // The stop must find a call that is really running, or the cancel would not be put to the
    // test.
    ASSERT_TRUE (gate->waitStarted (1));

    // The running call blocks until it is cancelled or released: only the cancel ends it here.
    const auto started = std::chrono::steady_clock::now();
    // The gate is not released beforehand, so a stop that merely waited would run into the limit;
    // `unblock` then frees the worker.
    ASSERT_TRUE (endsWithin (std::chrono::seconds (3), [this] { server.stop(); }, unblock)) << "stop waited for the running call";
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (3));

    // No call was answered or started again; the batch gives its ping, its dropped call no entry.
    EXPECT_EQ (outbox.lines(), Lines { R"([{"jsonrpc":"2.0","id":4,"result":{}}])" });
    // Calls 2 and 3 use the same tool, so a count of 1 proves that neither was started after the
    // cancel freed the worker.
    EXPECT_EQ (gate->startedCalls(), 1);
    EXPECT_EQ (echo->startedCalls(), 0);

    // After the stop, a call is dropped too; the rest is still answered.
    EXPECT_TRUE (answered (request (6, "tools/call", R"({"name":"echo"})")).empty());
    // A ping needs no worker, so it is still answered on the reading thread.
    EXPECT_EQ (answer (request (7, "ping")), Lines { R"({"jsonrpc":"2.0","id":7,"result":{}})" });
    EXPECT_EQ (echo->startedCalls(), 0);
}

TEST_F (Served, LeavesNotificationsAndResponsesUnanswered)
{
    // None of these may cause output, not even an error. A ping without an id is a notification.
    // The cancels name an unknown request, have no params or have params of the wrong type. The
    // last two lines are responses, known by their result or error in place of a method.
    const char* const lines[] = {
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","method":"ping"})",
        R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":99}})",
        R"({"jsonrpc":"2.0","method":"notifications/cancelled"})",
        R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":[1]})",
        R"({"jsonrpc":"2.0","id":7,"result":{}})",
        R"({"jsonrpc":"2.0","id":7,"error":{}})",
    };
    for (const char* line : lines)
        EXPECT_TRUE (answer (line).empty()) << line;
}

TEST_F (Served, NegotiatesTheProtocolVersion)
{
    struct Case
    {
        std::string params;
        std::string version;
        bool titled;      // serverInfo title, tool title and outputSchema, structuredContent
        bool annotated;   // tools/list annotations
    };
    // A supported version is returned as asked; an unknown one, or none, gives 2025-11-25. The two
    // flags differ because the fields came in at different versions: 2025-03-26 has annotations
    // but no titles, 2024-11-05 has neither.
    const Case cases[] = {
        { R"({"protocolVersion":"2025-03-26"})", "2025-03-26", false, true },
        { R"({"protocolVersion":"2024-11-05"})", "2024-11-05", false, false },
        { R"({"protocolVersion":"2025-06-18"})", "2025-06-18", true, true },
        { R"({"protocolVersion":"1999-01-01"})", "2025-11-25", true, true },
        { "", "2025-11-25", true, true },
    };
    // All cases run on one server, so each initialize must replace the version chosen by the one
    // before. The first case also has to switch off the titled fields that a fresh server sends.
    for (const auto& c : cases)
    {
        const auto init = answer (request (1, "initialize", c.params));
        ASSERT_EQ (init.size(), 1u);
        // Hides the fixture's server in this scope only; answer() and called() still use the
        // member.
        const std::string server = c.titled ? R"({"name":"brimvale","version":"1.0.0","title":"Pellory Brimvale"})"
                                            : R"({"name":"brimvale","version":"1.0.0"})";
        EXPECT_EQ (init[0], R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":")" + c.version
                                + R"(","capabilities":{"tools":{"listChanged":false}},"serverInfo":)" + server
                                + R"(,"instructions":"Use the tools."}})");

        // Must stay alive as long as `first`, which refers into it.
        const auto list = parseJsonLine (answer (request (2, "tools/list")).at (0));
        // The explicit std::size_t selects access by index; a bare 0 is also a null pointer
        // constant and could be taken for a key.
        const Json& first = (*list)["result"]["tools"][std::size_t { 0 }];
        std::vector<std::string> keys;
        for (const auto& member : first.members())
            keys.push_back (member.first);
        // The vectors are compared in order, so this also fixes the place of each key: annotations
        // come ahead of title and outputSchema.
        std::vector<std::string> expected { "name", "description", "inputSchema" };
        if (c.annotated)
            expected.push_back ("annotations");
        if (c.titled)
            expected.insert (expected.end(), { "title", "outputSchema" });
        EXPECT_EQ (keys, expected) << c.version;
        EXPECT_EQ ((*list)["result"]["tools"][std::size_t { 1 }]["name"].asString(), "gate");

        // The version applies to call results too, not only to the listing.
        const auto result = parseJsonLine (called (R"({"name":"echo"})"));
        EXPECT_EQ ((*result)["result"].has ("structuredContent"), c.titled) << c.version;
    }
}

TEST_F (Served, ChecksOnlyTheArgumentNames)
{
    // Bad arguments give a normal result with isError set, not a JSON-RPC error. Every unknown
    // name is listed, in the order given: a, x and y yield "x, y", as a is known. Values pass
    // unchecked, and null counts as no arguments, so the last case reaches the tool.
    const std::pair<std::string, std::string> cases[] = {
        { R"({"name":"echo","arguments":[]})", R"({"content":[{"type":"text","text":"arguments: an object of named values"}],"isError":true})" },
        { R"({"name":"echo","arguments":{"a":1,"x":2,"y":3}})",
          R"({"content":[{"type":"text","text":"unknown arguments x, y: echo takes a, b"}],"isError":true})" },
        { R"({"name":"echo","arguments":{"z":1}})",
          R"({"content":[{"type":"text","text":"unknown argument z: echo takes a, b"}],"isError":true})" },
        { R"({"name":"echo","arguments":null})",
          R"({"content":[{"type":"text","text":"null"}],"isError":false,"structuredContent":{"echo":null,"ratio":0.13}})" },
    };
    for (const auto& [params, result] : cases)
        EXPECT_EQ (called (params), R"({"jsonrpc":"2.0","id":1,"result":)" + result + "}") << params;
    // Four calls but one start: the three refused ones never got to the tool, only the null one
    // did.
    EXPECT_EQ (echo->startedCalls(), 1);
}

TEST_F (Served, SendsProgressOnlyForAProgressToken)
{
    // Three lines are due from two calls: progress and result for id 1, but only a result for id
    // 2. The token 1.5 is neither a string nor an integer; it is ignored and the call still runs.
    const auto before = outbox.lines().size();
    called (R"({"name":"echo","_meta":{"progressToken":"t"}})");
    called (R"({"name":"echo","_meta":{"progressToken":1.5}})", 2);
    const auto all = outbox.lines();
    ASSERT_EQ (all.size() - before, 3u);
    // The progress line must stand ahead of the result of its own call.
    EXPECT_EQ (all[before], R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progressToken":"t","progress":1,"total":2,"message":"half"}})");
    EXPECT_NE (all[before + 1].find ("\"id\":1,\"result\""), std::string::npos);
    EXPECT_NE (all[before + 2].find ("\"id\":2,\"result\""), std::string::npos);
}

TEST_F (Served, RunsCallsInOrderAndNeverAnswersACancelledOne)
{
    const auto call = [] (int id, const char* tool) { return request (id, "tools/call", std::string (R"({"name":")") + tool + "\"}"); };
    server.handle (call (1, "gate"), outbox);
    // Once the gate holds the worker, calls 2 and 3 are certain to be queued when the cancels
    // arrive.
    ASSERT_TRUE (gate->waitStarted (1));
    server.handle (call (2, "echo"), outbox);
    server.handle (call (3, "echo"), outbox);
    // Cancelled while queued: never run, never answered.
    server.handle (R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})", outbox);
    // "1" is no request of ours: the running call 1 goes on.
    server.handle (R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"1"}})", outbox);
    // Neither cancel is answered, and the queued calls have not overtaken the gate.
    EXPECT_TRUE (outbox.lines().empty());
    gate->release();
    server.shutdown();
    const auto lines = outbox.lines();
    ASSERT_EQ (lines.size(), 2u);
    // Two lines in the order of the requests, 1 then 3, with nothing for the cancelled 2.
    EXPECT_EQ (lines[0].find (R"({"jsonrpc":"2.0","id":1,"result")"), 0u);
    EXPECT_EQ (lines[1].find (R"({"jsonrpc":"2.0","id":3,"result")"), 0u);
    // Call 3 alone; call 2 would have made it two.
    EXPECT_EQ (echo->startedCalls(), 1);
}

TEST_F (Served, CancelsTheRunningCallWithoutAnswer)
{
    server.handle (request (8, "tools/call", R"({"name":"gate"})"), outbox);
    // Makes sure that the cancel hits a running call and not a queued one.
    ASSERT_TRUE (gate->waitStarted (1));
    server.handle (R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":8}})", outbox);
    // Returns although the gate is never released, so the cancel must have ended the call.
    server.shutdown();
    EXPECT_TRUE (outbox.lines().empty());
    // The server still serves after it.
    EXPECT_EQ (answer (request (9, "ping")), Lines { R"({"jsonrpc":"2.0","id":9,"result":{}})" });
}

TEST (McpServer, FinishesQueuedCallsBeforeItEnds)
{
    // Outside the inner block, so that it outlives the server, whose destructor still lets calls
    // write their answers.
    LineOutbox outbox;
    {
        McpServer server ({ "n", "t", "v", "i" });
        server.add (std::make_unique<EchoTool>());
        for (int id = 1; id <= 3; ++id)
            server.handle (request (id, "tools/call", R"({"name":"echo"})"), outbox);
    }
    // No shutdown() was called: the destructor itself must run the queue to its end, where stop()
    // would drop what is queued.
    EXPECT_EQ (outbox.lines().size(), 3u);
}

TEST (McpServer, EncodesImagesInBase64)
{
    // Covers each padding length. 'f' is 01100110, split into 011001 and 100000, or 25 and 32,
    // hence "Zg" and two padding signs. The last case needs '/' from the standard alphabet, where
    // the URL variant has '_', and ends in a zero byte that must not cut the data short.
    const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
        { {}, "" }, { { 'f' }, "Zg==" }, { { 'f', 'o' }, "Zm8=" }, { { 'f', 'o', 'o' }, "Zm9v" }, { { 0xFF, 0xFE, 0xFD, 0x00 }, "//79AA==" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ (base64 (bytes), text);
}
