/*
 * Checks how one parsed JSON value is sorted into a JSON-RPC request, notification, response or
 * invalid message, how request ids are compared, and how the outgoing messages are written. Text
 * goes through parseJsonLine and parseIncoming, and results are compared as the exact text of
 * jsonLine, so key order counts.
 */
#include "mcp/JsonLine.h"
#include "mcp/JsonRpc.h"

#include <gtest/gtest.h>

using namespace tamblet::mcp;

namespace
{
// Text that fails to parse is recorded as a failure, then classified as a void value, so the loop
// over the cases goes on instead of reading an empty optional.
Incoming classify (const char* line)
{
    const auto value = parseJsonLine (line);
    EXPECT_TRUE (value.has_value()) << line;
    return parseIncoming (value.value_or (Json()));
}
} // namespace

TEST (JsonRpc, ClassifiesMessages)
{
    using K = Incoming::Kind;
    struct Case
    {
        const char* line;
        K kind;
        const char* id;  // the kept id as written, "null" when none
    };
    // An invalid message keeps its id when that id is itself usable: a wrong version with id 3
    // still yields 3, whereas 1.5, true or [1] yield none. A batch array is invalid as a whole.
    const Case cases[] = {
        { R"({"jsonrpc":"2.0","id":1,"method":"ping"})", K::request, "1" },
        { R"({"jsonrpc":"2.0","id":"a","method":"ping"})", K::request, "\"a\"" },
        { R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", K::invalid, "null" },
        { R"({"jsonrpc":"2.0","id":null,"method":"ping"})", K::invalid, "null" },
        { R"({"jsonrpc":"2.0","id":true,"method":"ping"})", K::invalid, "null" },
        { R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", K::invalid, "null" },
        { R"({"jsonrpc":"2.0","method":"anything/at/all"})", K::notification, "null" },
        { R"({"jsonrpc":"1.0","id":3,"method":"ping"})", K::invalid, "3" },
        { R"({"jsonrpc":2.0,"id":3,"method":"ping"})", K::invalid, "3" },
        { R"({"id":3,"method":"ping"})", K::invalid, "3" },
        { R"({"jsonrpc":"2.0","id":7,"result":{}})", K::response, "7" },
        { R"({"jsonrpc":"2.0","id":7,"error":{}})", K::response, "7" },
        { R"({"jsonrpc":"2.0","result":{}})", K::invalid, "null" },
        { R"({"jsonrpc":"2.0","id":7,"method":5})", K::invalid, "7" },
        { R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", K::invalid, "null" },
        { R"("ping")", K::invalid, "null" },
        { "12", K::invalid, "null" },
    };
    for (const auto& c : cases)
    {
        const Incoming in = classify (c.line);
        EXPECT_EQ (in.kind, c.kind) << c.line;
        EXPECT_EQ (jsonLine (in.id), c.id) << c.line;
    }
}

TEST (JsonRpc, KeepsMethodAndParamsOfRequests)
{
    const Incoming in = classify (R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"x"}})");
    EXPECT_EQ (in.method, "tools/call");
    EXPECT_EQ (jsonLine (in.params), R"({"name":"x"})");
    // Absent params stay void; they are not turned into an empty object.
    EXPECT_TRUE (classify (R"({"jsonrpc":"2.0","id":2,"method":"ping"})").params.isVoid());
}

TEST (JsonRpc, ComparesRequestIds)
{
    const Json big = *parseJsonLine ("5");
    EXPECT_TRUE (sameRequestId (Json (5), big));
    EXPECT_TRUE (sameRequestId (Json (std::int64_t { 5 }), Json (5)));
    EXPECT_TRUE (sameRequestId (Json ("5"), Json ("5")));
    EXPECT_FALSE (sameRequestId (Json ("5"), Json (5)));
    // Floating ids do not match even when equal, and two absent ids do not match either, so a
    // message without an id cannot be paired with another.
    EXPECT_FALSE (sameRequestId (Json (5.0), Json (5.0)));
    EXPECT_FALSE (sameRequestId (Json(), Json()));
    EXPECT_FALSE (sameRequestId (Json(), Json (5)));
    EXPECT_FALSE (isRequestId (Json (nullptr)));
}

TEST (JsonRpc, BuildsTheThreeOutgoingMessages)
{
    // A void id is written as null.
    EXPECT_EQ (jsonLine (rpcError ({}, rpc::parseError, "Parse error")),
               R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})");
    EXPECT_EQ (jsonLine (rpcError (Json ("x"), rpc::methodNotFound, "Method not found: a")),
               R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found: a"},"id":"x"})");
    // The double is cut to two decimals while the integer 3 gains none.
    EXPECT_EQ (jsonLine (rpcResult (Json (4), jsonObject ({ { "v", 1.23456 }, { "n", 3 } }))),
               R"({"jsonrpc":"2.0","id":4,"result":{"v":1.23,"n":3}})");
    EXPECT_EQ (jsonLine (rpcNotification ("notifications/progress", jsonObject ({ { "progress", 1 } }))),
               R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progress":1}})");
}
