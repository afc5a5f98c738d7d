#pragma once

#include "mcp/JsonRpc.h"
#include "mcp/Outbox.h"
#include "mcp/ServerInfo.h"
#include "mcp/Tool.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tamblet::mcp
{
/** The MCP protocol versions the server speaks, newest first. */
const std::vector<std::string>& supportedProtocolVersions();

/** The Model Context Protocol server: takes one JSON-RPC line at a time, answers "initialize",
    "ping" and "tools/list" at once on the calling thread, and runs "tools/call" requests one
    after another on its own worker thread, so that a long call never blocks the reading of
    further lines (a cancellation above all). A batch is answered as one array once its last
    member is: its other members at once, its calls when the worker has run them. */
class McpServer
{
public:
    /** Keeps the identity and starts the worker. Protocol "2025-11-25" until an initialize. */
    explicit McpServer (ServerInfo info);

    /** Runs every call still queued, then stops and joins the worker (unless `stop` did). */
    ~McpServer();

    McpServer (const McpServer&) = delete;
    McpServer& operator= (const McpServer&) = delete;

    /** Appends a tool; tools are listed and searched in the order added. Add them all before
        the first `handle`. */
    void add (std::unique_ptr<Tool> tool);

    /** Handles one input line (UTF-8, without its line break) without waiting for any tool.
        Answers go to the outbox at once; the answer to a queued tools/call, and to a batch that
        holds one, goes to the same outbox later, from the worker, so the outbox must outlive the
        server. Never throws for bad input. */
    void handle (std::string_view line, Outbox& outbox);

    /** Returns when no call is queued and none is running. */
    void shutdown();

    /** Ends the serving, as when the client has closed its end: drops the queued calls
        unanswered, as cancelled ones are, cancels the running call through its tool and returns
        once the worker has stopped; a tools/call handled afterwards is dropped too. */
    void stop();

private:
    class Batch;
    class Call;
    using Handler = std::function<Json (const Incoming&)>;

    ServerInfo info;
    std::string protocolVersion;
    std::vector<std::unique_ptr<Tool>> tools;
    std::map<std::string, Handler, std::less<>> methods;

    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable workerIdle;
    std::deque<std::shared_ptr<Call>> queue;
    std::shared_ptr<Call> running;
    bool stopping = false;
    bool stopped = false;
    std::thread worker;

    /** The response to one message, void when it gets none; no value at all for a tools/call
        handed to the worker, which answers it (into the batch's slot when there is a batch). */
    std::optional<Json> dispatch (const Json& message, Outbox& outbox, const std::shared_ptr<Batch>& batch,
                                  std::size_t slot);
    void cancel (const Json& params);
    std::shared_ptr<Call> startCall (const Incoming& in, Outbox& outbox);
    void enqueue (std::shared_ptr<Call> call);
    Json runCall (Call& call);
    void workerLoop();

    Json initialize (const Incoming& in);
    Json listTools() const;
};

/** Why a tool may not take these arguments, empty when it may: they are no object, or they name
    properties the tool's input schema lacks while it forbids additional ones. */
std::string checkArguments (const Tool& tool, const Json& arguments);

/** The bytes in standard base64, padded. */
std::string base64 (const std::vector<std::uint8_t>& bytes);
} // namespace tamblet::mcp
