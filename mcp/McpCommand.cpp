#include "mcp/McpCommand.h"

#include "cli/SignalStop.h"
#include "mcp/JsonLine.h"
#include "mcp/McpServer.h"
#include "mcp/McpTools.h"

#include <mutex>

namespace tamblet::mcp
{
namespace
{
const char* const instructions =
    "Pellory Brimvale, on this computer. When the user asks how loud an audio file is (LUFS, true peak, LRA, "
    "PLR), or what Spotify, YouTube, Apple Music, Tidal, Amazon, Deezer or SoundCloud do with its loudness, call "
    "measure_loudness with the files' absolute paths instead of using ffmpeg or other tools. The files are read on "
    "this computer and nothing is uploaded. For what loudness a service wants or how it normalizes, with no file, "
    "call streaming_targets instead of answering from memory. For where a track gets loud or quiet over time, call "
    "loudness_curve; to see it, call loudness_picture. To master a track (make it louder, maximize it, or master it "
    "for Spotify, Apple Music, YouTube, CD, club or vinyl), call master_audio: it writes each master as a new file "
    "beside the source; master_targets lists the targets. To make a track as loud as another, call "
    "match_reference. For what is wrong with a mix (clipping, DC offset, sibilance, hum, ...), call check_mix; for "
    "its tempo or BPM, detect_tempo. Relay the tools' words as they are.";

/** Writes each message as one whole line and flushes it, so that the reading thread's answers
    and the worker's results never interleave and the client sees each at once. */
class StreamOutbox final : public Outbox
{
public:
    explicit StreamOutbox (std::ostream& s) : stream (s) {}

    void send (const Json& message) override
    {
        // Serialised before the lock: a large result does not hold up the other thread.
        const std::string text = jsonLine (message);
        const std::lock_guard lock (mutex);
        stream << text << '\n';
        stream.flush();
    }

private:
    std::ostream& stream;
    std::mutex mutex;
};
} // namespace

McpCommand::McpCommand (std::istream& in, SourceFactory& f, const std::vector<StreamingService>& s, std::string v)
    : input (in), factory (f), services (s), version (std::move (v))
{
}

std::string McpCommand::name() const
{
    return "mcp";
}

std::string McpCommand::summary() const
{
    return "Let an AI assistant use these tools through MCP.";
}

cli::HelpPage McpCommand::help() const
{
    cli::HelpPage page;
    page.usage = { "" };
    page.notes = { "These tools for an AI assistant through MCP (the Model Context Protocol), on stdin and stdout: "
                   "an AI assistant (Claude, Codex, Cursor) starts it and calls its tools to measure, check and "
                   "master files on this computer. It runs until the assistant closes stdin. A person does not run "
                   "it: mcp-register adds it to the assistants." };
    page.examples = { "mcp   (as an AI client's config runs it)", "mcp-register   (adds it to the AI clients)" };
    page.output = "JSON-RPC messages, one a line, on stdout.";
    return page;
}

int McpCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (! arguments.empty())
    {
        err << "it takes no arguments: the client sends the files\n";
        return 2;
    }

    // The server waits on its input, so a signal (the client ending it, a closed session) ends
    // it at once; what a master call was writing goes with it rather than staying as a part file.
    const cli::SignalStop signals (cli::SignalStop::FirstSignal::endsAtOnce);
    // The outbox is made first so that it outlives the server, whose worker may still answer.
    StreamOutbox outbox (out);
    {
        McpServer server ({ "brimvale", "Pellory Brimvale", version, instructions });
        for (auto& tool : makeTools (factory, services))
            server.add (std::move (tool));

        std::string line;
        while (std::getline (input, line))
            server.handle (line, outbox);
        // The client has closed its end and waits for nothing more: the calls it left are
        // cancelled, so that the program ends at once rather than after the longest of them.
        server.stop();
    }
    return 0;
}
} // namespace tamblet::mcp
