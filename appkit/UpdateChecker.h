#pragma once

#include "appkit/ProductCard.h"

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel::appkit
{
/** Asks, at most once a day and on demand, whether a release newer than the running version is
    out: one check at a time on a thread of its own, whose outcome is handed back to the message
    thread. It keeps the newest version seen, the time of the last check and the automatic-check
    switch in the application's settings file. Its listeners hear, on the message thread and at
    once, when a check's outcome changed what `hasNewerRelease` answers, so nothing has to keep
    asking. Construction, `start`, `maybeAutoCheck`, `hasNewerRelease`, the listeners and
    destruction belong to the message thread. */
class UpdateChecker final : public juce::ChangeBroadcaster, private juce::Thread, private juce::AsyncUpdater
{
public:
    /** One HTTP GET in flight. */
    class Request
    {
    public:
        virtual ~Request() = default;
        /** Opens the connection and sends the request; blocks. */
        virtual bool connect() = 0;
        /** The HTTP status. */
        virtual int statusCode() = 0;
        /** Up to `bytes` bytes of the body; 0 or less at its end or on a failure. Blocks. */
        virtual int read (void* buffer, int bytes) = 0;
        /** The body was received whole. */
        virtual bool finished() = 0;
        /** Makes the blocking calls return; any thread may call it. */
        virtual void cancel() = 0;
        /** Where a redirect points (its "Location" header) once connected; empty when none. A
            request never follows a redirect itself: the check decides which it follows. */
        virtual juce::String location() { return {}; }
    };

    /** The built-in request: an HTTPS GET through `juce::WebInputStream`, made when the
        configuration gives no `makeRequest`; it follows no redirect. */
    class WebRequest;

    /** What the checker asks where, and where it keeps what it learnt. */
    struct Config
    {
        /** The GitHub repository, "owner/name", for the GitHub kind of endpoint. */
        juce::String repo;
        /** When not empty, releases are read as a list and only tags with this prefix count. */
        juce::String tagPrefix;
        /** The product's name without blanks: the thread's name and the User-Agent. */
        juce::String productName;
        /** The running version: three numbers joined by dots, an optional leading "v". */
        juce::String version;
        /** The application's settings file; may give null. */
        std::function<juce::PropertiesFile*()> settings;
        juce::String lastSeenKey = "updateLastSeenLatest";
        juce::String lastCheckKey = "updateLastCheckEpoch";
        juce::String autoCheckKey = "updateAutoCheck";
        /** The least time between two automatic checks. */
        std::int64_t intervalMs = 86'400'000;
        /** The connection's time-out; kept within 1000..30000 by the checker. */
        int timeoutMs = 5000;
        /** The product at the maker's site; when not empty the maker's site is asked, not GitHub. */
        juce::String siteProduct;
        /** The maker's site, an "https://" address. */
        juce::String site;
        /** The product's page: where a release is downloaded when the reply names no page. */
        juce::String productPage;
        /** Makes the request in place of the built-in HTTP one (tests); may be empty. */
        std::function<std::unique_ptr<Request> (const juce::URL& url, const juce::String& headers, int timeoutMs)> makeRequest;
        /** The time now in milliseconds since 1970 (tests); when empty, the system's clock. */
        std::function<std::int64_t()> clock;
    };

    /** The outcome of one check; all empty when the check could not run or was abandoned. */
    struct Result
    {
        /** A valid latest release was read. */
        bool found = false;
        /** It is newer than the running version. */
        bool newer = false;
        /** Its version, three numbers joined by dots, no "v". */
        juce::String version;
        /** Where it is downloaded. */
        juce::String url;
        /** The release's name, or the site's release notes, cleaned. */
        juce::String name;
        /** The connection to the server was opened. */
        bool reached = false;
    };

    using Callback = std::function<void (const Result&)>;

    /** A checker of the configuration; it starts no check. A stored newest version that is not
        newer than the running one is forgotten. */
    explicit UpdateChecker (Config config);
    /** Stops a running check, waiting for its thread at most the time-out and 3 s; a callback
        not yet called is never called. */
    ~UpdateChecker() override;

    UpdateChecker (const UpdateChecker&) = delete;
    UpdateChecker& operator= (const UpdateChecker&) = delete;

    /** Starts a check when the automatic check is on and a day (the interval) has passed since
        the last one, or the stored time of the last one lies ahead of now (a clock set back);
        true when it started one. */
    bool maybeAutoCheck (Callback callback);
    /** Starts a check now, unless one runs or its outcome waits to be handed over; the callback
        replaces any given before and is called once, on the message thread, with the outcome. */
    void start (Callback callback);
    /** The stored newest version is newer than the running one. */
    bool hasNewerRelease() const;
    /** The configuration, its time-out kept in range. */
    const Config& config() const noexcept { return settingsOfCheck; }

private:
    void run() override;
    void handleAsyncUpdate() override;
    std::int64_t now() const;

    Config settingsOfCheck;
    Callback callback;
    Result pending;
    juce::CriticalSection inFlightLock;
    Request* inFlight = nullptr;
};

/** The maker's site the program asks unless it is given another. */
inline constexpr const char* makerSiteAddress = "https://pellory.com";

/** The configuration of this program's checker: the keys, the day's interval and the 5 s time-out,
    the maker's site, and the product's names and page from the card. */
UpdateChecker::Config updateCheckerConfig (const ProductCard& card, const juce::String& version,
                                           std::function<juce::PropertiesFile*()> settings,
                                           const juce::String& site = makerSiteAddress);

/** Whether `candidate` is valid version text, not 0.0.0, and newer than `current` (always, when
    `current` is not valid version text). */
bool isNewerVersion (const juce::String& candidate, const juce::String& current);

/** Major, minor and patch of a version text. */
struct VersionNumbers
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

/** The three numbers of a version text: an optional "v", dot-separated digit groups up to the
    first other character; missing groups are 0, a group of more than six digits makes 0.0.0. */
VersionNumbers parseVersion (const juce::String& text);

/** The host texts show as "{site}" and a maker's-site reply must point at; empty when the site is
    no plain "https://" address of a lower-case host. */
juce::String updateSiteHost (const UpdateChecker::Config& config);

/** The download page used when a reply names none. */
juce::String releasePageFallback (const UpdateChecker::Config& config);

/** The built-in request of the address, the extra header lines and the connection's time-out. */
std::unique_ptr<UpdateChecker::Request> makeWebRequest (const juce::URL& url, const juce::String& headers, int timeoutMs);

/** One check, as the checker's thread runs it. A redirect is followed, at most three times, only
    to an "https://" address on the host first asked; any other ends the check with nothing found.
    `publish` is handed each request in flight before it connects (and null once it is gone), and
    answers false when the check must give up. */
UpdateChecker::Result checkForUpdate (const UpdateChecker::Config& config,
                                      const std::function<bool (UpdateChecker::Request*)>& publish);
} // namespace vantrel::appkit
