#include "dorvel/widgets/FileSaver.h"

#include "dorvel/i18n/Phrasebook.h"

#include "Clicks.h"
#include "TempUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using tamblet::dorvel::ConfirmDialog;
using tamblet::dorvel::FileSaver;
using tamblet::i18n::Phrasebook;

namespace
{
std::string contentsOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A saver over a host component whose save dialog is the test itself: it records what it was
    asked with and answers with `answer` when `finish` is called. */
struct SaverTest : ::testing::Test
{
    void SetUp() override
    {
        Phrasebook::instance().setLanguage (0);
        host.setSize (800, 500);
        folder = tempuser::userFolder() / "saves" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories (folder);
        saver.choose = [this] (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                               std::function<void (const juce::File&)> done)
        {
            askedTitle = title;
            askedFile = initial;
            askedPatterns = patterns;
            pending = std::move (done);
        };
    }

    /** Saves through a writer of `text` and answers the save dialog with `answer`. */
    void saveAs (const juce::File& answer, const juce::String& text = "new")
    {
        saver.save ("Save the report", answer, "*.json", failTitle, [this, text] (const juce::File& target) -> juce::String
        {
            ++writes;
            if (target.replaceWithText (text))
                return {};
            return Phrasebook::instance().wordsWith ("cannotWrite", { target.getFullPathName() });
        });
        ASSERT_TRUE (pending);
        std::exchange (pending, nullptr) (answer);
    }

    /** The question's Cancel button: the rightmost of its buttons. */
    juce::Component* cancelButton() const
    {
        juce::Component* rightmost = nullptr;
        for (auto* child : dialog.getChildren())
            if (child->isVisible() && (rightmost == nullptr || child->getX() > rightmost->getX()))
                rightmost = child;
        return rightmost;
    }

    juce::File fileIn (const std::string& name) const { return juce::File (juce::String ((folder / name).string())); }

    juce::Component host;
    ConfirmDialog dialog;
    FileSaver saver { dialog, [this] { return &host; } };
    std::filesystem::path folder;
    const juce::String failTitle = Phrasebook::instance().words ("notSaved");
    juce::String askedTitle, askedPatterns;
    juce::File askedFile;
    std::function<void (const juce::File&)> pending;
    int writes = 0;
};
} // namespace

// The save dialog gets the title, the proposed file and the wildcard; nothing is written before
// it answers, and a new name is then written at once, without a question.
TEST_F (SaverTest, ANewNameIsWrittenAtOnce)
{
    const auto target = fileIn ("report.json");
    saver.save ("Save the report", target, "*.json", failTitle, [&] (const juce::File& file)
    {
        ++writes;
        return file.replaceWithText ("new") ? juce::String() : juce::String ("failed");
    });
    EXPECT_EQ (askedTitle, "Save the report");
    EXPECT_EQ (askedFile, target);
    EXPECT_EQ (askedPatterns, "*.json");
    EXPECT_EQ (writes, 0);
    EXPECT_FALSE (std::filesystem::exists (folder / "report.json"));

    pending (target);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (contentsOf (folder / "report.json"), "new");
    EXPECT_FALSE (dialog.isVisible());
}

// An existing file brings the question "Replace the file?" naming the file but not its folder;
// declining it (Cancel or Esc) leaves the old file as it was, replacing writes the new one.
TEST_F (SaverTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const auto target = fileIn ("report.json");
    std::ofstream (folder / "report.json") << "old";

    for (const bool byEsc : { false, true })
    {
        saveAs (target);
        ASSERT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getParentComponent(), &host);
        const auto& question = dialog.shown();
        EXPECT_EQ (question.kind, ConfirmDialog::question);
        EXPECT_EQ (question.title, "Replace the file?");
        EXPECT_EQ (question.message, "report.json is already in this folder. Replacing it overwrites it.");
        EXPECT_FALSE (question.message.contains (juce::String (folder.string())));
        EXPECT_EQ (question.confirmText, "Replace");
        if (byEsc)
            dialog.handleKey (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            clicks::click (*cancelButton());
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_EQ (writes, 0);
        EXPECT_EQ (contentsOf (folder / "report.json"), "old");
    }

    saveAs (target);
    dialog.handleKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (contentsOf (folder / "report.json"), "new");
    EXPECT_FALSE (dialog.isVisible());
}

// A writer's failure message is shown as a notice under the fail title; here the target's folder
// is a plain file, so nothing can be written there.
TEST_F (SaverTest, AWritersFailureShowsUnderTheFailTitle)
{
    std::ofstream (folder / "plain") << "a file, not a folder";
    const auto target = fileIn ("plain/report.json");
    saveAs (target);
    EXPECT_EQ (writes, 1);
    ASSERT_TRUE (dialog.isVisible());
    const auto& notice = dialog.shown();
    EXPECT_EQ (notice.kind, ConfirmDialog::notice);
    EXPECT_EQ (notice.title, "Not saved");
    EXPECT_EQ (notice.message, "Cannot write " + target.getFullPathName());
    EXPECT_EQ (notice.confirmText, "OK");
    EXPECT_FALSE (std::filesystem::exists (folder / "plain" / "report.json"));
}

// Cancelling the save dialog writes nothing and shows nothing; so does a save without a writer.
TEST_F (SaverTest, ACancelShowsNothing)
{
    saveAs (juce::File());
    EXPECT_EQ (writes, 0);
    EXPECT_FALSE (dialog.isVisible());

    saver.save ("Save the report", fileIn ("x.json"), "*.json", failTitle, nullptr);
    pending (fileIn ("x.json"));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (std::filesystem::is_empty (folder));
}
