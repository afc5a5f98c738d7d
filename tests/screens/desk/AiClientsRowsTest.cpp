#include "brimvale/screens/desk/AiClientsRows.h"

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "ClientsTestSupport.h"
#include "Gallery.h"

#include <gtest/gtest.h>

using namespace tamblet::brimvale;
using clientstest::ClientId;
using tamblet::mcpclients::testing::TempHome;

namespace
{
const juce::Colour background { 0xff110b24u };
const juce::Colour dim { 0xff9aa7b5u };
const juce::Colour red { 0xffef5a6fu };
const juce::Colour accent { 0xff9778ffu };

class AiClientsRowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    std::unique_ptr<AiClientsRows> makeRows()
    {
        auto rows = std::make_unique<AiClientsRows> (clientstest::registryOver (user, programs), held.runner());
        rows->setSize (376, 140);
        return rows;
    }

    static juce::Image snapshot (AiClientsRows& rows, const std::string& name)
    {
        juce::Image image (juce::Image::ARGB, rows.getWidth(), rows.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (background);
            rows.paintEntireComponent (g, false);
        }
        gallery::keep (image, name);
        return image;
    }

    static std::string jsonCommand (const std::filesystem::path& file)
    {
        const auto parsed = juce::JSON::parse (juce::File (file.string()));
        return parsed["mcpServers"]["brimvale"]["command"].toString().toStdString();
    }

    TempHome user;
    std::shared_ptr<clientstest::FakePrograms> programs = std::make_shared<clientstest::FakePrograms>();
    clientstest::HeldRunner held;
};
} // namespace

// Without a client on the computer every tick is disabled, unticked and noted "not found"; an
// installed one is enabled, without a note, its tooltip the file it would be written into.
TEST_F (AiClientsRowsTest, AClientNotInstalledIsDisabledAndReadsNotFound)
{
    std::filesystem::create_directories (user.home / ".cursor");
    auto rows = makeRows();
    const char* names[] = { "Claude Code", "Claude Desktop", "Codex", "Cursor" };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto id = static_cast<ClientId> (i);
        EXPECT_EQ (rows->tick (id).text.toStdString(), names[i]);
        EXPECT_FALSE (rows->tick (id).isOn());
        EXPECT_EQ (rows->tick (id).isEnabled(), id == ClientId::Cursor);
        EXPECT_EQ (rows->tick (id).getBounds(), juce::Rectangle<int> (0, 28 * (i + 1), rows->tick (id).preferredWidth(), 28));
        EXPECT_EQ (rows->noteArea (id).getX(), rows->tick (id).getRight() + 8);
        EXPECT_EQ (rows->noteArea (id).getRight(), 376);
    }
    EXPECT_EQ (rows->tick (ClientId::Cursor).getTooltip().toStdString(), (user.home / ".cursor/mcp.json").string());

    const auto image = snapshot (*rows, "ai-clients-not-found");
    for (const auto id : { ClientId::ClaudeCode, ClientId::ClaudeDesktop, ClientId::Codex })
        EXPECT_GT (clientstest::pixelsNear (image, rows->noteArea (id), dim), 20) << static_cast<int> (id);
    EXPECT_EQ (clientstest::pixelsNear (image, rows->noteArea (ClientId::Cursor), dim), 0);
    EXPECT_GT (clientstest::pixelsNear (image, { 0, 0, 376, 28 }, dim), 40); // the title
}

// A click starts one change; while it runs all four boxes are disabled and drawn empty, and a
// second change is refused (the clicked tick goes back to its state). Its end ticks the client,
// whose file then names the tool; a second click takes the entry out again.
TEST_F (AiClientsRowsTest, WhileAChangeRunsEveryTickIsDisabled)
{
    std::filesystem::create_directories (user.home / ".cursor");
    std::filesystem::create_directories (user.home / ".config/Claude");
    auto rows = makeRows();
    auto& cursor = rows->tick (ClientId::Cursor);
    auto& desktop = rows->tick (ClientId::ClaudeDesktop);
    ASSERT_TRUE (desktop.isEnabled());

    clientstest::click (cursor);
    ASSERT_EQ (held.held.size(), 1u);
    EXPECT_TRUE (rows->isBusy());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (rows->tick (static_cast<ClientId> (i)).isEnabled()) << i;
    // The clicked box flipped itself, but a disabled box shows no mark.
    EXPECT_TRUE (cursor.isOn());
    const auto running = snapshot (*rows, "ai-clients-busy");
    EXPECT_LT (clientstest::pixelsNear (running, cursor.getBounds(), accent), 20);

    desktop.onChange (true);
    EXPECT_EQ (held.held.size(), 1u);
    EXPECT_FALSE (desktop.isOn());

    held.runNext();
    EXPECT_FALSE (rows->isBusy());
    EXPECT_TRUE (cursor.isOn());
    EXPECT_TRUE (cursor.isEnabled());
    EXPECT_TRUE (desktop.isEnabled());
    EXPECT_EQ (jsonCommand (user.home / ".cursor/mcp.json"), user.tool.string());
    EXPECT_EQ (rows->lastError (ClientId::Cursor), "");
    const auto made = snapshot (*rows, "ai-clients-registered");
    EXPECT_GT (clientstest::pixelsNear (made, cursor.getBounds(), accent), 100);

    clientstest::click (cursor);
    held.runNext();
    EXPECT_FALSE (cursor.isOn());
    EXPECT_EQ (jsonCommand (user.home / ".cursor/mcp.json"), "");
}

// An entry whose command file is gone is registered but unticked; it is not a problem.
TEST_F (AiClientsRowsTest, AnEntryWhoseCommandIsGoneIsUnticked)
{
    const auto gone = user.root / "gone/brimvale-cli";
    TempHome::write (user.home / ".cursor/mcp.json",
                     "{\"mcpServers\": {\"brimvale\": {\"command\": \"" + gone.string() + "\", \"args\": [\"mcp\"]}}}\n");
    TempHome::write (user.home / ".config/Claude/claude_desktop_config.json",
                     "{\"mcpServers\": {\"brimvale\": {\"command\": \"" + user.tool.string() + "\", \"args\": [\"mcp\"]}}}\n");
    auto rows = makeRows();
    EXPECT_TRUE (rows->status (ClientId::Cursor).registered);
    EXPECT_FALSE (rows->tick (ClientId::Cursor).isOn());
    EXPECT_TRUE (rows->tick (ClientId::Cursor).isEnabled());
    EXPECT_TRUE (rows->tick (ClientId::ClaudeDesktop).isOn());

    // Registering again names this copy of the tool.
    clientstest::click (rows->tick (ClientId::Cursor));
    held.runNext();
    EXPECT_TRUE (rows->tick (ClientId::Cursor).isOn());
    EXPECT_EQ (jsonCommand (user.home / ".cursor/mcp.json"), user.tool.string());
}

// A configuration that cannot be read: the state's problem is the tooltip and the note is red,
// and the tick stays as the file says.
TEST_F (AiClientsRowsTest, AnUnreadableConfigurationIsNotedInRed)
{
    TempHome::write (user.home / ".cursor/mcp.json", "{ not json");
    auto rows = makeRows();
    const auto& state = rows->status (ClientId::Cursor);
    ASSERT_FALSE (state.problem.empty());
    EXPECT_EQ (rows->tick (ClientId::Cursor).getTooltip().toStdString(), state.problem);
    EXPECT_FALSE (rows->tick (ClientId::Cursor).isOn());
    const auto image = snapshot (*rows, "ai-clients-problem");
    EXPECT_GT (clientstest::pixelsNear (image, rows->noteArea (ClientId::Cursor), red), 20);
    EXPECT_EQ (clientstest::pixelsNear (image, rows->noteArea (ClientId::Cursor), dim), 0);
}

// Rows squeezed below their 140 px and to no width at all still lay out, nothing negative.
TEST_F (AiClientsRowsTest, SqueezedRowsLayOutWithoutNegativeSizes)
{
    auto rows = makeRows();
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (30, 50), juce::Point<int> (60, 140) })
    {
        rows->setSize (size.x, size.y);
        for (int i = 0; i < 4; ++i)
        {
            const auto id = static_cast<ClientId> (i);
            EXPECT_GE (rows->noteArea (id).getWidth(), 0);
            EXPECT_GE (rows->noteArea (id).getHeight(), 0);
            EXPECT_LE (rows->tick (id).getRight(), std::max (size.x, 0));
            EXPECT_LE (rows->tick (id).getBottom(), size.y);
        }
        if (size.x > 0 && size.y > 0)
            snapshot (*rows, "ai-clients-squeezed-" + std::to_string (size.x));
    }
}
