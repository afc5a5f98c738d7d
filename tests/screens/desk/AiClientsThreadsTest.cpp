#include "brimvale/screens/desk/AiClientsRows.h"
#include "brimvale/screens/desk/WorkThreads.h"

#include "ClientsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

using namespace tamblet::brimvale;
using clientstest::ClientId;
using tamblet::mcpclients::ProgramRun;
using tamblet::mcpclients::testing::TempHome;

// These tests run the changes on the rows' own threads, in the main build and under
// ThreadSanitizer.

namespace
{
std::string fileText (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

/** The argument after "--": the command an add names. */
std::string commandOf (const std::vector<std::string>& arguments)
{
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--")
            return arguments[i + 1];
    return {};
}
} // namespace

// A Codex whose own program fails: while the add runs every box is disabled; afterwards the tick
// is enabled and unticked again, the problem is its tooltip and one log line.
TEST (AiClientsThreads, AFailingCodexAddLeavesItsTickAsItWas)
{
    TempHome user;
    auto programs = std::make_shared<clientstest::FakePrograms>();
    programs->paths["codex"] = user.bin / "codex";
    std::atomic<int> runs { 0 };
    programs->answer = [&runs] (const std::vector<std::string>&) {
        ++runs;
        return ProgramRun { 1, "\n  codex: the configuration is locked\nsecond line\n", false };
    };
    KeptLog log;
    AiClientsRows rows (clientstest::registryOver (user, programs), {});
    rows.setSize (380, 140);

    auto& codex = rows.tick (ClientId::Codex);
    ASSERT_TRUE (codex.isEnabled());
    ASSERT_FALSE (codex.isOn());
    clientstest::click (codex);
    EXPECT_TRUE (rows.isBusy());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (rows.tick (static_cast<ClientId> (i)).isEnabled()) << i;

    clientstest::pumpUntil ([&rows] { return ! rows.isBusy(); });
    const std::string problem = "codex exited with 1: codex: the configuration is locked";
    EXPECT_EQ (runs.load(), 1);
    EXPECT_TRUE (codex.isEnabled());
    EXPECT_FALSE (codex.isOn());
    EXPECT_EQ (rows.lastError (ClientId::Codex), problem);
    EXPECT_EQ (codex.getTooltip().toStdString(), problem);
    EXPECT_EQ (log.lines(), std::vector<std::string> { "brimvale: Codex: " + problem });
    EXPECT_FALSE (TempHome::exists (user.home / ".codex/config.toml"));
}

// The rows go while Codex's program still runs: they wait for it, so the change is complete in
// the client's file when they are gone, and its late done step changes nothing.
TEST (AiClientsThreads, AChangeStillRunningWhenTheRowsGoCompletesAndUpdatesNothing)
{
    TempHome user;
    const auto config = user.home / ".codex/config.toml";
    auto programs = std::make_shared<clientstest::FakePrograms>();
    programs->paths["codex"] = user.bin / "codex";
    clientstest::Gate gate;
    programs->answer = [&gate, config] (const std::vector<std::string>& arguments) {
        gate.waitOpen();
        TempHome::write (config, "[mcp_servers.brimvale]\ncommand = \"" + commandOf (arguments) + "\"\nargs = [\"mcp\"]\n");
        return ProgramRun { 0, "", false };
    };
    KeptLog log;
    auto rows = std::make_unique<AiClientsRows> (clientstest::registryOver (user, programs), AiClientsRows::Runner {});
    rows->setSize (380, 140);

    clientstest::click (rows->tick (ClientId::Codex));
    ASSERT_TRUE (rows->isBusy());
    gate.waitArrived();
    // Opened only a little after the rows began to go, so that their going has to wait for it.
    std::thread opener ([&gate] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        gate.open();
    });
    rows.reset();
    opener.join();

    EXPECT_NE (fileText (config).find ("command = \"" + user.tool.string() + "\""), std::string::npos) << fileText (config);
    messagepump::runPendingMessages();
    EXPECT_TRUE (log.lines().empty());
}

// Each piece of work runs once on a thread of its own and its done step on the message thread;
// the threads are waited for at the end.
TEST (AiClientsThreads, WorkThreadsRunEachWorkAndPostItsDoneStep)
{
    std::atomic<int> worked { 0 };
    int done = 0;
    const auto messageThread = std::this_thread::get_id();
    std::atomic<bool> offTheMessageThread { true };
    {
        WorkThreads threads;
        for (int i = 0; i < 3; ++i)
            threads.run (
                [&] {
                    if (std::this_thread::get_id() == messageThread)
                        offTheMessageThread = false;
                    ++worked;
                },
                [&done, messageThread] {
                    EXPECT_EQ (std::this_thread::get_id(), messageThread);
                    ++done;
                });
        clientstest::pumpUntil ([&done] { return done == 3; });
        // Work and done steps may be empty.
        threads.run ({}, {});
    }
    EXPECT_EQ (worked.load(), 3);
    EXPECT_TRUE (offTheMessageThread.load());
}
