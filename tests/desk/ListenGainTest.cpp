/*
 * Checks the gain in dB at which the desk plays the original (number 0) or a master (its own
 * number) in each listen mode. Each test puts masters on a fresh Desk, sets their measured levels
 * by hand and asks listenGainDb, which reads the mode and the master from the desk and takes the
 * original's measurement as an argument. An empty result means there is nothing to hear, while 0.0
 * means the block plays unchanged, so the tests keep the two apart. The last test ties the
 * platform names and service keys to the streaming services' own table.
 */
#include "DeskTestSupport.h"

#include "brimvale/desk/ListenGain.h"
#include "core/measure/CoreTargets.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using desktest::madeMaster;
using desktest::measuredAt;
using tamblet::brimvale::Desk;
using tamblet::brimvale::Edition;
using tamblet::brimvale::HeardLevels;
using tamblet::brimvale::ListenMode;
using tamblet::brimvale::listenGainDb;
using tamblet::brimvale::listenGainFor;
using tamblet::brimvale::listenPlatformName;
using tamblet::brimvale::MasterState;

const std::vector<tamblet::StreamingService>& services()
{
    // Filled on the first call and kept until the program ends, so the reference stays valid in
    // every test.
    static const std::vector<tamblet::StreamingService> rows = tamblet::streamingServices();
    return rows;
}

// Matching is the original's loudness minus the master's, capped at 0: -12 - (-9) gives -3 dB,
// while -12 - (-14) would be +2 and gives 0. With either loudness unknown there is nothing to
// compare, and the gain is 0 rather than empty.
TEST (ListenGain, MatchedTurnsALouderMasterDownToTheOriginalAndNeverRaisesAQuieterOne)
{
    struct Case
    {
        const char* what;
        std::optional<double> originalLufs;
        std::optional<double> masterLufs;
        bool ignoreOriginal;
        // Optional only so that it compares directly with what listenGainDb returns; each row
        // expects a value.
        std::optional<double> gain;
    };
    const Case cases[] = {
        { "2 LU quieter", -12.0, -14.0, false, 0.0 },
        { "3 LU louder", -12.0, -9.0, false, -3.0 },
        { "as loud", -12.0, -12.0, false, 0.0 },
        { "the original's loudness unknown", std::nullopt, -9.0, false, 0.0 },
        { "the master's loudness unknown", -12.0, std::nullopt, false, 0.0 },
        { "the original ignored", -12.0, -9.0, true, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::zero);
        desk.adoptMaster (madeMaster (1, "cd", 0.0, -1.0));
        // Replaces the levels madeMaster was given, because a row may need a loudness that is
        // unknown.
        desk.find (1)->measured = measuredAt (c.masterLufs, -1.0);
        const std::optional<tamblet::Measured> original = measuredAt (c.originalLufs, -0.5);
        EXPECT_EQ (listenGainDb (desk, services(), original, c.ignoreOriginal, 1), c.gain);
        // The original itself always plays as it is when matched.
        EXPECT_EQ (listenGainDb (desk, services(), original, c.ignoreOriginal, 0), 0.0);
    }
}

// Master 1 is complete, 2 is measured but still finishing, 3 has no measurement and 4 was never
// added. Only master 1 gets a gain, -12 - (-9) = -3 dB, and it loses even that when the original's
// measurement is absent.
TEST (ListenGain, NothingIsHeardWithoutTheOriginalsMeasurementOrFromAMasterNotYetMeasured)
{
    Desk desk (Edition::zero);
    desk.adoptMaster (madeMaster (1, "cd", -9.0, -1.0));
    Desk::Master finishing = madeMaster (2, "cd", -9.0, -1.0);
    finishing.state = MasterState::finishing;
    desk.adoptMaster (finishing);
    Desk::Master unmeasured = madeMaster (3, "cd");
    unmeasured.measured.reset();
    desk.adoptMaster (unmeasured);
    const std::optional<tamblet::Measured> original = measuredAt (-12.0, -0.5);

    EXPECT_EQ (listenGainDb (desk, services(), std::nullopt, false, 0), std::nullopt);
    EXPECT_EQ (listenGainDb (desk, services(), std::nullopt, false, 1), std::nullopt);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 1), -3.0);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 2), std::nullopt);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 3), std::nullopt);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 4), std::nullopt);

    // With no listen mode the same master, 3 LU louder than the original, plays unchanged.
    desk.setListen (ListenMode::none);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 1), 0.0);
    EXPECT_EQ (listenGainDb (desk, services(), original, false, 0), 0.0);
}

// The gain is the service's target minus the block's loudness, limited by how that service raises.
// For Spotify at -20 LUFS the wish is +6 dB: a true peak of -9 leaves 8 dB below -1 dBTP, so all 6
// are given, while a peak of -3 leaves only 2. With no true peak known, no limit applies.
TEST (ListenGain, APlatformPlaysEachBlockAsItsServiceWould)
{
    struct Case
    {
        const char* what;
        ListenMode mode;
        std::optional<double> lufs;
        std::optional<double> dbtp;
        double gain;
    };
    // Spotify aims at -14 LUFS and raises only within the headroom under -1 dBTP; YouTube aims
    // at -14 and never raises; Deezer at -15, and how it raises is unknown.
    const Case cases[] = {
        { "Spotify, louder", ListenMode::spotify, -10.0, -1.0, -4.0 },
        { "Spotify, quieter with headroom", ListenMode::spotify, -20.0, -9.0, 6.0 },
        { "Spotify, quieter without enough headroom", ListenMode::spotify, -20.0, -3.0, 2.0 },
        { "Spotify, quieter with no true peak", ListenMode::spotify, -20.0, std::nullopt, 6.0 },
        { "YouTube, louder", ListenMode::youtube, -9.5, -1.0, -4.5 },
        { "YouTube, quieter", ListenMode::youtube, -20.0, -9.0, 0.0 },
        { "Deezer, louder", ListenMode::deezer, -10.0, -1.0, -5.0 },
        { "Spotify, loudness unknown", ListenMode::spotify, std::nullopt, -1.0, 0.0 },
        { "a code outside the table", static_cast<ListenMode> (12), -10.0, -1.0, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        Desk desk (Edition::zero);
        desk.setListen (c.mode);
        desk.adoptMaster (madeMaster (1, "cd"));
        desk.find (1)->measured = measuredAt (c.lufs, c.dbtp);
        // The original is heard the same way, by its own levels.
        const std::optional<tamblet::Measured> original = measuredAt (c.lufs, c.dbtp);
        // Levels unlike those of every row: under Spotify they would call for +16 dB, so a master
        // judged by the original's levels would show up there.
        const std::optional<tamblet::Measured> other = measuredAt (-30.0, -20.0);
        EXPECT_NEAR (*listenGainDb (desk, services(), other, false, 1), c.gain, 1e-9);
        EXPECT_NEAR (*listenGainDb (desk, services(), original, false, 0), c.gain, 1e-9);
    }

    // Without the service among the rows a platform plays every block as it is.
    Desk desk (Edition::zero);
    desk.setListen (ListenMode::spotify);
    EXPECT_EQ (listenGainDb (desk, {}, measuredAt (-10.0, -1.0), false, 0), 0.0);
    // On a platform only the last argument, the levels of the block being heard, decides the gain.
    // The original's levels before it matter to matching alone, so swapping the two turns 0 into
    // -4 dB.
    EXPECT_EQ (listenGainFor (ListenMode::spotify, services(), HeardLevels { -10.0, -1.0 }, HeardLevels {}), 0.0);
    EXPECT_NEAR (listenGainFor (ListenMode::spotify, services(), HeardLevels {}, HeardLevels { -10.0, -1.0 }), -4.0, 1e-9);
}

TEST (ListenGain, ThePlatformsAreNamedAsTheServicesCallThemselves)
{
    EXPECT_EQ (listenPlatformName (ListenMode::spotify), "Spotify");
    EXPECT_EQ (listenPlatformName (ListenMode::appleMusic), "Apple Music");
    EXPECT_EQ (listenPlatformName (ListenMode::youtubeMusic), "YouTube Music");
    EXPECT_EQ (listenPlatformName (ListenMode::amazonMusic), "Amazon Music");
    EXPECT_EQ (listenPlatformName (ListenMode::deezer), "Deezer");
    // Modes that are no platform, and codes outside the enumeration's platforms, have an empty
    // name.
    EXPECT_EQ (listenPlatformName (ListenMode::matched), "");
    EXPECT_EQ (listenPlatformName (ListenMode::none), "");
    EXPECT_EQ (listenPlatformName (static_cast<ListenMode> (9)), "");

    // Every platform plays as one of the services the track model offers.
    for (const auto& platform : tamblet::brimvale::listenPlatforms)
        EXPECT_TRUE (std::any_of (services().begin(), services().end(), [&] (const tamblet::StreamingService& s) { return s.key == platform.serviceKey; }))
            << platform.name;
}
} // namespace
