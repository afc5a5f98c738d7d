/*
 * Runs the mcp command through the whole command line app, with string streams in place of
 * standard input and output. Each test feeds lines of JSON-RPC and looks at the exit code, the
 * reply lines and the error text. Together they cover the refusal of extra arguments, the end of
 * the input, and the introduction and tool list that a client asks for first. Tool calls are
 * answered by a worker, so a test must not count on when, or whether, such a reply appears before
 * the input ends.
 */
#include "cli/App.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "mcp/JsonLine.h"
#include "mcp/McpCommand.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;

namespace
{
// The last field is the read position of the input after the run. It is meaningful only when the
// command left the input unread, as a stream that has reached its end reports -1.
struct McpRun
{
    int code;
    std::string out;
    std::string err;
    std::streampos unread;
};

McpRun runMcp (const std::string& input, const std::vector<std::string>& arguments = { "mcp" })
{
    // The factory and the services are made once and outlive every app. The input stream is
    // declared before the app, so it is still there when the app and its command are destroyed.
    static JuceSourceFactory factory;
    static const std::vector<StreamingService> services = streamingServices();
    std::istringstream in (input);
    std::ostringstream out, err;
    cli::App app ("brimvale-cli", "1.0.0");
    app.add (std::make_unique<mcp::McpCommand> (in, factory, services, "1.0.0"));
    const int code = app.run (arguments, out, err);
    return { code, out.str(), err.str(), in.tellg() };
}

std::vector<std::string> linesOf (const std::string& text)
{
    // A last line without a line feed is kept, and a carriage return would stay in its line, where
    // an exact comparison would show it.
    std::vector<std::string> lines;
    std::istringstream stream (text);
    for (std::string line; std::getline (stream, line);)
        lines.push_back (line);
    return lines;
}
} // namespace

TEST (McpCommand, RefusesArgumentsWithoutReading)
{
    const McpRun run = runMcp (R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n", { "mcp", "extra" });
    EXPECT_EQ (run.code, 2);
    EXPECT_EQ (run.out, "");
    // Using at(0) makes an empty error text throw and fail the test, where [0] would read beyond
    // the vector.
    EXPECT_EQ (linesOf (run.err).at (0), "brimvale-cli mcp: it takes no arguments: the client sends the files");
    // Position 0 shows that the waiting ping was not consumed: the arguments are refused before
    // the input is touched.
    EXPECT_EQ (run.unread, std::streampos (0));
}

TEST (McpCommand, EndsCleanlyAtTheEndOfInput)
{
    const McpRun empty = runMcp ("");
    EXPECT_EQ (empty.code, 0);
    EXPECT_EQ (empty.out, "");
    EXPECT_EQ (empty.err, "");

    // A line ending in a carriage return, and a last line without a line feed, are whole lines.
    // The call still queued or running when the input ends is cancelled: it is answered only
    // when the worker finished it before, and then whole.
    const McpRun served = runMcp (R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\r\n"
                               R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"streaming_targets"}})" "\n"
                               R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
    EXPECT_EQ (served.code, 0);
    std::vector<std::string> pings;
    std::vector<std::string> results;
    // Replies are sorted by content because the one to the tool call has no fixed place among the
    // pings. A ping is known by its empty result object.
    for (const auto& line : linesOf (served.out))
        (line.find (R"("result":{})") != std::string::npos ? pings : results).push_back (line);
    EXPECT_EQ (pings, (std::vector<std::string> { R"({"jsonrpc":"2.0","id":1,"result":{}})", R"({"jsonrpc":"2.0","id":3,"result":{}})" }));
    // No reply and one reply are both right, depending on whether the worker finished in time. If
    // there is one, it must parse and belong to id 2.
    ASSERT_LE (results.size(), 1u);
    for (const auto& line : results)
    {
        const auto result = mcp::parseJsonLine (line);
        ASSERT_TRUE (result.has_value()) << line;
        EXPECT_EQ ((*result)["id"].asInteger(), 2);
        EXPECT_FALSE ((*result)["result"]["isError"].asBool());
    }
}

TEST (McpCommand, IntroducesItselfAndListsItsTools)
{
    const McpRun run = runMcp (R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n"
                            R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n");
    const auto lines = linesOf (run.out);
    // Neither request is a tool call, so exactly two replies are expected, in the order asked. The
    // check stops the test before lines[0] and lines[1] are read.
    ASSERT_EQ (lines.size(), 2u);
    const auto init = mcp::parseJsonLine (lines[0]);
    EXPECT_EQ (mcp::jsonLine ((*init)["result"]["serverInfo"]), R"({"name":"brimvale","version":"1.0.0","title":"Pellory Brimvale"})");
    // Only the start of the instructions is fixed, so the text after it can change freely.
    EXPECT_EQ ((*init)["result"]["instructions"].asString().rfind ("Pellory Brimvale, on this computer. ", 0), 0u);

    // The tools in the order the command adds them.
    const auto list = mcp::parseJsonLine (lines[1]);
    std::vector<std::string> names;
    for (const auto& tool : (*list)["result"]["tools"].items())
        names.push_back (tool["name"].asString());
    // The order counts as well as the names, so a new tool has to be entered here at the place
    // where the command adds it.
    const std::vector<std::string> expected { "measure_loudness", "streaming_targets", "loudness_curve", "loudness_picture", "master_audio", "master_targets",
                                            "check_mix", "detect_tempo", "match_reference" };
    EXPECT_EQ (names, expected);
}
