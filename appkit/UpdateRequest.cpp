/*
 * Runs one update check from address to parsed outcome. `checkForUpdate` picks the maker's site or
 * GitHub, refuses configuration values that would not fit plainly into an address, and then loops:
 * make a request, publish it, connect, read the body or find a redirect's target, withdraw the
 * request and destroy it. After the loop the body goes to the reader for its kind of endpoint. The
 * blocking calls run on the checking thread while `cancel` may come from another, which is why the
 * cancelled flag is atomic and the order of publishing matters.
 */
#include "appkit/UpdateChecker.h"

#include "appkit/ReleaseReply.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

namespace vantrel::appkit
{
class UpdateChecker::WebRequest final : public UpdateChecker::Request
{
public:
    WebRequest (const juce::URL& url, const juce::String& headers, int timeoutMs)
        : stream (url, false)
    {
        // JUCE's libcurl backend follows redirects to any host and names none it went through, so
        // none is followed here: the check reads the Location and follows only its own host's.
        stream.withExtraHeaders (headers).withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
    }

    // A cancel that arrives after publishing but before this call is caught by the flag, so no
    // connection is opened for it.
    bool connect() override { return ! cancelled.load() && stream.connect (nullptr); }

    int statusCode() override { return stream.getStatusCode(); }

    int read (void* buffer, int bytes) override
    {
        // A cancelled read looks like the end of the body; `finished` then answers false, so
        // `readBody` does not take the part it has as whole.
        if (cancelled.load())
            return 0;
        const int got = stream.read (buffer, bytes);
        if (got > 0)
            bytesRead += got;
        return got;
    }

    bool finished() override
    {
        if (cancelled.load() || stream.isError() || ! stream.isExhausted())
            return false;
        const juce::int64 total = stream.getTotalLength();
        // A compressed body arrives shorter than the length the server announced.
        const juce::String encoding = stream.getResponseHeaders()["Content-Encoding"].trim();
        // A negative total means no length is known, so reaching the stream's end is enough. With
        // 5000 bytes announced and 3000 read, the body counts as cut short, unless a
        // Content-Encoding such as gzip explains the difference.
        return total < 0 || (encoding.isNotEmpty() && ! encoding.equalsIgnoreCase ("identity")) || bytesRead >= total;
    }

    void cancel() override
    {
        // The exchange lets only the first caller reach the stream, however many threads cancel.
        if (! cancelled.exchange (true))
            stream.cancel();
    }

    // JUCE's header reader drops the first line after the status line as if it were the status
    // line; a Location lost that way leaves the redirect unfollowed, which is the safe side.
    juce::String location() override
    {
        return cancelled.load() ? juce::String() : stream.getResponseHeaders()["Location"].trim();
    }

private:
    juce::WebInputStream stream;
    std::atomic<bool> cancelled { false };
    juce::int64 bytesRead = 0;
};

namespace
{
constexpr const char* gitHubApiHost = "api.github.com";
constexpr const char* gitHubWebHost = "github.com";
// 1,048,576 bytes. `readBody` tests it before each read, so a body may end up to 1023 bytes above
// it.
constexpr int mostBodyBytes = 1 << 20;
constexpr int chunkBytes = 1024;
constexpr int mostRedirects = 3;

/** What one check sends: the address, the extra header lines, and the host it asks, the only one
    a redirect may lead to. */
struct Outgoing
{
    juce::URL url;
    juce::String headers;
    juce::String host;
};

bool isLowerAlnum (juce::juce_wchar c) noexcept { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The product is put into the query unescaped, so a character such as "&" or "#" would change the
// address; hence the narrow set.
bool isSiteProduct (const juce::String& product)
{
    if (product.isEmpty() || product.length() > 64 || product.startsWithChar ('-'))
        return false;
    for (auto c : product)
        if (! isLowerAlnum (c) && c != '-')
            return false;
    return true;
}

bool isRepositoryPart (const juce::String& part)
{
    // Refusing a leading dot also rules out "." and "..", which would climb in the API's path.
    if (part.isEmpty() || part.length() > 100 || part.startsWithChar ('.'))
        return false;
    for (auto c : part)
        if (! isLowerAlnum (c) && ! (c >= 'A' && c <= 'Z') && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

/** "owner/name" of GitHub's plain name characters: anything else would be spliced into the API's
    path. */
bool isRepository (const juce::String& repo)
{
    const int slash = repo.indexOfChar ('/');
    // A second slash lands in the second part and fails its character check, so "a/b/c" is
    // refused.
    return slash > 0 && isRepositoryPart (repo.substring (0, slash)) && isRepositoryPart (repo.substring (slash + 1));
}

juce::String userAgentLine (const UpdateChecker::Config& config)
{
    return "User-Agent: " + config.productName.removeCharacters (" \t") + "-UpdateChecker";
}

std::optional<Outgoing> siteRequest (const UpdateChecker::Config& config)
{
    if (! isSiteProduct (config.siteProduct) || updateSiteHost (config).isEmpty())
        return std::nullopt;
    // Only the three parsed integers enter the address, so no other character of the version text
    // can reach the query.
    const VersionNumbers running = parseVersion (config.version);
    const juce::String address = config.site + "/api/latest?product=" + config.siteProduct + "&v="
                                 + juce::String (running.major) + "." + juce::String (running.minor) + "."
                                 + juce::String (running.patch);
    return Outgoing { juce::URL (address), userAgentLine (config) + "\r\nAccept: application/json", updateSiteHost (config) };
}

std::optional<Outgoing> gitHubRequest (const UpdateChecker::Config& config)
{
    if (! isRepository (config.repo))
        return std::nullopt;
    // With a prefix the newest release may belong to another tag series, so a list is asked for;
    // one page of 20 is all that is read.
    const juce::String path = config.tagPrefix.isEmpty() ? "/releases/latest" : "/releases?per_page=20";
    return Outgoing { juce::URL ("https://" + juce::String (gitHubApiHost) + "/repos/" + config.repo + path),
                      userAgentLine (config) + "\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28",
                      gitHubApiHost };
}

bool isRedirect (int status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** Where a redirect's Location may be followed: an "https://" address on the host asked, or a path
    on it; none for any other, since another host's reply would be trusted as the site's. */
std::optional<juce::URL> redirectTarget (const juce::String& location, const juce::String& host)
{
    // "//other.example/" names another host, not a path.
    const bool path = location.startsWithChar ('/') && ! location.startsWith ("//");
    const juce::String address = path ? "https://" + host + location : location;
    if (! detail::isPageOnHost (address.toStdString(), host))
        return std::nullopt;
    return juce::URL (address);
}

/** The body as read and whether it arrived whole, in time. */
struct Body
{
    std::string bytes;
    bool complete = false;
};

Body readBody (UpdateChecker::Request& request, int timeoutMs)
{
    Body body;
    const juce::uint32 start = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the millisecond counter wraps round. The limit is
    // twice the time-out, 10 s for 5000, and is tested between reads, so it does not interrupt a
    // read that is blocking.
    const auto inTime = [start, limit = static_cast<juce::uint32> (2 * timeoutMs)]
    { return juce::Time::getMillisecondCounter() - start < limit; };

    char buffer[chunkBytes];
    while (body.bytes.size() < static_cast<std::size_t> (mostBodyBytes) && ! juce::Thread::currentThreadShouldExit() && inTime())
    {
        const int got = request.read (buffer, chunkBytes);
        if (got <= 0)
        {
            // The only place that sets `complete`: leaving through the loop's condition (size,
            // time or thread exit) keeps it false.
            body.complete = request.finished() && inTime();
            break;
        }
        body.bytes.append (buffer, static_cast<std::size_t> (std::min (got, chunkBytes)));
    }
    return body;
}
} // namespace

std::unique_ptr<UpdateChecker::Request> makeWebRequest (const juce::URL& url, const juce::String& headers, int timeoutMs)
{
    return std::make_unique<UpdateChecker::WebRequest> (url, headers, timeoutMs);
}

juce::String updateSiteHost (const UpdateChecker::Config& config)
{
    // This is the web host for texts and pages; GitHub requests and their redirects are held to
    // the API host in `Outgoing` instead.
    if (config.siteProduct.isEmpty())
        return gitHubWebHost;

    const juce::String& site = config.site;
    if (site.length() <= 8 || ! site.startsWith ("https://"))
        return {};
    const juce::String host = site.substring (8);
    if (host.length() > 253 || host.startsWithChar ('-') || host.startsWithChar ('.') || host.endsWithChar ('.'))
        return {};
    // Refusing ":" and "/" means a site with a port, a path or even a trailing slash gives an
    // empty host, and `siteRequest` then sends nothing.
    for (auto c : host)
        if (! isLowerAlnum (c) && c != '-' && c != '.')
            return {};
    return host;
}

juce::String releasePageFallback (const UpdateChecker::Config& config)
{
    if (config.siteProduct.isNotEmpty())
        return config.productPage.isNotEmpty() ? config.productPage : config.site;
    return "https://" + juce::String (gitHubWebHost) + "/" + config.repo
           + (config.tagPrefix.isEmpty() ? "/releases/latest" : "/releases");
}

UpdateChecker::Result checkForUpdate (const UpdateChecker::Config& config,
                                      const std::function<bool (UpdateChecker::Request*)>& publish)
{
    const bool siteKind = config.siteProduct.isNotEmpty();
    const auto outgoing = siteKind ? siteRequest (config) : gitHubRequest (config);
    if (! outgoing)
        return {};

    // Clamped here too, since this function can be called without an `UpdateChecker`; it also
    // keeps the doubling in `readBody` far from overflow.
    const int timeoutMs = juce::jlimit (1000, 30000, config.timeoutMs);
    UpdateChecker::Result result;
    Body body;
    juce::URL address = outgoing->url;
    // Three redirects allow four requests in all. A fourth redirect leaves `next` empty, so the
    // loop ends with an empty body.
    for (int redirects = 0;; ++redirects)
    {
        std::unique_ptr<UpdateChecker::Request> request =
            config.makeRequest ? config.makeRequest (address, outgoing->headers, timeoutMs)
                               : makeWebRequest (address, outgoing->headers, timeoutMs);
        // Giving up on a later hop still reports `reached` from an earlier one.
        if (request == nullptr || (publish && ! publish (request.get())))
            return result;

        const bool connected = request->connect();
        result.reached = result.reached || connected;
        const int status = connected ? request->statusCode() : 0;
        std::optional<juce::URL> next;
        if (status == 200)
            body = readBody (*request, timeoutMs);
        else if (isRedirect (status) && redirects < mostRedirects)
            next = redirectTarget (request->location(), outgoing->host);

        // Withdraw before destroying: the checker's destructor cancels whatever is published, and
        // would otherwise call into a deleted request.
        if (publish)
            publish (nullptr);
        request.reset();
        if (! next || juce::Thread::currentThreadShouldExit())
            break;
        address = *next;
    }

    // Any final status but 200 ends here with an empty body, so the outcome says at most that the
    // server was reached.
    if (juce::Thread::currentThreadShouldExit() || body.bytes.empty())
        return result;

    // The site's reply must have arrived whole, while GitHub's reader accepts one cut short by
    // size or time.
    if (siteKind)
        result = body.complete ? detail::readSiteReply (body.bytes, config) : UpdateChecker::Result {};
    else
        result = detail::readGitHubReply (body.bytes, config);
    // The assignments above replaced the whole result, and the readers leave `reached` false; a
    // non-empty body proves the connection was opened.
    result.reached = true;
    return result;
}
} // namespace vantrel::appkit
