/*
 * Calls the target listing tool directly and checks that its two answers, the text table for
 * people and the structured rows for programs, tell the same thing. The text is cut back into
 * cells and held against the JSON row by row, and the number of rows against the command line's
 * own list. Further tests check how modes differ from targets with a fixed loudness, and the
 * schemas that tell a client which values may be null.
 */
#include "cli/TargetNames.h"
#include "mcp/JsonLine.h"
#include "mcp/MasterTargetsTool.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
/** The text table's lines between its header and its empty line, cut into their blank-separated cells. */
std::vector<std::vector<std::string>> tableRows (const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines (text);
    std::string line;
    // The first line read is the header and is dropped. The loop then stops at the empty line,
    // which keeps the footnote out of the rows.
    std::getline (lines, line);
    while (std::getline (lines, line) && ! line.empty())
    {
        std::istringstream cells (line);
        std::vector<std::string> row;
        // Reading with >> cuts at every run of blanks, so a name of two words becomes two cells
        // and rows differ in length. Only cells counted from the front or the back can be relied
        // on.
        for (std::string cell; cells >> cell;)
            row.push_back (cell);
        rows.push_back (row);
    }
    return rows;
}
} // namespace

TEST (MasterTargetsTool, ListsTheRowsInTheTablesOrder)
{
    MasterTargetsTool tool;
    test::RecordingContext context;
    const ToolResult result = tool.call (Json(), context);
    EXPECT_FALSE (result.isError);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with KEY.
    EXPECT_EQ (result.text.rfind ("KEY", 0), 0u);
    const std::string footnote = "\n\nA target is named by its key, its kebab-case spelling (all-streaming, apple-music) or its "
                                 "name; clean, dense and extreme are the three modes, by-ear all three; own takes lufs and "
                                 "tp. saturation warm: the modes' tape saturation (neutral when absent; a target is always "
                                 "neutral).\n";
    // This has to stop the test when it fails: the sizes are unsigned, and subtracting a longer
    // footnote from a shorter text would wrap to a huge position.
    ASSERT_GE (result.text.size(), footnote.size());
    EXPECT_EQ (result.text.substr (result.text.size() - footnote.size()), footnote);

    const auto rows = tableRows (result.text);
    const Json& targets = result.structured["targets"];
    // Both sizes must agree before the loop, which uses one index for the JSON rows and the table
    // rows alike.
    ASSERT_EQ (targets.size(), rows.size());
    ASSERT_EQ (targets.size(), cli::listedTargets().size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Json& row = targets[i];
        EXPECT_EQ (row["key"].asString(), rows[i].front());
        // The last two cells are the rate and the depth: "source" where the row has null.
        const std::string& rate = rows[i][rows[i].size() - 2];
        const std::string& bits = rows[i].back();
        // A null in the JSON has to match the word "source" in the table, and a number its plain
        // digits, so a depth of 16 is compared as "16".
        EXPECT_EQ (row["sampleRate"].isNull() ? "source" : std::to_string (row["sampleRate"].asInteger()), rate) << rows[i].front();
        EXPECT_EQ (row["bitDepth"].isNull() ? "source" : std::to_string (row["bitDepth"].asInteger()), bits) << rows[i].front();
    }
    // The index is given a type because a bare 0 is also a null pointer constant and could match
    // an overload that takes a key.
    EXPECT_EQ (jsonLine (targets[std::size_t { 0 }]["key"]), R"("clean")");
}

TEST (MasterTargetsTool, ModesHaveNoLoudnessButHowLoudTheyGo)
{
    MasterTargetsTool tool;
    test::RecordingContext context;
    // The rows are copied into a local, since the tool's result is a temporary that is gone after
    // this statement.
    const Json targets = tool.call (Json(), context).structured["targets"];
    // Finds a row by its key instead of its position, so the tests below do not depend on the
    // order. A key that is not listed gives a default Json.
    const auto rowOf = [&] (const std::string& key) -> Json
    {
        for (const Json& row : targets.items())
            if (row["key"].asString() == key)
                return row;
        return {};
    };
    // A mode sets its loudness automatically: "lufs" is null, "auto" is true and "upToLufs" has
    // the number. A fixed target such as spotify is the reverse, with -14.0 in "lufs" and null in
    // "upToLufs".
    for (const char* mode : { "clean", "dense", "extreme" })
    {
        const Json row = rowOf (mode);
        EXPECT_TRUE (row["lufs"].isNull()) << mode;
        EXPECT_TRUE (row["auto"].asBool()) << mode;
        EXPECT_TRUE (row["upToLufs"].isNumber()) << mode;
    }
    const Json spotify = rowOf ("spotify");
    EXPECT_EQ (spotify["lufs"], Json (-14.0));
    EXPECT_FALSE (spotify["auto"].asBool());
    EXPECT_TRUE (spotify["upToLufs"].isNull());
    EXPECT_TRUE (spotify["sampleRate"].isNull());
    EXPECT_EQ (rowOf ("appleMusic")["alias"].asString(), "apple-music");
    EXPECT_EQ (rowOf ("allStreaming")["alias"].asString(), "all-streaming");
    EXPECT_EQ (rowOf ("cd")["bitDepth"], Json (16));
}

TEST (MasterTargetsTool, PublishesItsSchemasAndHints)
{
    MasterTargetsTool tool;
    EXPECT_EQ (jsonLine (tool.inputSchema()), R"({"type":"object","properties":{},"additionalProperties":false})");
    EXPECT_EQ (jsonLine (tool.annotations()), R"({"title":"Mastering targets","readOnlyHint":true,"destructiveHint":false,)"
                                              R"("idempotentHint":true,"openWorldHint":false})");
    // The types that allow null belong to the same fields that the rows above leave null: lufs,
    // upToLufs, sampleRate and bitDepth.
    EXPECT_EQ (jsonLine (tool.outputSchema()["properties"]["targets"]["items"]["properties"]),
               R"({"key":{"type":"string"},"alias":{"type":"string"},"name":{"type":"string"},"group":{"type":"string"},)"
               R"("lufs":{"type":["number","null"]},"auto":{"type":"boolean"},"upToLufs":{"type":["number","null"]},)"
               R"("tpDbtp":{"type":"number"},"sampleRate":{"type":["integer","null"]},"bitDepth":{"type":["integer","null"]}})");
}
