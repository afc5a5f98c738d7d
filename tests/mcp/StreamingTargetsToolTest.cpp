#include "cli/TargetsTable.h"
#include "core/measure/CoreTargets.h"
#include "mcp/JsonLine.h"
#include "mcp/StreamingTargetsTool.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
const Json* serviceOf (const Json& structured, const std::string& key)
{
    for (const Json& service : structured["services"].items())
        if (service["key"].asString() == key)
            return &service;
    return nullptr;
}
} // namespace

TEST (StreamingTargetsTool, ListsEveryServiceAndHowItRaisesAQuieterTrack)
{
    const auto services = streamingServices();
    StreamingTargetsTool tool (services);
    test::RecordingContext context;
    const ToolResult result = tool.call (Json(), context);

    EXPECT_FALSE (result.isError);
    EXPECT_EQ (result.structured["louder_track"].asString(),
               "Every service turns a louder track down to its target (LUFS, integrated).");
    ASSERT_EQ (result.structured["services"].size(), 9u);
    EXPECT_EQ (result.structured["services"][std::size_t { 0 }]["key"].asString(), "spotify");

    struct Case { const char* key; const char* quieter; bool peak; };
    for (const Case& c : { Case { "spotify", "within_headroom", true }, Case { "youtube", "never", false },
                           Case { "soundcloud", "unknown", false } })
    {
        const Json* service = serviceOf (result.structured, c.key);
        ASSERT_NE (service, nullptr) << c.key;
        EXPECT_EQ ((*service)["quieter_track"].asString(), c.quieter) << c.key;
        EXPECT_EQ ((*service)["peak_dbtp"].isNumber(), c.peak) << c.key;
        EXPECT_EQ ((*service)["peak_dbtp"].isNull(), ! c.peak) << c.key;
        EXPECT_FALSE ((*service)["rule"].asString().empty()) << c.key;
    }

    std::ostringstream table;
    cli::printTargetsTable (table, services);
    std::string expected = table.str();
    while (! expected.empty() && (expected.back() == '\n' || expected.back() == ' '))
        expected.pop_back();
    EXPECT_EQ (result.text, expected);
}

TEST (StreamingTargetsTool, PublishesItsSchemasAndHints)
{
    const auto services = streamingServices();
    StreamingTargetsTool tool (services);
    EXPECT_EQ (tool.name(), "streaming_targets");
    EXPECT_EQ (jsonLine (tool.inputSchema()), R"({"type":"object","properties":{},"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.annotations()),
               R"({"title":"Streaming loudness targets","readOnlyHint":true,"destructiveHint":false,)"
               R"("idempotentHint":true,"openWorldHint":false})");
    const Json service = tool.outputSchema()["properties"]["services"]["items"];
    EXPECT_EQ (jsonLine (service["required"]),
               R"(["key","name","target_lufs","master_true_peak_dbtp","quieter_track","peak_dbtp","rule"])");
}
