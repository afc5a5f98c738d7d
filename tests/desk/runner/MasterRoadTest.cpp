#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/store/ProjectFolders.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PartialsSong.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::brimvale;
using namespace projectsetup;

// The road of one master on the runner's own master pool: the source read from its file, the
// job rendered and graded, the file written and measured in the project, the store holding it,
// and a later opening finding it made.
namespace
{
/** A short song-like source: slowly swelling partials, a little different in each channel,
    `seconds` long at 48 kHz, written as a 24-bit WAV. */
juce::File writeSong (const juce::File& file, double seconds)
{
    constexpr double rate = 48000.0;
    const auto channels = partialssong::partialsSong (rate, seconds, 0.05);
    const std::string error = files::write (file, channels, rate, { files::wav, 24 });
    EXPECT_TRUE (error.empty()) << error;
    return file;
}

class MasterRoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { prepareOnce(); }
};

TEST_F (MasterRoadTest, AMasterIsMadeOnThePoolWrittenStoredAndFoundMadeAgainLater)
{
    const juce::File source = writeSong (sourcesFolder().getChildFile ("song.wav"), 2.0);
    const juce::File folder = projectFolderFor (source);
    const juce::File first = folder.getChildFile ("#1 Dense.wav");

    double masterRate = 0.0;
    juce::File kept;
    {
        Desk desk { Edition::one };
        MasterRunner runner (desk);
        runner.open (source);
        runner.go ({ "curve4Dense" });
        ASSERT_NE (desk.find (1), nullptr);

        ASSERT_TRUE (until ([&desk] {
            const Desk::Master* m = desk.find (1);
            return m == nullptr || m->state == MasterState::made || m->state == MasterState::failed;
        }));
        const Desk::Master* made = desk.find (1);
        ASSERT_NE (made, nullptr);
        ASSERT_EQ (made->state, MasterState::made) << made->error;
        ASSERT_NE (runner.sourceSamples(), nullptr) << "the source was read before the master could start";
        EXPECT_EQ (runner.sourceSamples()->length(), 96000);

        // The first take's file, as the message thread has it now: nothing replaces it meanwhile.
        ASSERT_TRUE (made->result.has_value());
        masterRate = made->result->sampleRate;
        EXPECT_GT (masterRate, 0.0);
        EXPECT_EQ (made->file, first);
        ASSERT_TRUE (first.existsAsFile());
        EXPECT_FALSE (folder.getChildFile ("#1 Dense.wav.part").exists());
        EXPECT_EQ (formatOf (first), std::string ("pcm_f32le ").append (std::to_string (static_cast<int> (masterRate))).append (" 2"));
        auto* samples = dynamic_cast<FileSamples*> (made->samples.get());
        ASSERT_NE (samples, nullptr);
        EXPECT_EQ (samples->sampleRate(), masterRate);
        ASSERT_TRUE (made->measured.has_value());
        EXPECT_EQ (made->measured->report.sampleRate, masterRate);

        // The grade comes after the master is made; a damage search may then replace the first
        // take by a chosen one, which ends with the search's lines or the gentler record.
        ASSERT_TRUE (until ([&desk] {
            const Desk::Master* m = desk.find (1);
            if (m == nullptr || m->damageGrade == 0 || m->grading.has_value() || ! m->result.has_value())
                return m == nullptr;
            if (m->gentlerKept.has_value())
                return true;
            for (const auto& line : m->result->lines)
                if (line.text.rfind ("Damage stop:", 0) == 0)
                    return true;
            return false;
        }));
        const Desk::Master* graded = desk.find (1);
        ASSERT_NE (graded, nullptr);
        EXPECT_EQ (graded->state, MasterState::made);
        EXPECT_TRUE (graded->settled);
        kept = graded->file;
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (kept == first, ! graded->gentlerKept.has_value()) << kept.getFileName();
        settle (runner);
    }

    // No part file is left; the master file the desk kept is the only one of master 1.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        EXPECT_FALSE (entry.getFile().getFileName().endsWith (".part")) << entry.getFile().getFileName();
    ASSERT_EQ (listMasterFiles (folder).size(), 1u);
    EXPECT_EQ (listMasterFiles (folder)[0].file, kept);

    EXPECT_EQ (askSqlite (source, "SELECT number, target_key, file_name, settled, damage > 0 FROM masters;"),
               std::string ("1|curve4Dense|").append (kept.getFileName().toStdString()).append ("|1|1"));
    EXPECT_EQ (askSqlite (source, "SELECT master, sample_rate, channels FROM measures WHERE master = 1;"),
               std::string ("1|").append (juce::String (masterRate, 1).toStdString()).append ("|2"));

    // Opened again, the master is back made, and making it again starts nothing.
    Desk desk { Edition::one };
    MasterRunner runner (desk);
    runner.open (source);
    const Desk::Master* back = desk.find (1);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->state, MasterState::made);
    EXPECT_EQ (back->file, kept);
    EXPECT_NE (dynamic_cast<FileSamples*> (back->samples.get()), nullptr);
    ASSERT_TRUE (until ([&runner] { return runner.sourceSamples() != nullptr; }));
    settle (runner);
    back = desk.find (1);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->state, MasterState::made);
    EXPECT_EQ (back->job, 0);
    runner.go ({ "curve4Dense" });
    EXPECT_EQ (desk.masters().size(), 1u);
    EXPECT_EQ (desk.active(), 1);
    EXPECT_EQ (desk.find (1)->state, MasterState::made);
    EXPECT_EQ (desk.find (1)->job, 0);
}
} // namespace
