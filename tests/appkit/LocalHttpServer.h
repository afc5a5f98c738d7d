#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>

// A plain HTTP server on 127.0.0.1 at a port of the system's choosing, for tests of the built-in
// request: every connection gets the same canned reply, then is closed. Nothing leaves the machine.
namespace updatefixtures
{
class LocalHttpServer final : private juce::Thread
{
public:
    /** Listens and serves `reply` (status line, headers and body, as sent) to every connection. */
    explicit LocalHttpServer (std::string reply) : juce::Thread ("LocalHttpServer"), canned (std::move (reply))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        // A connection of our own wakes the thread from accept(); the port is known only to it.
        juce::StreamingSocket wake;
        wake.connect ("127.0.0.1", port(), 1000);
        stopThread (10000);
        listener.close();
    }

    /** The port it listens on; 0 when it could not listen. */
    int port() const { return listener.getBoundPort() > 0 ? listener.getBoundPort() : 0; }

    /** The connections it has served. */
    int served() const { return connections.load(); }

    /** An address on this server. */
    juce::String address (const juce::String& host, const juce::String& path) const
    {
        return "http://" + host + ":" + juce::String (port()) + path;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                return;
            ++connections;
            std::string head;
            char c = 0;
            while (head.find ("\r\n\r\n") == std::string::npos && client->waitUntilReady (true, 10000) == 1
                   && client->read (&c, 1, false) == 1)
                head += c;
            client->write (canned.data(), static_cast<int> (canned.size()));
        }
    }

    std::string canned;
    juce::StreamingSocket listener;
    std::atomic<int> connections { 0 };
};
} // namespace updatefixtures
