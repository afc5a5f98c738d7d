/*
 * Answers JSON-RPC messages that arrive a line at a time, and runs tool calls on one worker thread
 * so that reading goes on meanwhile. handle() parses a line and dispatch() answers quick methods
 * on the caller's thread, while a tools/call becomes a Call in the queue, which the worker takes
 * in order and delivers to the outbox or to its batch's slot. The mutex guards the queue, the
 * running call and the two stop flags; the tool list and the negotiated version have no lock, so
 * tools are added before the first message and each call carries its own copy of the version. The
 * outbox is lent, is written from both threads and must outlive the calls. Destroying the server
 * lets queued calls finish, whereas stop() drops them.
 */
#include "mcp/McpServer.h"

#include "mcp/JsonLine.h"

#include <atomic>
#include <exception>
#include <stdexcept>

namespace tamblet::mcp
{
namespace
{
/** A failure of the server's own steps that becomes a JSON-RPC error response. */
struct RpcError
{
    int code;
    std::string message;
};

/** Versions are dates, so their texts compare in time order. */
bool from (const std::string& version, std::string_view first)
{
    // The comparison holds because the dates have a fixed width with leading zeros. The oldest
    // supported version fails each check made with this, so its clients get the plainest answers.
    return version >= first;
}

// A line that ended in CR LF still has its CR here, so one holding only that counts as blank. So
// does an empty line.
bool isBlankLine (std::string_view line) noexcept
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    return true;
}
} // namespace

const std::vector<std::string>& supportedProtocolVersions()
{
    // The newest stands first: the front is the version used before "initialize" and the one
    // offered to a client that asks for an unknown one. A new version belongs at the front.
    static const std::vector<std::string> versions { "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05" };
    return versions;
}

/** A batch's answer: one slot per member, written as one array line once every member has
    settled its slot, the reading thread's at once and each call's from the worker. A member that
    gets no answer (a notification, a cancelled call) leaves its slot void and has no entry. */
class McpServer::Batch
{
public:
    // The slots start void and the counter starts at the number of members, so a member that never
    // settled would hold back the whole array.
    Batch (std::size_t members, Outbox& o) : slots (members), unsettled (members), outbox (o) {}

    /** Puts one member's answer; sends the array when it was the last member to settle. Each
        member settles once. */
    void settle (std::size_t slot, Json answer)
    {
        // Collected under the lock but sent after it is released. Only the last member to settle
        // gets past the counter, so the array goes out once.
        std::vector<Json> answers;
        {
            const std::lock_guard lock (mutex);
            slots[slot] = std::move (answer);
            // For a ping, a tools/call and a notification the count goes from 3 to 1 on the
            // reading thread, and the worker's answer brings it to 0. The array then holds two
            // entries in the members' order, whichever was ready first.
            if (--unsettled > 0)
                return;
            for (auto& a : slots)
                if (! a.isVoid())
                    answers.push_back (std::move (a));
        }
        // JSON-RPC 2.0: a batch whose members all go unanswered gets no answer, not an empty array.
        if (! answers.empty())
            outbox.send (Json::array (std::move (answers)));
    }

private:
    std::mutex mutex;
    std::vector<Json> slots;
    std::size_t unsettled;
    Outbox& outbox;
};

/** One tools/call in flight, shared by the queue and the worker; the running tool's context. */
class McpServer::Call final : public CallContext
{
public:
    // The fields are filled on the reading thread before the call is queued and are not changed
    // afterwards, so the worker reads them without a lock. The cancel flag is the exception and is
    // therefore atomic.
    Json id;
    Tool* tool = nullptr;
    Json arguments;
    // Void when the client asked for no progress.
    Json progressToken;
    std::string protocolVersion;
    Outbox* outbox = nullptr;
    // Null for a call that came alone. Sharing keeps the batch alive until its last call has
    // settled, long after handle() has returned.
    std::shared_ptr<Batch> batch;
    std::size_t slot = 0;
    std::atomic<bool> isCancelled { false };

    /** Hands on the call's answer, void when it gets none: into its batch, or as a line. */
    void deliver (Json answer)
    {
        // A void answer must reach the batch too, or the count would never get to zero; a single
        // call without an answer writes nothing.
        if (batch != nullptr)
            batch->settle (slot, std::move (answer));
        else if (! answer.isVoid())
            outbox->send (answer);
    }

    void progress (int done, int total, const std::string& message) override
    {
        if (progressToken.isVoid())
            return;
        Json params = jsonObject ({ { "progressToken", progressToken }, { "progress", done }, { "total", total } });
        if (from (protocolVersion, "2025-03-26"))
            params.set ("message", message);
        // Goes straight to the outbox even for a call in a batch, because the array holds answers
        // only and is written at the end.
        outbox->send (rpcNotification ("notifications/progress", std::move (params)));
    }

    bool cancelled() const override
    {
        return isCancelled.load();
    }
};

McpServer::McpServer (ServerInfo i)
    : info (std::move (i)),
      protocolVersion (supportedProtocolVersions().front())
{
    // These run inside dispatch() on the reading thread, so they must be quick. "tools/call" is
    // left out of the table because it has to be queued.
    methods.emplace ("initialize", [this] (const Incoming& in) { return initialize (in); });
    methods.emplace ("ping", [] (const Incoming&) { return Json::object(); });
    methods.emplace ("tools/list", [this] (const Incoming&) { return listTools(); });
    // Started last, since the loop uses the mutex, the queue and the flags at once.
    worker = std::thread ([this] { workerLoop(); });
}

McpServer::~McpServer()
{
    {
        // Only "stopping" is set, so the worker first runs what is still queued, and the join
        // waits for that. After stop() the worker is already joined and nothing is left to wait
        // for.
        const std::lock_guard lock (mutex);
        stopping = true;
    }
    workReady.notify_all();
    if (worker.joinable())
        worker.join();
}

void McpServer::add (std::unique_ptr<Tool> tool)
{
    // A null tool is ignored. The order of adding is the order in tools/list, and of two tools
    // with one name the first is called.
    if (tool != nullptr)
        tools.push_back (std::move (tool));
}

void McpServer::handle (std::string_view line, Outbox& outbox)
{
    if (isBlankLine (line))
        return;

    const auto message = parseJsonLine (line);
    if (! message)
    {
        // The line could not be read, so there is no request id to answer with.
        outbox.send (rpcError ({}, rpc::parseError, "Parse error"));
        return;
    }

    if (message->isArray())
    {
        const auto& members = message->items();
        // Needed because no member would ever settle an empty batch, and the client would wait for
        // an answer in vain.
        if (members.empty())
        {
            outbox.send (rpcError ({}, rpc::invalidRequest, "Invalid Request: an empty batch"));
            return;
        }
        const auto batch = std::make_shared<Batch> (members.size(), outbox);
        // No value from dispatch() means that the call settles its slot itself, perhaps already on
        // the worker. Settling it here as well would count one member twice and send the array too
        // early.
        for (std::size_t i = 0; i < members.size(); ++i)
            if (auto response = dispatch (members[i], outbox, batch, i))
                batch->settle (i, std::move (*response));
        return;
    }

    // No value means queued, a void value means that the message gets no answer; neither writes a
    // line here.
    const auto response = dispatch (*message, outbox, nullptr, 0);
    if (response.has_value() && ! response->isVoid())
        outbox.send (*response);
}

void McpServer::shutdown()
{
    // Waits for the work to finish without cancelling it or ending the worker. Both conditions are
    // needed: a call being run has already left the queue.
    std::unique_lock lock (mutex);
    workerIdle.wait (lock, [this] { return queue.empty() && running == nullptr; });
}

void McpServer::stop()
{
    std::deque<std::shared_ptr<Call>> dropped;
    {
        const std::lock_guard lock (mutex);
        // "stopping" ends the worker once the queue is empty; "stopped" makes enqueue() turn away
        // later calls, which no worker would take.
        stopping = true;
        stopped = true;
        dropped.swap (queue);
        if (running != nullptr)
        {
            // The call is marked before its tool is told, because a tool may reset its own flag
            // when it starts. The lock is held so that the worker cannot move on to another call
            // in between.
            running->isCancelled.exchange (true);
            running->tool->cancel();
        }
    }
    workReady.notify_all();

    // Dropped calls settle their batches' slots unanswered; a batch may then be complete.
    for (const auto& call : dropped)
    {
        call->isCancelled.exchange (true);
        try
        {
            call->deliver ({});
        }
        catch (...)
        {
            // A batch that cannot be written now is lost; the stop goes on.
        }
    }
    // Waits until the running call has returned, so how fast this ends depends on how soon the
    // tool notices the cancel.
    if (worker.joinable())
        worker.join();
    // Wakes a thread waiting in shutdown(): when the queue was emptied above and the worker was
    // idle, the worker ends without notifying it.
    workerIdle.notify_all();
}

std::optional<Json> McpServer::dispatch (const Json& message, Outbox& outbox, const std::shared_ptr<Batch>& batch,
                                         std::size_t slot)
{
    // Three outcomes: a response to send, a void value for a message that gets none, or no value
    // for a call that was queued and answers later.
    const Incoming in = parseIncoming (message);
    switch (in.kind)
    {
        case Incoming::Kind::notification:
            // Handled here and not queued, as it would otherwise wait behind the very call it is
            // to cancel.
            if (in.method == "notifications/cancelled")
                cancel (in.params);
            return Json();
        case Incoming::Kind::response:
            return Json();
        case Incoming::Kind::invalid:
            return rpcError (in.id, rpc::invalidRequest, "Invalid Request");
        case Incoming::Kind::request:
            break;
    }

    try
    {
        if (in.method == "tools/call")
        {
            auto call = startCall (in, outbox);
            // Set before the call is queued, because the worker may deliver it at once.
            call->batch = batch;
            call->slot = slot;
            enqueue (std::move (call));
            return std::nullopt;
        }

        const auto handler = methods.find (in.method);
        if (handler == methods.end())
            throw RpcError { rpc::methodNotFound, "Method not found: " + in.method };
        return rpcResult (in.id, handler->second (in));
    }
    catch (const RpcError& e)
    {
        return rpcError (in.id, e.code, e.message);
    }
    catch (const std::exception& e)
    {
        return rpcError (in.id, rpc::internalError, e.what());
    }
}

void McpServer::cancel (const Json& params)
{
    const Json& requestId = params["requestId"];
    const std::lock_guard lock (mutex);
    // A queued call is only marked and keeps its place. The worker takes it in turn, skips the
    // tool and delivers a void answer, which settles its batch slot. An id that matches nothing is
    // ignored.
    for (const auto& call : queue)
        if (sameRequestId (call->id, requestId))
            call->isCancelled.exchange (true);
    if (running != nullptr && sameRequestId (running->id, requestId))
    {
        running->isCancelled.exchange (true);
        running->tool->cancel();
    }
}

std::shared_ptr<McpServer::Call> McpServer::startCall (const Incoming& in, Outbox& outbox)
{
    const Json& name = in.params["name"];
    // A missing or unknown tool name is a protocol error, thrown for dispatch() to turn into a
    // response. Wrong arguments are found later, in runCall(), and become a tool result.
    if (! name.isString())
        throw RpcError { rpc::invalidParams, "tools/call needs the tool's name" };

    Tool* tool = nullptr;
    for (const auto& t : tools)
        if (t->name() == name.asString())
        {
            tool = t.get();
            break;
        }
    if (tool == nullptr)
        throw RpcError { rpc::invalidParams, "Unknown tool: " + name.asString() };

    auto call = std::make_shared<Call>();
    call->id = in.id;
    call->tool = tool;
    call->arguments = in.params["arguments"];
    // A null "arguments" is treated as if it had been left out.
    if (call->arguments.isNull())
        call->arguments = Json();
    const Json& token = in.params["_meta"]["progressToken"];
    if (isRequestId (token))
        call->progressToken = token;
    // Copied so that a later "initialize" cannot change the form of this call's answer or race
    // with the worker.
    call->protocolVersion = protocolVersion;
    call->outbox = &outbox;
    return call;
}

void McpServer::enqueue (std::shared_ptr<Call> call)
{
    {
        const std::lock_guard lock (mutex);
        if (! stopped)
        {
            // The lock covers both the check and the push, so a call cannot slip into the queue
            // after stop() has emptied it.
            queue.push_back (std::move (call));
            workReady.notify_one();
            return;
        }
    }
    // No worker runs it any more: it is dropped as a cancelled call is.
    try
    {
        call->deliver ({});
    }
    catch (...)
    {
        // Its slot is settled all the same, so the caller must not answer it again.
    }
}

Json McpServer::runCall (Call& call)
{
    ToolResult result;
    try
    {
        // A failing check or tool gives an ordinary result with "isError" true, not a JSON-RPC
        // error, so the client gets the message as the tool's text.
        const std::string problem = checkArguments (*call.tool, call.arguments);
        if (! problem.empty())
        {
            result.text = problem;
            result.isError = true;
        }
        else
            result = call.tool->call (call.arguments, call);
    }
    catch (const std::exception& e)
    {
        result = ToolResult {};
        result.text = e.what();
        result.isError = true;
    }
    catch (...)
    {
        // Anything else would end the whole program from the worker thread.
        result = ToolResult {};
        result.text = "the tool failed unexpectedly";
        result.isError = true;
    }

    Json content = Json::array ({ jsonObject ({ { "type", "text" }, { "text", result.text } }) });
    for (const auto& image : result.images)
        content.push (jsonObject ({ { "type", "image" }, { "data", base64 (image.data) }, { "mimeType", image.mimeType } }));

    Json answer = jsonObject ({ { "content", std::move (content) }, { "isError", result.isError } });
    // Older versions do not get the structured part, but the text is in "content" for all of them.
    if (from (call.protocolVersion, "2025-06-18") && ! result.structured.isVoid())
        answer.set ("structuredContent", std::move (result.structured));
    return answer;
}

void McpServer::workerLoop()
{
    for (;;)
    {
        std::shared_ptr<Call> call;
        {
            std::unique_lock lock (mutex);
            // The worker is the only one to run tools, so calls run one at a time in the order
            // they came. It ends only when it is told to stop and the queue is empty.
            workReady.wait (lock, [this] { return ! queue.empty() || stopping; });
            if (queue.empty())
                return;
            call = queue.front();
            queue.pop_front();
            // Set under the same lock as the pop, so that cancel() and shutdown() find the call
            // either in the queue or here, never in neither place.
            running = call;
        }

        // A cancelled call gets no answer, as the protocol asks; in a batch it has no entry.
        Json answer;
        try
        {
            if (! call->cancelled())
            {
                Json message = rpcResult (call->id, runCall (*call));
                // Asked again because the cancel may have come while the tool ran; its result is
                // then thrown away.
                if (! call->cancelled())
                    answer = std::move (message);
            }
        }
        catch (...)
        {
            // A failure while answering (out of memory) loses this answer, not the server.
        }
        // A separate step, so that a call whose answer could not be built still delivers a void
        // one and its batch can complete.
        try
        {
            call->deliver (std::move (answer));
        }
        catch (...)
        {
            // The same for a failure while writing it.
        }

        {
            const std::lock_guard lock (mutex);
            // Cleared only after delivery, so shutdown() does not return before the last answer
            // has been handed on.
            running = nullptr;
        }
        workerIdle.notify_all();
    }
}

Json McpServer::initialize (const Incoming& in)
{
    const std::string& asked = in.params["protocolVersion"].asString();
    const auto& versions = supportedProtocolVersions();
    // The newest version stands unless the client asked for one from the list, which then replaces
    // it.
    protocolVersion = versions.front();
    for (const auto& v : versions)
        if (v == asked)
            protocolVersion = v;

    Json server = jsonObject ({ { "name", info.name }, { "version", info.version } });
    if (from (protocolVersion, "2025-06-18"))
        server.set ("title", info.title);

    return jsonObject ({ { "protocolVersion", protocolVersion },
                         { "capabilities", jsonObject ({ { "tools", jsonObject ({ { "listChanged", false } }) } }) },
                         { "serverInfo", std::move (server) },
                         { "instructions", info.instructions } });
}

Json McpServer::listTools() const
{
    Json list = Json::array();
    for (const auto& tool : tools)
    {
        Json entry = jsonObject ({ { "name", tool->name() },
                                   { "description", tool->description() },
                                   { "inputSchema", tool->inputSchema() } });
        // Fields are added by version, so a client on an older one does not see members that its
        // protocol lacks.
        if (from (protocolVersion, "2025-03-26"))
            entry.set ("annotations", tool->annotations());
        if (from (protocolVersion, "2025-06-18"))
        {
            entry.set ("title", tool->title());
            entry.set ("outputSchema", tool->outputSchema());
        }
        list.push (std::move (entry));
    }
    return jsonObject ({ { "tools", std::move (list) } });
}

std::string checkArguments (const Tool& tool, const Json& arguments)
{
    // Checks names only and returns an empty text when there is nothing to object to; types and
    // values are left to the tool. Absent arguments pass, so a tool must itself report what it
    // needs.
    if (arguments.isVoid() || arguments.isNull())
        return {};
    if (! arguments.isObject())
        return "arguments: an object of named values";

    const Json schema = tool.inputSchema();
    const Json& additional = schema["additionalProperties"];
    // Only a schema that sets "additionalProperties" to false has its names checked.
    if (! (additional.isBool() && ! additional.asBool()))
        return {};

    const Json& properties = schema["properties"];
    std::vector<std::string> unknown;
    for (const auto& [name, value] : arguments.members())
        if (! properties.has (name))
            unknown.push_back (name);
    if (unknown.empty())
        return {};

    auto joined = [] (const std::vector<std::string>& names) {
        std::string text;
        for (const auto& n : names)
            text += (text.empty() ? "" : ", ") + n;
        return text;
    };
    std::vector<std::string> known;
    for (const auto& member : properties.members())
        known.push_back (member.first);

    // For a tool "t" with the properties "path" and "bits", a stray "bit" gives "unknown argument
    // bit: t takes path, bits", the names in the order that the schema's members give, so the
    // caller can correct itself.
    return std::string (unknown.size() == 1 ? "unknown argument " : "unknown arguments ") + joined (unknown) + ": "
         + tool.name() + " takes " + (known.empty() ? std::string ("none") : joined (known));
}

std::string base64 (const std::vector<std::uint8_t>& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve ((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // Three bytes make 24 bits, read as four 6-bit indexes: 77, 97, 110 give 19, 22, 5, 46,
        // which is "TWFu".
        const std::uint32_t v = (std::uint32_t (bytes[i]) << 16) | (std::uint32_t (bytes[i + 1]) << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left; the missing ones count as zero bits and "=" fills the group. 77
    // alone gives "TQ==", 77 and 97 give "TWE=".
    if (i < bytes.size())
    {
        std::uint32_t v = std::uint32_t (bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint32_t (bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
} // namespace tamblet::mcp
