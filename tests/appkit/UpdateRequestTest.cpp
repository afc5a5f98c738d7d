/*
 * Runs single update checks against a fake server and asserts on two things: the Result that comes
 * back and the requests the server recorded. A test sets the server's `answer`, which serves any
 * address, and may put entries in `answers`, which take precedence for the exact address used as
 * key; then it builds a Config bound to that server and passes it to `check`. In the results
 * `reached` says that a connection was made, while `found` says that a usable release was read, so
 * a refused reply gives reached without found. The checks follow one of two routes, the maker's
 * own site or GitHub's API, and the site's replies are held to stricter rules. The last test
 * covers version parsing and comparison with no server at all.
 */
#include "appkit/UpdateChecker.h"

#include "FakeUpdateServer.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::appkit;
using namespace updatefixtures;

namespace
{
/** One check as the checker's thread runs it, with nothing to cancel it. */
UpdateChecker::Result check (const UpdateChecker::Config& config)
{
    // The callback is handed the request before it connects, and its return value decides whether
    // the check goes on. Returning true here lets each check run to its end; the test that returns
    // false shows the other path.
    return checkForUpdate (config, [] (UpdateChecker::Request*) { return true; });
}

/** One check of the maker's site answering the body with status 200. */
UpdateChecker::Result siteAnswers (const std::string& body, const juce::String& version = "1.0.0")
{
    // The server is gone once this helper returns, so a test that also looks at the recorded
    // requests or the bytes read has to build its own.
    auto server = std::make_shared<FakeServer>();
    server->answer.body = body;
    return check (siteConfig (*server, version));
}

// The notes are pasted in as raw JSON, so the caller brings the quotes. That is what allows null,
// a bare 3 or a string left open to be tried.
std::string withNotes (const std::string& notes)
{
    return R"({"schema":1,"latest":"1.2.0","outdated":true,"notes":)" + notes + "}";
}

// Unlike withNotes, this adds the quotes itself and escapes nothing, so an address passed in must
// hold no quote or backslash if the object is to stay valid.
std::string withUrl (const std::string& url)
{
    return R"({"schema":1,"latest":"1.2.0","outdated":true,"url":")" + url + "\"}";
}

/** An object of `count` members: the three required and as many others as it takes. */
std::string withMembers (int count)
{
    std::string text = R"({"schema":1,"latest":"1.2.0","outdated":true)";
    // Counting starts at 3 for the members already written: withMembers (32) appends k3 to k31,
    // which is 29 more and 32 in all. A count below 3 still gives the three required ones.
    for (int i = 3; i < count; ++i)
        text += ",\"k" + std::to_string (i) + "\":" + std::to_string (i);
    return text + "}";
}

// The page a site check reports when the reply carries no url or one that is refused.
const char* const productPage = "https://pellory.com/brimvale";
} // namespace

// The running version is normalised before it goes into the query: a leading v or V is dropped and
// missing parts become zero, so "v1.2" is sent as v=1.2.0.
TEST (UpdateRequest, SiteRequestNamesProductAndRunningVersionWithItsHeaders)
{
    const struct
    {
        const char* version;
        const char* url;
    } cases[] = {
        { "1.0.0", "https://pellory.com/api/latest?product=brimvale&v=1.0.0" },
        { "v1.2", "https://pellory.com/api/latest?product=brimvale&v=1.2.0" },
        { "V10.20.30", "https://pellory.com/api/latest?product=brimvale&v=10.20.30" },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        // What the reply says doesn't matter here; a 404 ends the check right after the one
        // request under test.
        server->answer.status = 404;
        (void) check (siteConfig (*server, one.version));
        const auto sent = server->requests();
        // An ASSERT and not an EXPECT, because sent[0] is read next and would be out of bounds if
        // nothing had been sent.
        ASSERT_EQ (sent.size(), 1u) << one.version;
        EXPECT_EQ (sent[0].url, one.url);
        EXPECT_EQ (sent[0].headers, "User-Agent: Brimvale-UpdateChecker\r\nAccept: application/json");
        EXPECT_EQ (sent[0].timeoutMs, 5000);
    }
}

// The smallest accepted reply has just the three required members. With no url the product page is
// given, and with no notes the name stays empty.
TEST (UpdateRequest, PlainSiteReplyGivesTheNewerReleaseOnTheProductPage)
{
    const auto result = siteAnswers (R"({"schema":1,"latest":"1.2.0","outdated":true})");
    EXPECT_TRUE (result.found);
    EXPECT_TRUE (result.newer);
    EXPECT_TRUE (result.reached);
    EXPECT_EQ (result.version, "1.2.0");
    EXPECT_EQ (result.url, productPage);
    EXPECT_EQ (result.name, "");
}

// Unknown members with plain values are ignored, member order and JSON white space don't matter,
// and a bad url costs only the url: the release is still found and the product page takes its
// place. That holds for a foreign host, a port, plain http, a blank, an overlong address and even
// a url that is a number.
TEST (UpdateRequest, AcceptedSiteRepliesAndWhatTheyGive)
{
    const struct
    {
        std::string body;
        const char* version;
        // Worked out from `latest` against the running 1.0.0, not taken from the reply's
        // `outdated`: the row with 1.2.0 and outdated false still expects true. 0.9.12 is found
        // but not newer.
        bool newer;
        const char* url;
        const char* name;
    } cases[] = {
        { R"({"schema":1,"latest":"1.0.0","outdated":false})", "1.0.0", false, productPage, "" },
        { R"({"schema":1,"latest":"0.9.12","outdated":false})", "0.9.12", false, productPage, "" },
        { " \r\n\t{ \"outdated\" : true , \"latest\" : \"10.0.0\" , \"schema\" : 1 }\n ", "10.0.0", true, productPage, "" },
        { R"({"schema":1,"latest":"1.2.0","outdated":false,"extra":"x","n":null,"t":false})", "1.2.0", true, productPage, "" },
        { withNotes ("null"), "1.2.0", true, productPage, "" },
        { withNotes (R"("  Fixes\t\u202Eall\r\n ")"), "1.2.0", true, productPage, "Fixes all" },
        { withNotes (R"("a\u0007b\u200Bc\uFEFFd\u0085e\n\nf")"), "1.2.0", true, productPage, "abcde\n\nf" },
        { withNotes (R"("\ud83c\udfb5 \u00e9\/\"\\")"), "1.2.0", true, productPage, "\xf0\x9f\x8e\xb5 \xc3\xa9/\"\\" },
        { withNotes ("\"" + std::string (1500, 'n') + "\""), "1.2.0", true, productPage, nullptr },
        { withUrl ("https://pellory.com/brimvale/download?from=1.0.0#mac"), "1.2.0", true,
          "https://pellory.com/brimvale/download?from=1.0.0#mac", "" },
        { withUrl ("https://PELLORY.com/get"), "1.2.0", true, "https://PELLORY.com/get", "" },
        { withUrl ("https://pellory.com"), "1.2.0", true, "https://pellory.com", "" },
        { withUrl ("https://evil.example/brimvale"), "1.2.0", true, productPage, "" },
        { withUrl ("https://pellory.com:8443/brimvale"), "1.2.0", true, productPage, "" },
        { withUrl ("http://pellory.com/brimvale"), "1.2.0", true, productPage, "" },
        { withUrl ("https://pellory.com.evil.example/"), "1.2.0", true, productPage, "" },
        { withUrl ("https://pellory.com@evil.example/"), "1.2.0", true, productPage, "" },
        { withUrl ("https://pellory.com/a b"), "1.2.0", true, productPage, "" },
        { withUrl ("https://pellory.com/" + std::string (2100, 'a')), "1.2.0", true, productPage, "" },
        { R"({"schema":1,"latest":"1.2.0","outdated":true,"url":7})", "1.2.0", true, productPage, "" },
        { withMembers (32), "1.2.0", true, productPage, "" },
    };
    for (const auto& one : cases)
    {
        const auto result = siteAnswers (one.body);
        EXPECT_TRUE (result.found) << one.body;
        EXPECT_TRUE (result.reached) << one.body;
        EXPECT_EQ (result.version, one.version) << one.body;
        EXPECT_EQ (result.newer, one.newer) << one.body;
        EXPECT_EQ (result.url, one.url) << one.body;
        // fromUTF8 is needed because one expected name holds bytes above ASCII, which
        // juce::String's plain const char* constructor isn't meant to take.
        const juce::String name = one.name != nullptr ? juce::String::fromUTF8 (one.name) : juce::String (std::string (1000, 'n'));
        EXPECT_EQ (result.name, name) << one.body;
    }
}

// One broken rule rejects the whole reply. `latest` must be exactly three numbers without prefix,
// leading zeros or more than six digits, and not 0.0.0; `schema` must be the literal integer 1, so
// 1.0 and 1e0 fail too. A repeated member, a 33rd member, a nested list or object under any name,
// and anything but white space after the object are refused as well. Notes of a wrong type reject
// the reply, whereas a wrong url is merely replaced.
TEST (UpdateRequest, RejectedSiteRepliesFindNothingButReachedTheSite)
{
    // The notes rows cover broken escapes, lone surrogates and bytes that aren't well-formed
    // UTF-8. The row that appends '\0' works because adding a char to a std::string keeps the zero
    // byte in its length; the site's reader counts that byte as trailing content.
    const std::string rejected[] = {
        R"({"schema":1,"latest":"1.02.0","outdated":true})",
        R"({"schema":1,"latest":"v1.2.0","outdated":true})",
        R"({"schema":1,"latest":"1.2","outdated":true})",
        R"({"schema":1,"latest":"0.0.0","outdated":true})",
        R"({"schema":1,"latest":"1.2.0.0","outdated":true})",
        R"({"schema":1,"latest":"1234567.0.0","outdated":true})",
        R"({"schema":1,"latest":" 1.2.0","outdated":true})",
        R"({"schema":1,"latest":120,"outdated":true})",
        R"({"schema":2,"latest":"1.2.0","outdated":true})",
        R"({"schema":"1","latest":"1.2.0","outdated":true})",
        R"({"schema":1.0,"latest":"1.2.0","outdated":true})",
        R"({"schema":1e0,"latest":"1.2.0","outdated":true})",
        R"({"schema":01,"latest":"1.2.0","outdated":true})",
        R"({"latest":"1.2.0","outdated":true})",
        R"({"schema":1,"outdated":true})",
        R"({"schema":1,"latest":"1.2.0"})",
        R"({"schema":1,"latest":"1.2.0","outdated":"yes"})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"latest":"1.3.0"})",
        withMembers (33),
        R"({"schema":1,"latest":"1.2.0","outdated":true,"list":[]})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"more":{}})",
        R"({"schema":1,"latest":"1.2.0","outdated":true} x)",
        R"({"schema":1,"latest":"1.2.0","outdated":true}{})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,})",
        R"({"schema":1,"latest":"1.2.0","outdated":true)",
        R"([{"schema":1,"latest":"1.2.0","outdated":true}])",
        withNotes ("3"),
        withNotes ("true"),
        withNotes ("\"a\x01\""),
        withNotes (R"("\x41")"),
        withNotes (R"("\u0000")"),
        withNotes (R"("\udc00")"),
        withNotes (R"("\ud83c")"),
        withNotes (R"("\ud83cx")"),
        withNotes (R"("\u12G4")"),
        withNotes ("\"\xc0\xaf\""),
        withNotes ("\"\xed\xa0\x80\""),
        withNotes ("\"\xf4\x90\x80\x80\""),
        withNotes ("\"\xe2\x82\""),
        withNotes ("\"open"),
        R"({"schema":1,"latest":"1.2.0","outdated":true,"big":9007199254740992})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"n":-})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"n":1.})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"n":.5})",
        R"({"schema":1,"latest":"1.2.0","outdated":true,"n":+1})",
        R"({"schema":1,"latest":"1.2.0","outdated":True})",
        R"({'schema':1,"latest":"1.2.0","outdated":true})",
        R"({schema:1,"latest":"1.2.0","outdated":true})",
        std::string (R"({"schema":1,"latest":"1.2.0","outdated":true})") + '\0',
        "{}",
        "null",
        "\xef\xbb\xbf{\"schema\":1,\"latest\":\"1.2.0\",\"outdated\":true}",
    };
    for (const auto& body : rejected)
    {
        const auto result = siteAnswers (body);
        EXPECT_FALSE (result.found) << body;
        // The server did answer, so reached stays true although nothing usable came of it.
        EXPECT_TRUE (result.reached) << body;
        // Version and url stay empty even where the bad part comes after a valid `latest`, so a
        // rejected reply leaves no half-filled result.
        EXPECT_EQ (result.version, "") << body;
        EXPECT_EQ (result.url, "") << body;
    }
}

// Numbers that are valid JSON keep a reply valid whatever they are, so long as no rule names them.
TEST (UpdateRequest, NumbersOfTheJsonGrammarAreRead)
{
    // The literals are pasted in unquoted, so the parser sees them exactly as written. Whole
    // numbers are accepted up to 9007199254740991 either side of zero, and one more is in the
    // rejected table above; 1e999 passes although it is too large for a double.
    for (const char* number : { "0", "-0", "9007199254740991", "-9007199254740991", "1.5", "-0.25e-3", "2E+8", "1e999" })
        EXPECT_TRUE (siteAnswers (std::string (R"({"schema":1,"latest":"1.2.0","outdated":true,"n":)") + number + "}").found)
            << number;
}

// The body is valid in most rows, which leaves the status, the connection or the incomplete read
// as the one reason for finding nothing.
TEST (UpdateRequest, StatusOtherThanOkOrAnUnfinishedBodyFindsNothing)
{
    const struct
    {
        bool connects;
        int status;
        // False for a reply that breaks off: even when the bytes received form a valid object, the
        // check must not use them.
        bool whole;
        std::string body;
        // False just for the row that doesn't connect; its status of 200 and valid body count for
        // nothing.
        bool reached;
    } cases[] = {
        { true, 304, true, R"({"schema":1,"latest":"1.2.0","outdated":true})", true },
        { true, 404, true, "", true },
        { true, 500, true, R"({"schema":1,"latest":"1.2.0","outdated":true})", true },
        { true, 200, true, "", true },
        { true, 200, false, R"({"schema":1,"latest":"1.2.0","outdated":true})", true },
        { false, 200, true, R"({"schema":1,"latest":"1.2.0","outdated":true})", false },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        // Filled by position: Answer takes the body before the whole flag, the reverse of the
        // table's order.
        server->answer = { one.connects, one.status, one.body, one.whole, false };
        const auto result = check (siteConfig (*server));
        EXPECT_FALSE (result.found) << one.status;
        EXPECT_EQ (result.reached, one.reached) << one.status;
        EXPECT_EQ (result.url, "") << one.status;
        // One request in every row, so a failed check isn't repeated, not even after a 500.
        EXPECT_EQ (server->requests().size(), 1u);
    }
}

// The reply's size is bounded: a body of a mebibyte (a valid object padded with blanks) is never
// read whole, and no more than that is asked for.
TEST (UpdateRequest, ReplyOfAMebibyteIsCutOffAndRejected)
{
    const std::string reply = R"({"schema":1,"latest":"1.2.0","outdated":true})";
    // Exactly the limit of 1048576 bytes, and 5000 more, to show that reaching the limit is
    // already too much.
    for (std::size_t size : { std::size_t { 1 } << 20, (std::size_t { 1 } << 20) + 5000 })
    {
        auto server = std::make_shared<FakeServer>();
        // Trailing blanks are allowed JSON white space, so size alone can make this reply fail.
        server->answer.body = reply + std::string (size - reply.size(), ' ');
        const auto result = check (siteConfig (*server));
        EXPECT_FALSE (result.found) << size;
        EXPECT_TRUE (result.reached);
        // The same 1048576 bytes for both sizes: in the larger case the remaining 5000 are left
        // unread.
        EXPECT_EQ (server->bytesRead.load(), std::size_t { 1 } << 20);
    }

    auto server = std::make_shared<FakeServer>();
    // 1048575 bytes in all, the largest reply that is accepted.
    server->answer.body = reply + std::string ((std::size_t { 1 } << 20) - 1 - reply.size(), ' ');
    EXPECT_TRUE (check (siteConfig (*server)).found) << "one byte less is read whole";
}

TEST (UpdateRequest, SiteThatIsNoPlainHttpsHostOrABadProductSendsNothing)
{
    const struct
    {
        const char* site;
        const char* product;
    } cases[] = {
        { "https://Pellory.com", "brimvale" },
        { "https://pellory.com:443", "brimvale" },
        { "https://pellory.com.", "brimvale" },
        { "https://pellory.com/", "brimvale" },
        { "https://user@pellory.com", "brimvale" },
        { "https://.pellory.com", "brimvale" },
        { "https://-pellory.com", "brimvale" },
        { "http://pellory.com", "brimvale" },
        { "https://", "brimvale" },
        { "", "brimvale" },
        { "https://pellory.com", "Brimvale" },
        { "https://pellory.com", "-brimvale" },
        { "https://pellory.com", "brim vale" },
        { "https://pellory.com", "brimvale&v=9.9.9" },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        // Starts from a config that works and replaces two fields, so a refusal can only come from
        // the site or the product.
        auto config = siteConfig (*server);
        config.site = one.site;
        config.siteProduct = one.product;
        const auto result = check (config);
        EXPECT_TRUE (server->requests().empty()) << one.site << " " << one.product;
        // Nothing was sent, so unlike a rejected reply this leaves reached false too.
        EXPECT_FALSE (result.found || result.reached) << one.site;
    }

    // Built by hand with nothing but the site, the product and the request factory, which is all a
    // site check needs to send its request.
    UpdateChecker::Config longProduct;
    longProduct.site = "https://pellory.com";
    longProduct.siteProduct = juce::String::repeatedString ("a", 65);
    auto server = std::make_shared<FakeServer>();
    longProduct.makeRequest = server->factory();
    (void) check (longProduct);
    EXPECT_TRUE (server->requests().empty());
    // 64 characters is the longest product accepted. Both checks share one server, so the single
    // request counted below belongs to this one, and it also shows that length was what stopped
    // the 65.
    longProduct.siteProduct = juce::String::repeatedString ("a", 64);
    (void) check (longProduct);
    EXPECT_EQ (server->requests().size(), 1u);
}

// The same Config is changed step by step, so each expectation depends on the lines before it.
TEST (UpdateRequest, SiteHostAndFallbackPage)
{
    UpdateChecker::Config config;
    config.siteProduct = "brimvale";
    config.site = "https://pellory.com";
    config.productPage = productPage;
    EXPECT_EQ (updateSiteHost (config), "pellory.com");
    EXPECT_EQ (releasePageFallback (config), productPage);
    // Without a product page the fallback is the site itself.
    config.productPage = {};
    EXPECT_EQ (releasePageFallback (config), "https://pellory.com");
    // A port makes the site unusable, and the host comes back empty instead of with the port cut
    // off.
    config.site = "https://pellory.com:8443";
    EXPECT_EQ (updateSiteHost (config), "");

    // Clearing the product is what switches to GitHub; `site` is still set at this point and no
    // longer matters.
    config.siteProduct = {};
    config.repo = "pellory/brimvale";
    EXPECT_EQ (updateSiteHost (config), "github.com");
    EXPECT_EQ (releasePageFallback (config), "https://github.com/pellory/brimvale/releases/latest");
    // With a tag prefix the fallback is the list of releases, since the repository's latest one
    // may carry another prefix.
    config.tagPrefix = "app-";
    EXPECT_EQ (releasePageFallback (config), "https://github.com/pellory/brimvale/releases");
}

// Without a prefix the check asks for the one latest release; with a prefix it asks for a list of
// 20 and picks from it. The headers are the same for both.
TEST (UpdateRequest, GitHubRequestsTheLatestReleaseOrAListWithItsHeaders)
{
    for (const char* prefix : { "", "app-" })
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.status = 404;
        (void) check (gitHubConfig (*server, prefix));
        const auto sent = server->requests();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].url, juce::String (prefix).isEmpty()
                                    ? "https://api.github.com/repos/pellory/brimvale/releases/latest"
                                    : "https://api.github.com/repos/pellory/brimvale/releases?per_page=20");
        EXPECT_EQ (sent[0].headers, "User-Agent: Brimvale-UpdateChecker\r\nAccept: application/vnd.github+json\r\n"
                                    "X-GitHub-Api-Version: 2022-11-28");
    }

    // A repo must be exactly an owner and a name. Since both go into the address path, ".." and
    // "?" would change which address is asked, so these are refused before a request is sent.
    for (const char* repo : { "", "pellory", "pellory/", "/brimvale", "a/b/c", "pellory/..", "pellory/brim vale", "pe?llory/b" })
    {
        auto server = std::make_shared<FakeServer>();
        auto config = gitHubConfig (*server);
        config.repo = repo;
        EXPECT_FALSE (check (config).reached) << repo;
        EXPECT_TRUE (server->requests().empty()) << repo;
    }
}

// Tags are read more leniently than the site's `latest`: one v or V and outer white space are
// dropped, but three numbers are still required, so "2.0" and "vv2.0.0" find nothing. A page that
// isn't https on github.com itself is replaced by the fallback and the release still counts.
TEST (UpdateRequest, GitHubLatestReleaseTagsAndPages)
{
    const char* const ownPage = "https://github.com/pellory/brimvale/releases/tag/v2.0.0";
    const char* const fallback = "https://github.com/pellory/brimvale/releases/latest";
    const struct
    {
        const char* tag;
        const char* page;
        bool found;
        const char* version;
        const char* url;
    } cases[] = {
        { "V2.0.0", ownPage, true, "2.0.0", ownPage },
        { "v2.0.0", ownPage, true, "2.0.0", ownPage },
        { " 2.0.0\n", ownPage, true, "2.0.0", ownPage },
        { "1.0.0", ownPage, true, "1.0.0", ownPage },
        { "release-2", ownPage, false, "", "" },
        { "2.0", ownPage, false, "", "" },
        { "vv2.0.0", ownPage, false, "", "" },
        { "2.0.0", "https://evil.example/brimvale.dmg", true, "2.0.0", fallback },
        { "2.0.0", "http://github.com/pellory/brimvale", true, "2.0.0", fallback },
        { "2.0.0", "https://github.com.evil.example/x", true, "2.0.0", fallback },
        { "2.0.0", "https://github.com:444/x", true, "2.0.0", fallback },
        { "2.0.0", "javascript:alert(1)", true, "2.0.0", fallback },
        { "2.0.0", "", true, "2.0.0", fallback },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.body = ("{\"tag_name\":" + juce::JSON::toString (juce::String (one.tag))
                               + ",\"html_url\":" + juce::JSON::toString (juce::String (one.page))
                               + R"(,"name":"Brimvale\t2\u200b"})")
                                  .toStdString();

        const auto result = check (gitHubConfig (*server));
        EXPECT_EQ (result.found, one.found) << one.tag;
        EXPECT_TRUE (result.reached);
        EXPECT_EQ (result.version, one.version) << one.tag;
        EXPECT_EQ (result.url, one.url) << one.tag << " " << one.page;
        // The running version is 1.0.0, so the release tagged 1.0.0 is found without being newer.
        EXPECT_EQ (result.newer, juce::String (one.version) == "2.0.0") << one.tag;
        EXPECT_EQ (result.name, one.found ? "Brimvale 2" : "") << one.tag;
    }
}

// Entries that don't count are skipped one by one and don't spoil the list, whereas a body that is
// no list gives nothing.
TEST (UpdateRequest, GitHubListPicksTheHighestCountingTagOfThePrefix)
{
    // 1.4.0 is a draft, 1.5.0 a prerelease, and the draft flag of 1.6.0 is no boolean, so all
    // three drop out. So do the tag without the prefix, the bare prefix, 0.0.0, the two-part
    // version and the entry that is a mere string. That leaves 1.3.9 and 1.3.10 twice; parts
    // compare as numbers, so 10 beats 9.
    const std::string list = R"([
        {"tag_name":"app-v1.4.0","draft":true,"html_url":"https://github.com/r/4"},
        {"tag_name":"app-1.5.0","prerelease":true,"html_url":"https://github.com/r/5"},
        {"tag_name":"app-1.6.0","draft":"no","html_url":"https://github.com/r/6"},
        {"tag_name":"app-1.3.9","draft":false,"prerelease":false,"html_url":"https://github.com/r/9"},
        {"tag_name":"app-1.3.10","html_url":"https://github.com/r/10","name":"Ten"},
        {"tag_name":"app-v1.3.10","html_url":"https://github.com/r/10-again"},
        {"tag_name":"other-9.0.0","html_url":"https://github.com/r/other"},
        {"tag_name":"app-","html_url":"https://github.com/r/empty"},
        {"tag_name":"app-0.0.0","html_url":"https://github.com/r/zero"},
        {"tag_name":"app-2.0","html_url":"https://github.com/r/short"},
        "app-9.9.9"
    ])";
    auto server = std::make_shared<FakeServer>();
    server->answer.body = list;
    const auto result = check (gitHubConfig (*server, "app-"));
    EXPECT_TRUE (result.found);
    EXPECT_TRUE (result.newer);
    EXPECT_EQ (result.version, "1.3.10");
    // Two entries have version 1.3.10, and the earlier one is kept.
    EXPECT_EQ (result.url, "https://github.com/r/10");
    EXPECT_EQ (result.name, "Ten");

    // An entry without a page gets the fallback, here the list of releases because a prefix is
    // set. The last row is a single object, which is what the request without a prefix would
    // expect.
    const struct
    {
        std::string body;
        const char* version;
        const char* url;
    } others[] = {
        { R"([{"tag_name":"app-v2.0.0"}])", "2.0.0", "https://github.com/pellory/brimvale/releases" },
        { R"([{"tag_name":"other-2.0.0"}])", "", "" },
        { R"([])", "", "" },
        { R"({"tag_name":"app-2.0.0"})", "", "" },
    };
    for (const auto& one : others)
    {
        server = std::make_shared<FakeServer>();
        server->answer.body = one.body;
        const auto picked = check (gitHubConfig (*server, "app-"));
        EXPECT_EQ (picked.found, juce::String (one.version).isNotEmpty()) << one.body;
        EXPECT_EQ (picked.version, one.version) << one.body;
        EXPECT_EQ (picked.url, one.url) << one.body;
    }
}

// Malformed UTF-8 in the name alone rejects the whole body, though the tag is fine. Nesting is
// limited: 200000 open brackets must fail without exhausting the stack, and 100 levels in a member
// nobody reads are refused as well.
TEST (UpdateRequest, GitHubBodyThatIsNoJsonOrNoUtf8FindsNothing)
{
    const std::string bodies[] = {
        "{\"tag_name\":\"2.0.0\",\"name\":\"\xc0\xaf\"}",
        "{\"tag_name\":\"2.0.0\",\"name\":\"\xed\xa0\x80\"}",
        R"({"tag_name":"2.0.0")",
        "[\"2.0.0\"]",
        "\"2.0.0\"",
        std::string (200000, '[') + std::string (200000, ']'),
        "{\"tag_name\":\"2.0.0\",\"more\":" + std::string (100, '[') + std::string (100, ']') + "}",
    };
    for (const auto& body : bodies)
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.body = body;
        const auto result = check (gitHubConfig (*server));
        // Cut to 60 characters because one of the bodies is 400000 bytes long.
        EXPECT_FALSE (result.found) << body.substr (0, 60);
        EXPECT_TRUE (result.reached);
    }

    // The text ends at a zero byte: what follows it is not read.
    auto server = std::make_shared<FakeServer>();
    // 0xff can't occur in UTF-8, so finding the release proves that the check of the bytes stops
    // at the zero too. The site's reader differs: it rejects a reply with a zero byte after the
    // object.
    server->answer.body = std::string (R"({"tag_name":"2.0.0"})") + '\0' + "\xff garbage";
    EXPECT_TRUE (check (gitHubConfig (*server)).found);
}

namespace
{
// Keys for the server's `answers`, so they must equal the address the checker builds character for
// character. If they differed, the default answer would be served and no redirect would take
// place.
const char* const siteAsked = "https://pellory.com/api/latest?product=brimvale&v=1.0.0";
const char* const gitHubAsked = "https://api.github.com/repos/pellory/brimvale/releases/latest";

/** A redirect's answer. */
Answer redirectTo (const juce::String& location, int status = 302)
{
    Answer answer;
    answer.status = status;
    answer.location = location;
    return answer;
}
} // namespace

// Another server's reply would be trusted as the maker's: a redirect is followed only over https
// on the host asked, where a valid reply waits; everywhere else the other server's valid reply
// is never asked for.
TEST (UpdateRequest, SiteRedirectIsFollowedOnlyOnTheSitesOwnHost)
{
    const struct
    {
        const char* location;
        const char* followed; ///< the address asked next; empty when the redirect is refused
    } cases[] = {
        { "https://pellory.com/api/v2/latest?product=brimvale", "https://pellory.com/api/v2/latest?product=brimvale" },
        { "/api/v2/latest?product=brimvale", "https://pellory.com/api/v2/latest?product=brimvale" },
        { "https://pellory.com", "https://pellory.com" },
        { "https://evil.example/api/latest?product=brimvale", "" },
        { "http://pellory.com/api/latest?product=brimvale", "" },
        { "https://pellory.com:8443/api/latest", "" },
        { "https://pellory.com.evil.example/api/latest", "" },
        { "https://pellory.com@evil.example/api/latest", "" },
        { "//evil.example/api/latest", "" },
        { "ftp://pellory.com/latest", "" },
        { "https://pellory.com/api latest", "" },
        { "", "" },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        // This serves every address but the first, so a redirect followed by mistake would show up
        // as a release found.
        server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
        server->answers[siteAsked] = redirectTo (one.location);
        const auto result = check (siteConfig (*server));
        const bool follows = juce::String (one.followed).isNotEmpty();
        EXPECT_EQ (result.found, follows) << one.location;
        EXPECT_TRUE (result.reached) << one.location;
        const auto sent = server->requests();
        // A refused redirect must leave the first request as the only one; finding nothing
        // wouldn't be enough, as the other server would have been contacted.
        ASSERT_EQ (sent.size(), follows ? 2u : 1u) << one.location;
        if (follows)
        {
            EXPECT_EQ (sent[1].url, one.followed);
            // The request that follows the redirect carries the same headers as the first.
            EXPECT_EQ (sent[1].headers, sent[0].headers);
            EXPECT_EQ (result.version, "1.2.0");
        }
    }
}

// 300, 304 and 305 come with a usable location as well and are still treated like any other status
// that isn't 200.
TEST (UpdateRequest, EveryRedirectStatusIsFollowedOnTheSameHostAndNoOtherStatus)
{
    for (int status : { 301, 302, 303, 307, 308, 300, 304, 305 })
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
        server->answers[siteAsked] = redirectTo ("/api/v2/latest", status);
        const bool follows = status != 300 && status != 304 && status != 305;
        EXPECT_EQ (check (siteConfig (*server)).found, follows) << status;
        EXPECT_EQ (server->requests().size(), follows ? 2u : 1u) << status;
    }
}

// Three redirects are followed; a fourth, or a loop, ends the check with nothing found.
TEST (UpdateRequest, AtMostThreeRedirectsAreFollowed)
{
    for (int redirects : { 3, 4 })
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
        server->answers[siteAsked] = redirectTo ("/r1");
        // With 3 redirects the chain is the first address, /r1, /r2, /r3, and /r3 gives the valid
        // reply. With 4, /r3 points on to /r4, which isn't asked.
        for (int i = 1; i < redirects; ++i)
            server->answers["https://pellory.com/r" + juce::String (i)] = redirectTo ("/r" + juce::String (i + 1));
        const auto result = check (siteConfig (*server));
        EXPECT_EQ (result.found, redirects == 3) << redirects;
        EXPECT_TRUE (result.reached);
        // Four requests in both cases: the first one and three followed redirects.
        EXPECT_EQ (server->requests().size(), 4u) << redirects;
    }

    auto server = std::make_shared<FakeServer>();
    // Here the default answer points back to the address first asked. The limit on redirects is
    // what ends this loop, after the same four requests.
    server->answer = redirectTo (siteAsked);
    EXPECT_FALSE (check (siteConfig (*server)).found);
    EXPECT_EQ (server->requests().size(), 4u);
}

// A redirect followed that cannot connect still counts as having reached the site.
TEST (UpdateRequest, RedirectToAnAddressThatDoesNotConnectReachedTheSite)
{
    auto server = std::make_shared<FakeServer>();
    // Applies to the redirect's target only; the entry for the first address is an Answer of its
    // own, which still connects.
    server->answer.connects = false;
    server->answers[siteAsked] = redirectTo ("/api/v2/latest");
    const auto result = check (siteConfig (*server));
    EXPECT_FALSE (result.found);
    EXPECT_TRUE (result.reached);
    EXPECT_EQ (server->requests().size(), 2u);
}

// GitHub's API moves a renamed repository's releases on its own host; its web host and any other
// are refused.
TEST (UpdateRequest, GitHubRedirectIsFollowedOnlyOnTheApisHost)
{
    // The host must be api.github.com exactly. github.com is accepted as a release's page but not
    // as a place to send the request on to.
    const struct
    {
        const char* location;
        bool follows;
    } cases[] = {
        { "https://api.github.com/repositories/1/releases/latest", true },
        { "/repositories/1/releases/latest", true },
        { "https://github.com/pellory/brimvale/releases/latest", false },
        { "https://evil.example/repos/pellory/brimvale/releases/latest", false },
        { "http://api.github.com/repositories/1/releases/latest", false },
    };
    for (const auto& one : cases)
    {
        auto server = std::make_shared<FakeServer>();
        server->answer.body = R"({"tag_name":"v2.0.0"})";
        server->answers[gitHubAsked] = redirectTo (one.location, 301);
        const auto result = check (gitHubConfig (*server));
        EXPECT_EQ (result.found, one.follows) << one.location;
        EXPECT_TRUE (result.reached) << one.location;
        const auto sent = server->requests();
        ASSERT_EQ (sent.size(), one.follows ? 2u : 1u) << one.location;
        if (one.follows)
            EXPECT_EQ (sent[1].url, "https://api.github.com/repositories/1/releases/latest");
    }
}

// The callback runs after the request is made and before it connects, so a false from it leaves
// the server without a single connection, and reached stays false.
TEST (UpdateRequest, ACheckThatMayNotPublishItsRequestGivesUpBeforeConnecting)
{
    auto server = std::make_shared<FakeServer>();
    server->answer.body = R"({"schema":1,"latest":"1.2.0","outdated":true})";
    const auto result = checkForUpdate (siteConfig (*server), [] (UpdateChecker::Request*) { return false; });
    EXPECT_FALSE (result.found || result.reached);
    EXPECT_EQ (server->connects.load(), 0);
}

// parseVersion accepts nearly anything: one leading v or V, missing parts as zero, leading zeros,
// and it stops at the first text that doesn't fit, so "1.2-beta" is 1.2.0. A part of more than six
// digits turns the whole version into 0.0.0, as does text that doesn't start with a number.
TEST (UpdateVersion, ParsedNumbersAndComparison)
{
    const struct
    {
        const char* text;
        int major, minor, patch;
    } parsed[] = {
        { "", 0, 0, 0 },         { "v", 0, 0, 0 },           { "1.2.3", 1, 2, 3 },
        { "v1.2", 1, 2, 0 },     { "V7", 7, 0, 0 },          { "1.2.3.4", 1, 2, 3 },
        { "1.2-beta", 1, 2, 0 }, { "1234567.1.1", 0, 0, 0 }, { "999999.999999.999999", 999999, 999999, 999999 },
        { "x1.2.3", 0, 0, 0 },   { "01.002.3", 1, 2, 3 },
    };
    for (const auto& one : parsed)
    {
        const auto v = parseVersion (one.text);
        EXPECT_EQ (v.major, one.major) << one.text;
        EXPECT_EQ (v.minor, one.minor) << one.text;
        EXPECT_EQ (v.patch, one.patch) << one.text;
    }

    // The two sides follow different rules. The candidate must be a full version with at most a v
    // before it, so "1.2" and "2.0.0 " are not newer than 1.0.0 although they would parse as
    // higher. The current version is read leniently: "nonsense" counts as 0.0.0, which makes 2.0.0
    // newer but 0.0.0 not.
    const struct
    {
        const char* candidate;
        const char* current;
        bool newer;
    } compared[] = {
        { "1.2.0", "1.0.0", true },   { "1.0.0", "1.0.0", false }, { "1.0.1", "v1.0.0", true },
        { "1.10.0", "1.9.9", true },  { "0.9.9", "1.0.0", false }, { "2.0.0", "nonsense", true },
        { "0.0.0", "nonsense", false }, { "1.2", "1.0.0", false }, { "v2.0.0", "1.0.0", true },
        { "2.0.0 ", "1.0.0", false }, { "1234567.0.0", "1.0.0", false },
    };
    for (const auto& one : compared)
        EXPECT_EQ (isNewerVersion (one.candidate, one.current), one.newer) << one.candidate << " vs " << one.current;
}
