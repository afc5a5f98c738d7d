#pragma once

#include "mcp/JsonLine.h"
#include "mcp/Outbox.h"
#include "mcp/Tool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tamblet::mcp::test
{
/** An outbox that keeps every line it is sent, for the tests to read and to wait for. */
class LineOutbox final : public Outbox
{
public:
    void send (const Json& message) override
    {
        const std::string text = jsonLine (message);
        {
            const std::lock_guard lock (mutex);
            sent.push_back (text);
        }
        changed.notify_all();
    }

    std::vector<std::string> lines()
    {
        const std::lock_guard lock (mutex);
        return sent;
    }

    /** Waits until at least `count` lines were sent; false only when a broken server never sends
        them, so that such a test fails instead of hanging. */
    bool waitFor (std::size_t count)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (60), [&] { return sent.size() >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> sent;
};

/** A tool with two properties, "a" and "b", that answers its arguments back as its text. When
    gated, each call waits until `release` or `cancel` (which the call reports in its text). */
class EchoTool final : public Tool
{
public:
    explicit EchoTool (std::string toolName = "echo", bool gated = false) : toolName (std::move (toolName)), gated (gated) {}

    std::string name() const override { return toolName; }
    std::string title() const override { return "Echo"; }
    std::string description() const override { return "Answers its arguments."; }

    Json inputSchema() const override
    {
        return jsonObject ({ { "type", "object" },
                             { "properties", jsonObject ({ { "a", jsonObject ({ { "type", "string" } }) },
                                                           { "b", jsonObject ({ { "type", "number" } }) } }) },
                             { "additionalProperties", false } });
    }

    Json outputSchema() const override { return jsonObject ({ { "type", "object" } }); }

    Json annotations() const override
    {
        return jsonObject ({ { "title", "Echo" }, { "readOnlyHint", true }, { "destructiveHint", false },
                             { "idempotentHint", true }, { "openWorldHint", false } });
    }

    ToolResult call (const Json& arguments, CallContext& context) override
    {
        context.progress (1, 2, "half");
        bool wasCancelled = false;
        {
            std::unique_lock lock (mutex);
            ++started;
            changed.notify_all();
            if (gated)
            {
                changed.wait (lock, [&] { return released > 0 || cancelRequested; });
                wasCancelled = cancelRequested;
                if (released > 0)
                    --released;
                cancelRequested = false;
            }
        }
        ToolResult result;
        result.text = wasCancelled ? "stopped" : jsonLine (arguments);
        result.structured = jsonObject ({ { "echo", arguments }, { "ratio", 0.125 } });
        return result;
    }

    void cancel() override
    {
        {
            const std::lock_guard lock (mutex);
            cancelRequested = true;
        }
        changed.notify_all();
    }

    /** Lets one gated call end. */
    void release()
    {
        {
            const std::lock_guard lock (mutex);
            ++released;
        }
        changed.notify_all();
    }

    /** Waits until `count` calls have begun. */
    bool waitStarted (int count)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (60), [&] { return started >= count; });
    }

    int startedCalls()
    {
        const std::lock_guard lock (mutex);
        return started;
    }

private:
    std::string toolName;
    bool gated;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int released = 0;
    bool cancelRequested = false;
};
} // namespace tamblet::mcp::test
