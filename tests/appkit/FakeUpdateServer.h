#pragma once

#include "appkit/UpdateChecker.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The update checker's tests never reach the network: the checker's `makeRequest` hands out
// requests to this server, which answers with the status and body it is given, or holds the
// connection open until it is let go or cancelled.
namespace updatefixtures
{
using vantrel::appkit::UpdateChecker;

/** What one request was made with. */
struct Sent
{
    juce::String url;
    juce::String headers;
    int timeoutMs = 0;
};

/** How the server answers; set before the check starts. */
struct Answer
{
    bool connects = true;
    int status = 200;
    std::string body;
    /** `finished` says the body arrived whole. */
    bool whole = true;
    /** `connect` waits until `letGo` or a cancel. */
    bool holds = false;
    /** The "Location" header, for a redirect's status. */
    juce::String location;
};

class FakeServer : public std::enable_shared_from_this<FakeServer>
{
public:
    Answer answer;
    /** How the server answers at particular addresses; any other gets `answer`. */
    std::map<juce::String, Answer> answers;

    /** The factory to put into a Config. */
    std::function<std::unique_ptr<UpdateChecker::Request> (const juce::URL&, const juce::String&, int)> factory()
    {
        return [self = shared_from_this()] (const juce::URL& url, const juce::String& headers, int timeoutMs)
        {
            {
                const std::lock_guard<std::mutex> guard (self->lock);
                self->sent.push_back ({ url.toString (true), headers, timeoutMs });
            }
            const auto at = self->answers.find (url.toString (true));
            const Answer& answer = at != self->answers.end() ? at->second : self->answer;
            return std::unique_ptr<UpdateChecker::Request> (std::make_unique<Request> (self, answer));
        };
    }

    /** The requests made so far. */
    std::vector<Sent> requests()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return sent;
    }

    /** Waits (boundedly) until a request has entered `connect`. */
    bool waitForConnect() { return connecting.wait (60000); }

    /** Lets a held connection go on. */
    void letGo() { gate.signal(); }

    /** Calls of `connect` over all requests. */
    std::atomic<int> connects { 0 };
    /** A request was cancelled. */
    std::atomic<bool> cancelled { false };
    /** The name of the thread that connected last. */
    juce::String threadName()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return connectedOn;
    }
    /** Bytes handed out by `read` over all requests. */
    std::atomic<std::size_t> bytesRead { 0 };

private:
    class Request final : public UpdateChecker::Request
    {
    public:
        Request (std::shared_ptr<FakeServer> s, const Answer& a) : server (std::move (s)), answer (a) {}

        bool connect() override
        {
            if (auto* thread = juce::Thread::getCurrentThread())
            {
                const std::lock_guard<std::mutex> guard (server->lock);
                server->connectedOn = thread->getThreadName();
            }
            ++server->connects;
            server->connecting.signal();
            if (answer.holds)
                server->gate.wait (120000);
            return answer.connects && ! server->cancelled;
        }

        int statusCode() override { return answer.status; }

        int read (void* buffer, int bytes) override
        {
            const std::string& body = answer.body;
            const std::size_t count = std::min (static_cast<std::size_t> (std::max (bytes, 0)), body.size() - at);
            std::memcpy (buffer, body.data() + at, count);
            at += count;
            server->bytesRead += count;
            return static_cast<int> (count);
        }

        bool finished() override { return answer.whole && at == answer.body.size(); }

        void cancel() override
        {
            server->cancelled = true;
            server->gate.signal();
        }

        juce::String location() override { return answer.location; }

    private:
        std::shared_ptr<FakeServer> server;
        const Answer& answer;
        std::size_t at = 0;
    };

    std::mutex lock;
    std::vector<Sent> sent;
    juce::String connectedOn;
    juce::WaitableEvent connecting;
    juce::WaitableEvent gate { true };
};

/** The desktop program's card as the update checker reads it. */
inline vantrel::appkit::ProductCard brimvaleCard()
{
    vantrel::appkit::ProductCard card;
    card.productName = "Brimvale";
    card.productSlug = "brimvale";
    card.productPage = "https://pellory.com/brimvale";
    card.updateSlug = "brimvale";
    card.productIdent = "Brimvale";
    return card;
}

/** The program's configuration, asking the server given, without a settings file. */
inline UpdateChecker::Config siteConfig (FakeServer& server, const juce::String& version = "1.0.0")
{
    auto config = vantrel::appkit::updateCheckerConfig (brimvaleCard(), version, {});
    config.makeRequest = server.factory();
    return config;
}

/** A GitHub-kind configuration of the repository "pellory/brimvale", asking the server given. */
inline UpdateChecker::Config gitHubConfig (FakeServer& server, const juce::String& tagPrefix = {})
{
    UpdateChecker::Config config;
    config.repo = "pellory/brimvale";
    config.tagPrefix = tagPrefix;
    config.productName = "Brimvale";
    config.version = "1.0.0";
    config.makeRequest = server.factory();
    return config;
}
} // namespace updatefixtures
