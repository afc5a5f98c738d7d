#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/screens/desk/MeasurementsDrawer.h"
#include "core/measure/CoreTargets.h"
#include "dorvel/widgets/ConfirmDialog.h"
#include "tests/desk/runner/ProjectSetup.h"
#include "tests/support/PartialsSong.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using namespace projectsetup;

// The drawer of a master made in the test on the runner's own pool: what it reads is what the job
// measured and the file holds, and what the project keeps of it is the same.
namespace
{
/** Five seconds of a song-like source at 48 kHz: a few partials under a slow swell and short
    bursts every half second, so that the master has transients to lose. */
juce::File writeSong (const juce::File& file)
{
    constexpr double rate = 48000.0;
    const auto channels = partialssong::partialsSong (rate, 5.0, 0.05, true);
    const std::string error = files::write (file, channels, rate, { files::wav, 24 });
    EXPECT_TRUE (error.empty()) << error;
    return file;
}

/** The number of the loss the log's impact line names ("... transients lost 1.3 dB against the
    source." gives "1.3"); empty when no line names one. */
std::string loggedLoss (const MasterResult& result)
{
    const std::string lead = "transients lost ";
    for (const auto& line : result.lines)
        if (const auto at = line.text.find (lead); at != std::string::npos)
        {
            const std::string rest = line.text.substr (at + lead.size());
            return rest.substr (0, rest.find_first_not_of ("0123456789.-"));
        }
    return {};
}

const ReadingRow* rowOfKind (const std::vector<ReadingRow>& rows, int kind)
{
    for (const auto& row : rows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}
} // namespace

TEST (MadeMasterDrawer, ReadsTheImpactTheJobMeasuredAndTheFileTheMasterIsKeptIn)
{
    prepareOnce();
    const juce::File source = writeSong (sourcesFolder().getChildFile ("song.wav"));
    Desk desk { Edition::one };
    MasterRunner runner (desk);
    runner.open (source);
    runner.go ({ "curve4Dense" });
    ASSERT_TRUE (until ([&desk] {
        const Desk::Master* m = desk.find (1);
        return m == nullptr || m->state == MasterState::failed || (m->state == MasterState::made && m->settled);
    }));
    const Desk::Master* made = desk.find (1);
    ASSERT_NE (made, nullptr);
    ASSERT_EQ (made->state, MasterState::made) << made->error;
    ASSERT_TRUE (made->result.has_value());
    ASSERT_EQ (made->result->sampleRate, 48000.0);
    // The file is a 32-bit float WAV whatever depth the target delivers at.
    EXPECT_EQ (formatOf (made->file), "pcm_f32le 48000 2");
    EXPECT_EQ (made->result->bitDepth, 24u);

    // The log tells the impact the job measured; the drawer's Impact row reads the same loss.
    const std::string loss = loggedLoss (*made->result);
    ASSERT_FALSE (loss.empty()) << "no impact line in the log";
    std::vector<StreamingService> services = streamingServices();
    dorvel::TrackModel track { services };
    dorvel::ConfirmDialog dialog;
    Downloads downloads { desk, &track, &runner, nullptr, dialog, [] { return static_cast<juce::Component*> (nullptr); } };
    MeasurementsDrawer drawer { desk, track, downloads };
    drawer.setSize (320, 700);
    desk.setActive (1);
    const ReadingRow* impact = rowOfKind (drawer.rows(), 12);
    ASSERT_NE (impact, nullptr);
    EXPECT_EQ (impact->value.substr (0, loss.size()), loss) << impact->value;
    EXPECT_EQ (impact->detail.find ("pending"), std::string::npos) << impact->detail;
    const ReadingRow* format = rowOfKind (drawer.rows(), 4);
    ASSERT_NE (format, nullptr);
    EXPECT_EQ (format->value, "48 kHz \xC2\xB7 32-bit float \xC2\xB7 stereo");

    // The project keeps the measured impact, not a pending one.
    settle (runner);
    const std::string stored = askSqlite (source, "SELECT value FROM readings WHERE master = 1 AND kind = 'panel' "
                                                  "AND name = 'Impact';");
    EXPECT_EQ (stored.substr (0, loss.size()), loss) << stored;
    EXPECT_EQ (askSqlite (source, "SELECT count(*) FROM readings WHERE master = 1 AND help LIKE '%pending%';"), "0");
}
