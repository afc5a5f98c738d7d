/*
 * Checks that moving, removing and touching files works without a change hook, and that an
 * installed recorder is told of successful changes in the order they happen.
 */
#include "brimvale/shared/ChangeHook.h"

#include "HookRecorder.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tamblet::brimvale;
using testsignals::TempFolder;

namespace
{
using hookrecorder::Recorder;
using hookrecorder::Recording;

juce::File made (const TempFolder& folder, const std::string& name)
{
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // moved or removed.
    std::ofstream (folder.file (name)) << "bytes";
    return juce::File (folder.file (name));
}
} // namespace

TEST (ChangeHook, NoHookAtFirstAndChangesStillHappen)
{
    EXPECT_EQ (files::changeHook(), nullptr);
    TempFolder folder;
    const juce::File a = made (folder, "a.wav");
    EXPECT_TRUE (files::move (a, juce::File (folder.file ("b.wav"))));
    EXPECT_TRUE (files::remove (juce::File (folder.file ("b.wav"))));
    // The file was moved away above, so this also covers a touch on a path that no longer exists.
    files::touched (a);
}

TEST (ChangeHook, SuccessfulChangesAreToldAndFailedOnesNot)
{
    TempFolder folder;
    Recording recording;
    const juce::File a = made (folder, "a.wav");
    const juce::File b (folder.file ("b.wav"));
    EXPECT_TRUE (files::move (a, b));
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (b.existsAsFile());
    // Fails because a.wav has already gone; the next move fails because its target folder does not
    // exist. Neither may reach the recorder.
    EXPECT_FALSE (files::move (a, b));
    EXPECT_FALSE (files::move (b, juce::File (folder.file ("no/such/folder/c.wav"))));
    EXPECT_TRUE (files::remove (b));
    EXPECT_FALSE (b.exists());
    EXPECT_FALSE (files::remove (b));
    files::touched (juce::File (folder.file ("project.db")));
    // A move is told as a write of its target, with no word of the old name. The touch is told
    // although project.db was never created.
    EXPECT_EQ (recording.recorder.seen, (std::vector<std::string> { "written b.wav", "removed b.wav", "written project.db" }));
}
