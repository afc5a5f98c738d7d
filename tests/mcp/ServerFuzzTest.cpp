#include "mcp/McpServer.h"
#include "McpTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tamblet::mcp;
using tamblet::mcp::test::EchoTool;
using tamblet::mcp::test::LineOutbox;

namespace
{
const char* const seeds[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
    R"({"jsonrpc":"2.0","id":"b","method":"tools/list"})",
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"a":"\u00e9","b":1.5},"_meta":{"progressToken":7}}})",
    R"([{"jsonrpc":"2.0","id":4,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":3}}])",
    R"({"jsonrpc":"2.0","id":5,"result":{"x":[1,2,{"y":null}]}})",
};

/** Every line the server wrote must itself be JSON: an object, or a batch's array of objects. */
void expectWellFormed (const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
    {
        const auto value = parseJsonLine (line);
        ASSERT_TRUE (value.has_value()) << line;
        EXPECT_TRUE (value->isObject() || value->isArray()) << line;
        EXPECT_EQ (line.find ('\n'), std::string::npos);
    }
}
} // namespace

TEST (McpServerFuzz, SurvivesRandomAndTruncatedLines)
{
    LineOutbox outbox;
    std::size_t answerable = 0;
    {
        McpServer server ({ "n", "t", "v", "i" });
        server.add (std::make_unique<EchoTool>());
        std::mt19937 random (12345);
        for (int round = 0; round < 4000; ++round)
        {
            std::string line = seeds[random() % std::size (seeds)];
            switch (round % 4)
            {
                case 0: line.resize (random() % (line.size() + 1)); break;
                case 1:
                    for (int flips = 0; flips < 3; ++flips)
                        line[random() % line.size()] = static_cast<char> (random() % 256);
                    break;
                case 2:
                {
                    line.assign (random() % 64, ' ');
                    for (auto& c : line)
                        c = "{}[]\",:0123456789.-eE\\u tfnrl\xC3\xA9"[random() % 31];
                    break;
                }
                default: line.insert (random() % line.size(), line.substr (random() % line.size())); break;
            }
            const auto before = outbox.lines().size();
            server.handle (line, outbox);
            server.shutdown();
            // A line is answered by one line at most: a reply, a batch's array, or its call's result
            // (with progress before it), or is dropped as the protocol says.
            const auto added = outbox.lines().size() - before;
            EXPECT_LE (added, 2u) << line;
            if (line.find_first_not_of (" \t\r") == std::string::npos)
                EXPECT_EQ (added, 0u) << line;
            else if (! parseJsonLine (line))
            {
                ASSERT_EQ (added, 1u) << line;
                EXPECT_EQ (outbox.lines().back(), R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})");
            }
            answerable += added > 0;
        }
    }
    EXPECT_GT (answerable, 0u);
    expectWellFormed (outbox.lines());
}

TEST (McpServerFuzz, AnswersALineOfSeveralMegabytes)
{
    LineOutbox outbox;
    McpServer server ({ "n", "t", "v", "i" });
    server.add (std::make_unique<EchoTool>());

    const std::string big (4 * 1024 * 1024, 'x');
    server.handle (R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo","arguments":{"a":")" + big + "\"}}}",
                   outbox);
    server.shutdown();
    // Truncated in the middle of its string: no JSON.
    server.handle (R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"a":")" + big, outbox);
    // Very many members and very many items stay linear.
    std::string members = "{";
    for (int i = 0; i < 200000; ++i)
        members += "\"k" + std::to_string (i) + "\":" + std::to_string (i) + ",";
    members += R"("jsonrpc":"2.0","id":3,"method":"ping"})";
    server.handle (members, outbox);
    server.handle ("[" + std::string (2'000'000, '[') + "]", outbox);

    const auto lines = outbox.lines();
    ASSERT_EQ (lines.size(), 4u);
    EXPECT_GT (lines[0].size(), big.size());
    EXPECT_EQ (lines[0].find (R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":")"), 0u);
    EXPECT_EQ (lines[1], R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})");
    EXPECT_EQ (lines[2], R"({"jsonrpc":"2.0","id":3,"result":{}})");
    EXPECT_EQ (lines[3], lines[1]);
}
