#include "mcp/ToolResults.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

TEST (ToolResult, ErrorHasTextAndNothingElse)
{
    const ToolResult result = toolError ("nope");
    EXPECT_EQ (result.text, "nope");
    EXPECT_TRUE (result.isError);
    EXPECT_TRUE (result.structured.isVoid());
    EXPECT_TRUE (result.images.empty());
}
