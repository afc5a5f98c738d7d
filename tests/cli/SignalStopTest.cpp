/*
 * Raises real signals to check how a run is stopped and what becomes of the files it was writing.
 * A signal that should merely be noted is raised in the test process itself. One that should end
 * the program is raised in the child process of an exit test, and the parent then looks at how the
 * child ended and which files remain on disk.
 */
#include "cli/SignalStop.h"
#include "cli/UnfinishedFile.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>

using namespace tamblet;
using testsignals::TempFolder;

namespace
{
// The stream is a temporary, so the file is written and closed before its path is returned.
juce::File made (const std::string& path)
{
    std::ofstream (path) << "half a master";
    return juce::File (juce::String (path));
}

/** The handler the process has for a signal now. */
void (*handlerOf (int number)) (int)
{
    // With a null new action, sigaction reports the current one and changes nothing.
    struct sigaction now {};
    ::sigaction (number, nullptr, &now);
    return now.sa_handler;
}
} // namespace

TEST (SignalStop, TheFirstSignalOnlyAsksTheRunToStop)
{
    for (const int number : { SIGINT, SIGTERM, SIGHUP })
    {
        {
            // The inner scope ends the object's life before the handler is looked at. raise
            // returns after the handler has run, so the flag can be read at once.
            const cli::SignalStop signals;
            EXPECT_FALSE (signals.raised());
            std::raise (number);
            EXPECT_TRUE (signals.raised()) << number;
            EXPECT_EQ (signals.signalNumber(), number);
        }
        // The handler it replaced is back.
        EXPECT_EQ (handlerOf (number), SIG_DFL) << number;
        // A new object starts clear: the earlier signal isn't carried over.
        const cli::SignalStop again;
        EXPECT_FALSE (again.raised()) << number;
    }
}

TEST (SignalStop, ASignalThatWasIgnoredStaysIgnored)
{
    const auto before = std::signal (SIGINT, SIG_IGN);
    {
        const cli::SignalStop signals;
        EXPECT_EQ (handlerOf (SIGINT), SIG_IGN);
        std::raise (SIGINT);
        EXPECT_FALSE (signals.raised());
    }
    EXPECT_EQ (handlerOf (SIGINT), SIG_IGN);
    // Puts back the earlier handler for the tests that follow in this process.
    std::signal (SIGINT, before);
}

TEST (SignalStop, ASecondSignalEndsTheProgramAndRemovesTheFilesBeingWritten)
{
    TempFolder folder;
    const std::string unfinished = folder.file (".song (Dense).wav.a1b2c3.part");
    const std::string finished = folder.file ("song (CD).wav");
    const auto endedTwice = [&]
    {
        // This body runs in the child. The kill skips destructors, so the unfinished file can't
        // have been removed by its own.
        const cli::SignalStop signals;
        const cli::UnfinishedFile writing (made (unfinished));
        cli::UnfinishedFile done (made (finished));
        done.keep();
        std::raise (SIGTERM);
        std::raise (SIGTERM);
        // Reached if the second signal didn't end the child; the exit code then fails the expected
        // death by signal.
        std::exit (0);
    };
    EXPECT_EXIT (endedTwice(), testing::KilledBySignal (SIGTERM), "");
    EXPECT_FALSE (std::filesystem::exists (unfinished));
    EXPECT_TRUE (std::filesystem::exists (finished));
}

// Where nothing can stop in order, the first signal does what a second one does elsewhere.
TEST (SignalStop, AtOnceTheFirstSignalEndsTheProgramAndRemovesTheFilesBeingWritten)
{
    for (const int number : { SIGINT, SIGTERM, SIGHUP })
    {
        TempFolder folder;
        const std::string unfinished = folder.file (".song (Dense).wav.a1b2c3.part");
        const auto ended = [&]
        {
            const cli::SignalStop signals (cli::SignalStop::FirstSignal::endsAtOnce);
            const cli::UnfinishedFile writing (made (unfinished));
            std::raise (number);
            std::exit (0);
        };
        EXPECT_EXIT (ended(), testing::KilledBySignal (number), "") << number;
        EXPECT_FALSE (std::filesystem::exists (unfinished)) << number;
    }
}

TEST (SignalStop, EndingByTheSignalEndsAsTheSignalWould)
{
    const auto interrupted = []
    {
        cli::SignalStop signals;
        std::raise (SIGINT);
        // The parent process must see a death by SIGINT, not an ordinary exit code.
        signals.endByTheSignal();
        std::exit (0);
    };
    EXPECT_EXIT (interrupted(), testing::KilledBySignal (SIGINT), "");
    cli::SignalStop unasked;
    unasked.endByTheSignal();
    EXPECT_FALSE (unasked.raised()) << "without a signal it returns";
}

TEST (UnfinishedFile, IsRemovedUnlessKept)
{
    TempFolder folder;
    {
        const cli::UnfinishedFile dropped (made (folder.file ("dropped.part")));
        cli::UnfinishedFile kept (made (folder.file ("kept.part")));
        kept.keep();
    }
    EXPECT_FALSE (std::filesystem::exists (folder.file ("dropped.part")));
    EXPECT_TRUE (std::filesystem::exists (folder.file ("kept.part")));

    // A signal handler's removal takes every listed file and only those.
    const cli::UnfinishedFile listed (made (folder.file ("listed.part")));
    made (folder.file ("other.wav"));
    // The listed object is still alive here, so the removal can't be its destructor's work.
    cli::UnfinishedFile::removeAll();
    EXPECT_FALSE (std::filesystem::exists (folder.file ("listed.part")));
    EXPECT_TRUE (std::filesystem::exists (folder.file ("other.wav")));
}
