#include "mcp/JsonLine.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

TEST (ToolSchemas, BuildersWriteTheirKeysInOrder)
{
    EXPECT_EQ (jsonLine (objectSchema ({ { "a", typedSchema ("string", "x") }, { "b", nullableNumberSchema ("y") } })),
               R"({"type":"object","properties":{"a":{"type":"string","description":"x"},)"
               R"("b":{"type":["number","null"],"description":"y"}},"required":["a","b"]})");
    EXPECT_EQ (jsonLine (arraySchema (jsonObject ({ { "type", "number" } }), "z")),
               R"({"type":"array","items":{"type":"number"},"description":"z"})");
    EXPECT_EQ (jsonLine (problemJson ("a.wav", "why")), R"({"file":"a.wav","problem":"why"})");
    EXPECT_EQ (jsonLine (nullableSchema ("integer")), R"({"type":["integer","null"]})");
}

TEST (ToolSchemas, TrackSchemaDescribesEveryReportKey)
{
    const Json schema = trackSchema();
    std::vector<std::string> required;
    for (const Json& name : schema["required"].items())
        required.push_back (name.asString());
    const std::vector<std::string> expected { "file", "seconds", "sample_rate", "channels", "integrated_lufs",
                                              "true_peak_dbtp", "lra_lu", "short_term_max_lufs", "momentary_max_lufs",
                                              "plr_db", "damaged", "clip_runs", "unmastered", "unmastered_hint",
                                              "no_verdict_because", "services" };
    EXPECT_EQ (required, expected);
    EXPECT_EQ (jsonLine (schema["properties"]["unmastered"]["enum"]), R"(["none","quiet","peaks_over","clipped"])");
    EXPECT_EQ (schema["properties"]["services"]["items"]["required"].size(), 8u);
}
