#include "appkit/UpdateChecker.h"

#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vantrel::appkit;
using namespace updatefixtures;

namespace
{
const std::string siteReply = R"({"schema":1,"latest":"1.2.0","outdated":true})";

std::string okReply (const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nServer: local\r\nContent-Type: application/json\r\nContent-Length: "
           + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string redirectReply (const juce::String& location)
{
    return "HTTP/1.1 302 Found\r\nServer: local\r\nLocation: " + location.toStdString()
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

/** The body a request delivers, read to its end. */
std::string bodyOf (UpdateChecker::Request& request)
{
    std::string body;
    char buffer[1024];
    for (int got; (got = request.read (buffer, sizeof (buffer))) > 0;)
        body.append (buffer, static_cast<std::size_t> (got));
    return body;
}

class WebRequest : public ::testing::Test
{
protected:
    // The local servers are asked directly, never through a proxy the environment may name.
    void SetUp() override { setenv ("no_proxy", "*", 1); }
};
} // namespace

TEST_F (WebRequest, OkReplyIsReadWhole)
{
    LocalHttpServer site (okReply (siteReply));
    ASSERT_GT (site.port(), 0);
    auto request = makeWebRequest (juce::URL (site.address ("127.0.0.1", "/api/latest")), "Accept: application/json", 5000);
    ASSERT_TRUE (request->connect());
    EXPECT_EQ (request->statusCode(), 200);
    EXPECT_EQ (bodyOf (*request), siteReply);
    EXPECT_TRUE (request->finished());
    EXPECT_EQ (request->location(), "");
}

// libcurl, left to itself, would follow the redirect to any server and hand over that server's
// reply as the site's: the request stops at the redirect and names where it points.
TEST_F (WebRequest, RedirectIsReportedNotFollowed)
{
    LocalHttpServer elsewhere (okReply (siteReply));
    const juce::String target = elsewhere.address ("127.0.0.1", "/api/latest");
    LocalHttpServer site (redirectReply (target));
    ASSERT_GT (site.port(), 0);
    ASSERT_GT (elsewhere.port(), 0);

    auto request = makeWebRequest (juce::URL (site.address ("127.0.0.1", "/api/latest")), "Accept: application/json", 5000);
    ASSERT_TRUE (request->connect());
    EXPECT_EQ (request->statusCode(), 302);
    EXPECT_EQ (request->location(), target);
    EXPECT_EQ (bodyOf (*request), "");
    EXPECT_EQ (site.served(), 1);
    EXPECT_EQ (elsewhere.served(), 0);
}
