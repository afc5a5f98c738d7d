/*
 * Tests how ProjectStore keeps masters and their measurements in a project's database, and what
 * comes back when they are read. fullMaster builds a master with awkward values, put stores it,
 * and masters returns it in a form that expectedBack works out, since NaN, infinities, old mode
 * names and list order change on the way. A further connection looks at the raw rows, to tell what
 * was stored from what was altered in reading. Reading also tidies: masters drops rows whose file
 * is missing or wrongly named, while a measurement with an outdated file stamp is left stored but
 * not served.
 */
#include "brimvale/store/ProjectStore.h"
#include "brimvale/store/Sqlite.h"

#include "StoreProject.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::brimvale;
using storetest::integerOf;
using storetest::Project;

namespace
{
// Stands for a figure that could not be worked out. It is unequal to itself, which is why the
// comparisons below go through same.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** Equal, or both NaN. */
bool same (double a, double b)
{
    // Infinities of the same sign compare equal here, and no tolerance is used: a stored double
    // has to come back exactly.
    return (std::isnan (a) && std::isnan (b)) || a == b;
}

bool same (const std::optional<double>& a, const std::optional<double>& b)
{
    // Two empty values are the same, and an empty one differs from one that holds NaN. That keeps
    // "no value" and "not a number" apart.
    return a.has_value() == b.has_value() && (! a || same (*a, *b));
}

// Takes its strings by value and moves them on, so the literals in the tests are built once and
// not copied again.
vantrel::session::HelpNote note (std::string label, std::string value, std::string detail, std::int32_t kind)
{
    return { std::move (label), std::move (value), std::move (detail), kind };
}

/** A master with every stored member set, its file written in the project's folder. */
Desk::Master fullMaster (const Project& project, std::int32_t number)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = "curve4Dense";
    master.targetName = "Dense 4";
    // For number 1 this gives "#1 Song (Dense).wav". The name has to begin with the master's own
    // number, because masters drops a row whose file name does not fit it.
    master.file = project.folder.getChildFile ("#" + juce::String (number) + " Song (Dense).wav");
    // The file must exist before masters is called, or the master would be taken as vanished. The
    // number in the text makes the contents differ between masters.
    Project::write (master.file, "RIFF master " + std::to_string (number));
    master.hidden = true;
    master.wave = false;
    master.settled = true;
    master.damageGrade = 4;
    // An ODG and an audible share, both within the ranges the store accepts. The table of cases
    // further down pushes them out of range one at a time.
    master.damage = DamageScore { -1.25, 0.25 };
    master.damageReading = note ("Damage", "Slight in Dense 4", "Graded against Nuke 4", 13);
    master.warm = true;
    // Both values are in range here. An own target is kept or dropped as a pair.
    master.own = Desk::OwnTarget { -12.5, -1.5 };
    master.fitOf = 1;

    MasterResult result;
    // Differs from the master's key on purpose. If it came back, the result would have been stored
    // with a key of its own.
    result.targetKey = "ignored, the master's key is kept";
    // Infinity, NaN and minus infinity are spread over three figures that have no stored form for
    // them, between figures that are finite and must return unchanged.
    result.targetLufs = inf;
    result.ceilingDbtp = -1.0;
    result.sampleRate = notANumber;
    result.bitDepth = 24;
    result.integratedLufs = -9.5;
    result.truePeakDbtp = -1.1;
    result.lraLu = -inf;
    result.plrDb = 8.4;
    result.gainAppliedDb = 4.25;
    result.devicesUsed = 3;
    result.devicesOffered = 4;
    // All kinds are given as 0. On reading the first two get theirs from the label, 1 for Target
    // and 3 for Devices, while an unknown label stays at 0.
    result.readings = { note ("Target", "Dense 4", "Made as Extreme 4 was", 0), note ("Devices", "3 of 4", "", 0),
                        note ("Not a label", "x", "y", 0) };
    // The devices are not in alphabetical order, one trace has a NaN in the middle and one has no
    // points. An empty trace must still come back as a trace.
    result.gainTraces = { { "limiter", 0.1, { -1.0f, std::numeric_limits<float>::quiet_NaN(), -2.5f } },
                          { "glue", 0.2, { -0.5f } },
                          { "saturation", 0.05, {} } };
    // A negative take and a NaN one are mixed in. Just the limiter's and the glue's are expected
    // back.
    result.deviceTakes = { { "limiter", 2.5 }, { "saturation", -0.5 }, { "glue", 1.0 }, { "cutPeaks", notANumber } };
    result.regrownPeaksDb = 0.75;
    result.lines = { { 0.0, "Started Dense 4" }, { 1.5, "Pass 1" } };
    // The ceiling is absent here, so the plain round trip covers the empty case. A ceiling with a
    // value has a case of its own.
    result.rule4 = Rule4Facts { 3.0, -12.0, std::nullopt, true };
    master.result = result;
    return master;
}

/** What `masters` gives back for `put` of `master`: the stored members, with legacy mode names
    renamed, the traces and takes by device name, the bad takes gone, the numbers without a stored
    form NaN (the sample rate 0) and a broken gain point 0. */
Desk::Master expectedBack (Desk::Master master)
{
    master.targetName = "Dense";
    master.damageReading = note ("Damage", "Slight in Dense", "Graded against Nuke", 13);
    // Needs a master with a result. The test without one builds its expectation from a full master
    // first and removes the result afterwards.
    MasterResult& result = *master.result;
    result.targetKey = master.targetKey;
    result.targetName = master.targetName;
    // The infinite target and range come back as NaN, but the sample rate on the next line comes
    // back as 0. All three are NULL in the database, so the difference arises in reading.
    result.targetLufs = notANumber;
    result.sampleRate = 0.0;
    result.lraLu = notANumber;
    // The old mode names lose their number in the value and in the detail as well: "Made as
    // Extreme 4 was" turns into "Made as Extreme was". The order of the readings is kept.
    result.readings = { note ("Target", "Dense", "Made as Extreme was", 1), note ("Devices", "3 of 4", "", 3),
                        note ("Not a label", "x", "y", 0) };
    // Sorted by device name, glue, limiter, saturation, whatever the order was when they were put.
    // The limiter's NaN point is 0 and keeps its place, so the points after it don't move in time.
    result.gainTraces = { { "glue", 0.2, { -0.5f } }, { "limiter", 0.1, { -1.0f, 0.0f, -2.5f } }, { "saturation", 0.05, {} } };
    result.deviceTakes = { { "glue", 1.0 }, { "limiter", 2.5 } };
    result.lines = { { 0.0, "Started Dense" }, { 1.5, "Pass 1" } };
    return master;
}

void expectSameNote (const std::optional<vantrel::session::HelpNote>& a, const std::optional<vantrel::session::HelpNote>& b)
{
    // A failed ASSERT returns from this helper and not from the test that called it. It stands
    // before the values are reached for, so an empty optional is not read.
    ASSERT_EQ (a.has_value(), b.has_value());
    if (! a)
        return;
    EXPECT_EQ (a->label, b->label);
    EXPECT_EQ (a->value, b->value);
    EXPECT_EQ (a->detail, b->detail);
    EXPECT_EQ (a->kind, b->kind);
}

// Compares member by member instead of with one equality, so that a failure names the member and
// NaN can count as equal where it is expected.
void expectSameMaster (const Desk::Master& got, const Desk::Master& want)
{
    EXPECT_EQ (got.number, want.number);
    EXPECT_EQ (got.targetKey, want.targetKey);
    EXPECT_EQ (got.targetName, want.targetName);
    EXPECT_EQ (got.file, want.file);
    EXPECT_EQ (got.hidden, want.hidden);
    EXPECT_EQ (got.wave, want.wave);
    EXPECT_EQ (got.settled, want.settled);
    EXPECT_EQ (got.damageGrade, want.damageGrade);
    // Presence is asserted before the contents are compared, here and for the other optional
    // members. With one side empty the helper stops.
    ASSERT_EQ (got.damage.has_value(), want.damage.has_value());
    if (got.damage)
    {
        EXPECT_EQ (got.damage->odg, want.damage->odg);
        EXPECT_TRUE (same (got.damage->audibleShare, want.damage->audibleShare));
    }
    expectSameNote (got.damageReading, want.damageReading);
    EXPECT_EQ (got.warm, want.warm);
    ASSERT_EQ (got.own.has_value(), want.own.has_value());
    if (got.own)
    {
        EXPECT_EQ (got.own->lufs, want.own->lufs);
        EXPECT_EQ (got.own->dbtp, want.own->dbtp);
    }
    EXPECT_EQ (got.fitOf, want.fitOf);
    // Just the presence of a measurement is compared. Its contents have a test of their own.
    EXPECT_EQ (got.measured.has_value(), want.measured.has_value());

    ASSERT_EQ (got.result.has_value(), want.result.has_value());
    // Both sides are known to agree at this point, so no result on one side means none on the
    // other and nothing is left to compare.
    if (! got.result)
        return;
    const MasterResult& a = *got.result;
    const MasterResult& b = *want.result;
    EXPECT_EQ (a.targetKey, b.targetKey);
    EXPECT_EQ (a.targetName, b.targetName);
    // These figures may be NaN after a round trip, so they go through same. Both values are
    // printed because EXPECT_TRUE alone would not show them.
    for (const auto& [x, y] : { std::pair (a.targetLufs, b.targetLufs), std::pair (a.ceilingDbtp, b.ceilingDbtp),
                                std::pair (a.sampleRate, b.sampleRate), std::pair (a.integratedLufs, b.integratedLufs),
                                std::pair (a.truePeakDbtp, b.truePeakDbtp), std::pair (a.lraLu, b.lraLu), std::pair (a.plrDb, b.plrDb),
                                std::pair (a.gainAppliedDb, b.gainAppliedDb) })
        EXPECT_TRUE (same (x, y)) << x << " " << y;
    EXPECT_EQ (a.bitDepth, b.bitDepth);
    EXPECT_EQ (a.devicesUsed, b.devicesUsed);
    EXPECT_EQ (a.devicesOffered, b.devicesOffered);
    // The sizes are asserted before the loop, since the loop uses one list's length to index both.
    ASSERT_EQ (a.readings.size(), b.readings.size());
    for (std::size_t i = 0; i < a.readings.size(); ++i)
        expectSameNote (a.readings[i], b.readings[i]);
    ASSERT_EQ (a.gainTraces.size(), b.gainTraces.size());
    for (std::size_t i = 0; i < a.gainTraces.size(); ++i)
    {
        EXPECT_EQ (a.gainTraces[i].device, b.gainTraces[i].device);
        EXPECT_EQ (a.gainTraces[i].secondsPerPoint, b.gainTraces[i].secondsPerPoint);
        // Vectors of float compare element by element with ==, under which NaN equals nothing.
        // That works here because a stored NaN point is expected back as 0.
        EXPECT_EQ (a.gainTraces[i].reductionDb, b.gainTraces[i].reductionDb);
    }
    ASSERT_EQ (a.deviceTakes.size(), b.deviceTakes.size());
    for (std::size_t i = 0; i < a.deviceTakes.size(); ++i)
    {
        EXPECT_EQ (a.deviceTakes[i].device, b.deviceTakes[i].device);
        EXPECT_EQ (a.deviceTakes[i].p95Db, b.deviceTakes[i].p95Db);
    }
    EXPECT_TRUE (same (a.regrownPeaksDb, b.regrownPeaksDb));
    ASSERT_EQ (a.lines.size(), b.lines.size());
    for (std::size_t i = 0; i < a.lines.size(); ++i)
    {
        EXPECT_EQ (a.lines[i].seconds, b.lines[i].seconds);
        EXPECT_EQ (a.lines[i].text, b.lines[i].text);
    }
    ASSERT_EQ (a.rule4.has_value(), b.rule4.has_value());
    // The drive and the start are plain numbers in a record that comes back, while the ceiling may
    // be absent and so goes through the optional comparison.
    if (a.rule4)
    {
        EXPECT_EQ (a.rule4->driveDb, b.rule4->driveDb);
        EXPECT_EQ (a.rule4->startLufs, b.rule4->startLufs);
        EXPECT_TRUE (same (a.rule4->ceilingLufs, b.rule4->ceilingLufs));
        EXPECT_EQ (a.rule4->fixedDrive, b.rule4->fixedDrive);
    }
}

/** A measurement with every stored part set. */
Measured fullMeasured()
{
    Measured measured;
    // The path is not part of the stored form. On reading it is taken from the file that was asked
    // about, which the round trip checks.
    measured.path = "not stored";
    LoudnessReport& report = measured.report;
    report.sampleRate = 48000.0;
    report.channels = 2;
    report.seconds = 3.25;
    report.integratedLufs = -14.25;
    report.truePeakDbtp = -1.5;
    report.lraLu = 6.5;
    report.shortTermMaxLufs = -11.0;
    report.momentaryMaxLufs = -9.75;
    report.plrDb = 12.75;
    // Three short-term points and two momentary ones make five curve rows in the database, a count
    // the measurement test relies on. The NaN and the minus infinity both come back as minus
    // infinity.
    report.shortTerm = { -20.5f, std::numeric_limits<float>::quiet_NaN(), -12.25f };
    report.momentary = { -std::numeric_limits<float>::infinity(), -10.5f };
    // The six values of a column all differ in the first entry, so two columns exchanged in the
    // database would be noticed.
    report.waveColumns = std::vector<WaveColumn> { { 0.5f, 0.25f, 0.125f, 0.01f, 0.02f, 0.03f }, { 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f } };
    report.waveColumnSeconds = 0.01;
    report.damaged = true;
    report.clipRuns = 7;
    return measured;
}

// Uses the file system's own time type, so a file can be moved by a single millisecond, the finest
// step the stored stamp tells apart.
void setWriteTime (const juce::File& file, std::filesystem::file_time_type time)
{
    std::filesystem::last_write_time (file.getFullPathName().toStdString(), time);
}

std::filesystem::file_time_type writeTimeOf (const juce::File& file)
{
    return std::filesystem::last_write_time (file.getFullPathName().toStdString());
}
} // namespace

// Every stored member comes back, with exactly the differences the stored form makes.
TEST (ProjectStoreMasters, PutThenMastersGivesEveryMemberBack)
{
    Project project;
    const Desk::Master first = fullMaster (project, 1);
    Desk::Master plain;
    plain.number = 3;
    plain.targetKey = "spotify";
    plain.targetName = "Spotify";
    plain.file = project.folder.getChildFile ("#3 Song (Spotify).wav");
    Project::write (plain.file, "RIFF");
    // Number 3 is put before number 1, so the order in which they come back has to be by number
    // and not by time of storing.
    project.store->put (plain);
    project.store->put (first);

    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 2u);
    expectSameMaster (masters[0], expectedBack (first));
    // The plain master has no result and its name carries no old number, so it is expected back
    // unchanged.
    expectSameMaster (masters[1], plain);

    // The stored form as another reader sees it: no NaN for SQLite to turn into NULL by accident,
    // NULL where the number had no value.
    const auto db = project.second();
    EXPECT_EQ (integerOf (db.get(), "SELECT target_lufs IS NULL AND sample_rate IS NULL AND lra_lu IS NULL FROM masters WHERE number = 1"), 1);
    // Position counts from 0, so 1 is the NaN in the middle of the limiter's trace. It is stored
    // as a real 0.
    EXPECT_EQ (integerOf (db.get(), "SELECT reduction_db = 0 FROM gain_points WHERE master = 1 AND device = 'limiter' AND position = 1"), 1);
    // The database still holds the old wording "Dense 4". Names are renamed when they are read,
    // and the stored text is not rewritten.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM readings WHERE master = 1 AND kind = 'damage' AND value = 'Slight in Dense 4'"), 1);
    // has_facts records whether the master had a result, which could not be told from figures that
    // are merely NULL.
    EXPECT_EQ (integerOf (db.get(), "SELECT has_facts FROM masters WHERE number = 3"), 0);

    // A second put replaces the master whole: the lists shrink with it.
    Desk::Master smaller = first;
    smaller.result->readings.resize (1);
    smaller.result->lines.clear();
    smaller.result->gainTraces.clear();
    smaller.result->deviceTakes.clear();
    project.store->put (smaller);
    // One reading is left in the result, and the damage reading lies in the same table, which
    // makes two.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM readings WHERE master = 1"), 2);
    // The sum runs over whole tables and not over one master. Number 3 was put without a result
    // and adds nothing, so any row found was left by the first put.
    EXPECT_EQ (integerOf (db.get(), "SELECT (SELECT count(*) FROM log_lines) + (SELECT count(*) FROM gain_traces) "
                                    "+ (SELECT count(*) FROM gain_points) + (SELECT count(*) FROM master_device_takes)"),
               0);
}

// The members whose stored form has rules of its own: what `put` of the changed master gives back.
TEST (ProjectStoreMasters, DamageOwnRule4AndFitComeBackByTheirRules)
{
    // A case changes the master before it is put and then changes the expected result in the same
    // spirit. Lambdas without captures convert to plain function pointers, which keeps the table
    // constant.
    struct Case
    {
        const char* name;
        void (*change) (Desk::Master&);
        void (*expect) (Desk::Master&);
    };
    // expect works on the master as it comes back, with its traces sorted by device. That is why
    // the last trace case breaks entry 1, the glue as put, and looks for the 0 in entry 0, where
    // glue stands afterwards.
    const Case cases[] = {
        { "a grade of 0 keeps no facts even when they are given",
          [] (Desk::Master& m) { m.damageGrade = 0; },
          [] (Desk::Master& m) { m.damageGrade = 0; m.damage.reset(); } },
        { "a grade beyond 5 is stored as none, not refused",
          [] (Desk::Master& m) { m.damageGrade = 9; },
          [] (Desk::Master& m) { m.damageGrade = 0; m.damage.reset(); } },
        { "a non-finite ODG keeps no facts",
          [] (Desk::Master& m) { m.damage->odg = notANumber; },
          [] (Desk::Master& m) { m.damage.reset(); } },
        { "an audible share outside 0..1 is left out",
          [] (Desk::Master& m) { m.damage->audibleShare = 1.5; },
          [] (Desk::Master& m) { m.damage->audibleShare.reset(); } },
        { "facts without a share keep no share",
          [] (Desk::Master& m) { m.damage->audibleShare.reset(); },
          [] (Desk::Master& m) { m.damage->audibleShare.reset(); } },
        { "an own target with a value out of range is stored as none",
          [] (Desk::Master& m) { m.own->lufs = -60.0; },
          [] (Desk::Master& m) { m.own.reset(); } },
        { "an own target that is not finite is stored as none",
          [] (Desk::Master& m) { m.own->dbtp = notANumber; },
          [] (Desk::Master& m) { m.own.reset(); } },
        { "a rule-4 record with a non-finite drive is left out",
          [] (Desk::Master& m) { m.result->rule4->driveDb = inf; },
          [] (Desk::Master& m) { m.result->rule4.reset(); } },
        { "a rule-4 ceiling comes back with it",
          [] (Desk::Master& m) { m.result->rule4->ceilingLufs = -8.5; },
          [] (Desk::Master& m) { m.result->rule4->ceilingLufs = -8.5; } },
        { "a rule-4 ceiling that is not finite is absent",
          [] (Desk::Master& m) { m.result->rule4->ceilingLufs = notANumber; },
          [] (Desk::Master& m) { m.result->rule4->ceilingLufs.reset(); } },
        { "negative regrown peaks are left out",
          [] (Desk::Master& m) { m.result->regrownPeaksDb = -0.5; },
          [] (Desk::Master& m) { m.result->regrownPeaksDb.reset(); } },
        { "a fit of 0 or below is no fit",
          [] (Desk::Master& m) { m.fitOf = -4; },
          [] (Desk::Master& m) { m.fitOf = 0; } },
        { "a log time that is not finite is stored as 0, a trace step too",
          [] (Desk::Master& m) { m.result->lines[1].seconds = notANumber; m.result->gainTraces[1].secondsPerPoint = inf; },
          [] (Desk::Master& m) { m.result->lines[1].seconds = 0.0; m.result->gainTraces[0].secondsPerPoint = 0.0; } },
        { "without a result the damage reading is stored but not restored",
          [] (Desk::Master& m) { m.result.reset(); },
          [] (Desk::Master& m) { m.result.reset(); m.damageReading.reset(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new project for each case, so that a row of the case before cannot stand in for one
        // that was not written.
        Project project;
        Desk::Master master = fullMaster (project, 2);
        c.change (master);
        project.store->put (master);
        // Built from a fresh full master and not from the changed one. Anything the case does not
        // mention therefore has to come back untouched.
        Desk::Master want = expectedBack (fullMaster (project, 2));
        c.expect (want);
        const auto masters = project.store->masters (project.folder);
        ASSERT_EQ (masters.size(), 1u);
        expectSameMaster (masters[0], want);
        // This looks at the case that removed the result. The reading is absent from what masters
        // returns, yet its row is in the database, so it was left out in reading and not in
        // storing.
        if (! master.result)
        {
            const auto db = project.second();
            EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM readings WHERE master = 2 AND kind = 'damage'"), 1);
        }
    }
}

// An own target of which another program left one value NULL reads back as none.
TEST (ProjectStoreMasters, AnOwnTargetWithOneValueMissingIsNone)
{
    Project project;
    project.store->put (fullMaster (project, 1));
    // The connection is a temporary and closes at the end of the statement. The store has to see
    // the change through its own connection that was open all along.
    sqlite::execScript (project.second().get(), "UPDATE masters SET own_dbtp = NULL WHERE number = 1");
    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 1u);
    EXPECT_FALSE (masters[0].own.has_value());
    // The rest of the master is not given up because of the incomplete own target.
    EXPECT_TRUE (masters[0].result.has_value());
}

// A put that fails part-way writes nothing: the master keeps what was stored before.
TEST (ProjectStoreMasters, AFailedPutLeavesTheStoredMasterAsItWas)
{
    Project project;
    const Desk::Master first = fullMaster (project, 1);
    project.store->put (first);
    Desk::Master broken = first;
    // The new name belongs to the same put as the trace that fails. If it showed up afterwards,
    // the put would have written part of its rows.
    broken.targetName = "Changed";
    broken.result->gainTraces.push_back ({ "glue", 0.5, { -3.0f } });  // a second glue trace breaks the table's key
    // The failure does not reach the caller as an exception, so it can be noticed just by reading
    // the store again.
    project.store->put (broken);
    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 1u);
    expectSameMaster (masters[0], expectedBack (first));

    // Number 0 is the source's: no master is stored under it and forgetting it keeps the
    // source's measurement.
    project.store->putMeasured (0, fullMeasured(), fileStamp (project.source));
    Desk::Master zero = first;
    zero.number = 0;
    // The file is not created, and it need not be: the number alone rules the master out.
    zero.file = project.folder.getChildFile ("#0 Song.wav");
    project.store->put (zero);
    project.store->forget (0);
    const auto db = project.second();
    // Asks the table directly, because masters would leave the row out anyway for want of its
    // file.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM masters WHERE number = 0"), 0);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measures WHERE master = 0"), 1);
}

// The look of a stored master changes alone; a master not stored is not made by it.
TEST (ProjectStoreMasters, PutLookChangesOnlyTheFlagsOfAStoredMaster)
{
    Project project;
    Desk::Master master = fullMaster (project, 1);
    project.store->put (master);
    master.hidden = false;
    master.wave = true;
    // A change that putLook has no business storing. It is placed in the same object so that a put
    // of the whole master by mistake would show.
    master.targetName = "not written by putLook";
    project.store->putLook (master);
    Desk::Master other = fullMaster (project, 2);
    // The second master's file exists but it has no row. An update must find nothing to change and
    // must not insert one.
    project.store->putLook (other);

    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 1u);
    EXPECT_FALSE (masters[0].hidden);
    EXPECT_TRUE (masters[0].wave);
    // "Dense" is the stored "Dense 4" after renaming on reading, so the name from the first put is
    // still there.
    EXPECT_EQ (masters[0].targetName, "Dense");
}

// A master whose file has gone leaves the project with everything that hung off it; the others,
// the source's measurement and the notes of the project stay.
TEST (ProjectStoreMasters, AVanishedMasterIsDroppedWithItsRowsNotesAndDrafts)
{
    Project project;
    const Desk::Master one = fullMaster (project, 1);
    const Desk::Master two = fullMaster (project, 2);
    project.store->put (one);
    project.store->put (two);
    // Both masters and the source get a measurement, so the test can tell the removal of one from
    // the removal of all.
    for (const auto& master : { one, two })
        project.store->putMeasured (master.number, fullMeasured(), fileStamp (master.file));
    project.store->putMeasured (0, fullMeasured(), fileStamp (project.source));
    // Note 10 belongs to master 2, note 11 to master 1, and note 12 has no master at all and
    // belongs to the project. Just the first may go.
    project.store->putNote ({ 10, 2, "about two", 100, 0 });
    project.store->putNote ({ 11, 1, "about one", 100, 0 });
    project.store->putNote ({ 12, std::nullopt, "about the project", 100, 0 });
    // One draft edits note 10 on master 2, the other stands on master 1 with 0 in place of a
    // note's id.
    project.store->putDraft ({ 2, 10, "editing two" });
    project.store->putDraft ({ 1, 0, "new on one" });

    ASSERT_TRUE (two.file.deleteFile());
    // Reading the masters is what removes the missing one. Until this call its rows are still in
    // the database although the file is gone.
    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 1u);
    EXPECT_EQ (masters[0].number, 1);
    EXPECT_TRUE (masters[0].measured.has_value());

    const auto db = project.second();
    // Adds up the rows of master 2 in ten tables, so a single leftover anywhere makes the sum
    // differ from 0. The measures table has no foreign key, so its rows don't go with the masters
    // row by themselves.
    const std::string ofTwo = "SELECT (SELECT count(*) FROM masters WHERE number = 2) + (SELECT count(*) FROM readings WHERE master = 2) "
                              "+ (SELECT count(*) FROM log_lines WHERE master = 2) + (SELECT count(*) FROM gain_traces WHERE master = 2) "
                              "+ (SELECT count(*) FROM gain_points WHERE master = 2) "
                              "+ (SELECT count(*) FROM master_device_takes WHERE master = 2) "
                              "+ (SELECT count(*) FROM measures WHERE master = 2) + (SELECT count(*) FROM measure_columns WHERE master = 2) "
                              "+ (SELECT count(*) FROM measure_curves WHERE master = 2) + (SELECT count(*) FROM notes WHERE master = 2) "
                              "+ (SELECT count(*) FROM note_drafts WHERE master = 2)";
    EXPECT_EQ (integerOf (db.get(), ofTwo), 0);
    // Master 1 and the source, number 0, keep their measurements.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measures WHERE master IN (0, 1)"), 2);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM notes WHERE id IN (11, 12)"), 2);
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM note_drafts WHERE master = 1"), 1);

    // `forget` takes the same with it, as the sqlite3 program reads the file.
    project.store->forget (1);
    // The check through the program is passed over when it is not installed, and the rest of the
    // test still counts.
    if (storetest::sqliteProgram())
    {
        // No master is left, one note is left (number 12, which belongs to the project), and the
        // one measurement left is that of master 0, the source.
        EXPECT_EQ (storetest::sqliteSays (project.database(), "SELECT (SELECT count(*) FROM masters) || ' ' || (SELECT count(*) FROM notes) "
                                                              "|| ' ' || (SELECT group_concat(master) FROM measures)"),
                   "0 1 0\n");
    }
}

// A row whose file name is not the plain master file name of its number is dropped as a vanished
// master is, and the file it named outside the folder is never touched.
TEST (ProjectStoreMasters, ARowNamingAFileOutsideItsFolderIsDropped)
{
    Project project;
    // Lies one level above the project, where several of the names below lead. It must survive all
    // rounds.
    const juce::File outside = project.folder.getParentDirectory().getChildFile ("x.wav");
    Project::write (outside, "someone else's file");
    const Desk::Master kept = fullMaster (project, 1);
    project.store->put (kept);
    // These files exist so that the rows are dropped because of their names. Without them a
    // missing file would be reason enough and the rule on names would go untested.
    Project::write (project.folder.getChildFile ("x.wav"), "in the folder, but no master's file");
    Project::write (project.folder.getChildFile ("#2 b.WAV"), "other case");
    Project::write (project.folder.getChildFile ("#3 c.wav"), "master 3's file");

    // The names climb out with slashes or backslashes, give a full path, lack the number, carry
    // another master's number, end in capitals, lack the blank, or write the number with a leading
    // zero. None is the exact name of a master with number 2.
    const std::string names[] = {
        "../x.wav",
        outside.getFullPathName().toStdString(),
        "#2 a/../../x.wav",
        "#2 ../../x.wav",
        "#2 a\\..\\x.wav",
        "x.wav",
        "#3 c.wav",  // a file of this folder named for another number
        "#2 b.WAV",
        "#2b.wav",
        "#02 b.wav",
        "",
    };
    for (const std::string& name : names)
    {
        SCOPED_TRACE (name);
        {
            const auto db = project.second();
            // The row is inserted past the store, as another program might do it, with the name
            // bound as a value and so taken literally.
            const auto insert = sqlite::prepareStatement (
                db.get(), "INSERT INTO masters (number, target_key, target_name, file_name) VALUES (2, 'cd', 'CD', ?1)");
            sqlite::bindText (*insert, 1, name);
            sqlite::stepDone (*insert);
        }
        const auto masters = project.store->masters (project.folder);
        // The good master has to stay while the bad row goes. As the row is deleted and not just
        // skipped, number 2 is free again for the next insert.
        ASSERT_EQ (masters.size(), 1u);
        EXPECT_EQ (masters[0].file, kept.file);
        EXPECT_EQ (integerOf (project.second().get(), "SELECT count(*) FROM masters WHERE number = 2"), 0);
    }
    // Dropping a row must not delete the file it names, whether that lies outside the folder or
    // not.
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (kept.file.existsAsFile());

    // A master's own name under a blank or a legal name is its file.
    Desk::Master blank = fullMaster (project, 2);
    // The name between the blank and the extension is empty here. That still counts as a master's
    // file name, so the rule must not ask for at least one character.
    blank.file = project.folder.getChildFile ("#2 .wav");
    Project::write (blank.file, "RIFF");
    project.store->put (blank);
    // The kept master and the one with the empty name.
    EXPECT_EQ (project.store->masters (project.folder).size(), 2u);
}

// A measurement comes back whole with its verdicts worked out afresh, NaN loudness as minus
// infinity; a report without integrated loudness stores NULL and has no verdicts.
TEST (ProjectStoreMasters, AMeasurementComesBackWithItsVerdicts)
{
    Project project;
    const Desk::Master master = fullMaster (project, 1);
    project.store->put (master);
    const Measured measured = fullMeasured();
    project.store->putMeasured (1, measured, fileStamp (master.file));

    const auto masters = project.store->masters (project.folder);
    ASSERT_EQ (masters.size(), 1u);
    // Asserted first, because the lines below refer into the optional.
    ASSERT_TRUE (masters[0].measured.has_value());
    const Measured& back = *masters[0].measured;
    // The path handed in was "not stored", so this one can only come from the master's file.
    EXPECT_EQ (back.path, master.file.getFullPathName().toStdString());
    const LoudnessReport& a = back.report;
    const LoudnessReport& b = measured.report;
    EXPECT_EQ (a.sampleRate, b.sampleRate);
    EXPECT_EQ (a.channels, b.channels);
    EXPECT_EQ (a.seconds, b.seconds);
    EXPECT_EQ (a.integratedLufs, b.integratedLufs);
    EXPECT_EQ (a.truePeakDbtp, b.truePeakDbtp);
    EXPECT_EQ (a.lraLu, b.lraLu);
    EXPECT_EQ (a.shortTermMaxLufs, b.shortTermMaxLufs);
    EXPECT_EQ (a.momentaryMaxLufs, b.momentaryMaxLufs);
    EXPECT_EQ (a.plrDb, b.plrDb);
    // The NaN in the middle becomes minus infinity and keeps its place, so the points on either
    // side still stand for the same moments.
    EXPECT_EQ (a.shortTerm, (std::vector<float> { -20.5f, -std::numeric_limits<float>::infinity(), -12.25f }));
    EXPECT_EQ (a.momentary, b.momentary);
    ASSERT_TRUE (a.waveColumns.has_value());
    ASSERT_EQ (a.waveColumns->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const WaveColumn& x = (*a.waveColumns)[i];
        const WaveColumn& y = (*b.waveColumns)[i];
        // Puts the six values in a vector, so one comparison covers a whole column and a failure
        // prints all of them.
        EXPECT_EQ (std::vector<float> ({ x.peak, x.envelope, x.rms, x.low, x.mid, x.high }),
                   std::vector<float> ({ y.peak, y.envelope, y.rms, y.low, y.mid, y.high }));
    }
    EXPECT_EQ (a.waveColumnSeconds, b.waveColumnSeconds);
    EXPECT_TRUE (a.damaged);
    EXPECT_EQ (a.clipRuns, 7);
    // The verdicts are worked out from the report on reading. They are not among the stored parts,
    // so fullMeasured sets none.
    EXPECT_EQ (back.verdicts.size(), 9u);  // one per streaming service

    // The stored stamp is the file's as the file system tells it, to the millisecond.
    const auto db = project.second();
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is compared with the stored milliseconds.
    const auto sinceEpoch = std::chrono::file_clock::to_sys (writeTimeOf (master.file)).time_since_epoch();
    EXPECT_EQ (integerOf (db.get(), "SELECT file_modified FROM measures WHERE master = 1"),
               std::chrono::duration_cast<std::chrono::milliseconds> (sinceEpoch).count());
    // The size is kept beside the time, so that a file which grew but got its old time back is
    // still noticed.
    EXPECT_EQ (integerOf (db.get(), "SELECT file_size FROM measures WHERE master = 1"), master.file.getSize());

    // The same measurement with the integrated loudness absent and a NaN in three other places.
    // The number of curve points stays as before.
    Measured quiet = fullMeasured();
    quiet.report.integratedLufs.reset();
    quiet.report.plrDb = notANumber;
    quiet.report.sampleRate = notANumber;
    quiet.report.waveColumns->front().peak = std::numeric_limits<float>::quiet_NaN();
    // Stored under the same number as the first one and has to replace it with all its columns and
    // curves.
    project.store->putMeasured (1, quiet, fileStamp (master.file));
    // Absent and NaN loudness figures become NULL, but here a sample rate without a value is
    // stored as 0. In the masters table it is NULL.
    EXPECT_EQ (integerOf (db.get(), "SELECT integrated_lufs IS NULL AND plr_db IS NULL AND sample_rate = 0 FROM measures WHERE master = 1"), 1);
    // Reads the measurement straight from a connection, without masters and the rest of what is
    // stored.
    const auto again = readMeasured (db.get(), 1, master.file);
    ASSERT_TRUE (again.has_value());
    EXPECT_FALSE (again->report.integratedLufs.has_value());
    EXPECT_FALSE (again->report.plrDb.has_value());
    // Without an integrated loudness there is nothing to judge against a service's target, so the
    // list is empty and not filled with failures.
    EXPECT_TRUE (again->verdicts.empty());
    EXPECT_EQ (again->report.waveColumns->front().peak, 0.0f);
    // Three short-term points and two momentary ones. Ten would mean that the second put had added
    // to the first.
    EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measure_curves WHERE master = 1"), 5);
}

// A file changed after it was stamped is not served: touched within the same second, grown with
// its time put back, or written while it was being measured.
TEST (ProjectStoreMasters, AChangedFileIsNotServed)
{
    // The change is made to a real file on disk after its measurement was stored, so the
    // comparison of stamps is tested as it happens in use.
    struct Case
    {
        const char* name;
        void (*change) (const juce::File&);
    };
    const Case cases[] = {
        { "touched one millisecond later",
          [] (const juce::File& f) { setWriteTime (f, writeTimeOf (f) + std::chrono::milliseconds (1)); } },
        { "touched one millisecond earlier",
          [] (const juce::File& f) { setWriteTime (f, writeTimeOf (f) - std::chrono::milliseconds (1)); } },
        { "grown, its time put back",
          [] (const juce::File& f) {
              // Read before the write, since writing moves the time. Afterwards just the size
              // gives the change away: "RIFF master 1" has 13 bytes and the new text has 22.
              const auto time = writeTimeOf (f);
              Project::write (f, "RIFF master 1 and more");
              setWriteTime (f, time);
          } },
        { "deleted", [] (const juce::File& f) { f.deleteFile(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Project project;
        const Desk::Master master = fullMaster (project, 1);
        project.store->put (master);
        project.store->putMeasured (1, fullMeasured(), fileStamp (master.file));
        const auto db = project.second();
        // Shows that the measurement was served before the change. Otherwise the refusal after it
        // would prove nothing.
        ASSERT_TRUE (readMeasured (db.get(), 1, master.file).has_value());
        c.change (master.file);
        EXPECT_FALSE (readMeasured (db.get(), 1, master.file).has_value());
        // A measurement that does not fit its file is held back and not deleted, so reading has no
        // effect on it.
        EXPECT_EQ (integerOf (db.get(), "SELECT count(*) FROM measures WHERE master = 1"), 1);  // left in place
        // Skipped for the deleted file, because there masters would drop the whole master and not
        // just hold back its measurement.
        if (master.file.existsAsFile())
        {
            const auto masters = project.store->masters (project.folder);
            ASSERT_EQ (masters.size(), 1u);
            EXPECT_FALSE (masters[0].measured.has_value());
        }
    }

    // The stamp taken before measuring is the one kept: a write during the measuring shows.
    Project project;
    const Desk::Master master = fullMaster (project, 1);
    project.store->put (master);
    // The order of the next three lines is the point: stamp, change, store. A stamp taken while
    // storing would fit the new contents and pass off the old figures as theirs.
    const FileStamp before = fileStamp (master.file);
    Project::write (master.file, "RIFF rewritten while measured");
    project.store->putMeasured (1, fullMeasured(), before);
    // The rewritten text is also longer than the first, so the sizes differ even if both writes
    // fall within one millisecond.
    EXPECT_FALSE (readMeasured (project.second().get(), 1, master.file).has_value());
}

// The source's stored measurement is read without a store, while one is open and after it closed,
// and only from a project folder and while the source is unchanged; nothing is written.
TEST (ProjectStoreMasters, TheStoredSourceIsReadOnlyFromAProjectFolderWhileUnchanged)
{
    Project project;
    project.store->putMeasured (0, fullMeasured(), fileStamp (project.source));
    // The store still has the database open here, so the read has to get along with another
    // connection.
    const auto open = readStoredSource (project.folder, project.source);
    ASSERT_TRUE (open.has_value());
    // A stored figure and not just the presence of a report, so an empty one would not pass.
    EXPECT_EQ (open->report.integratedLufs, -14.25);
    EXPECT_EQ (open->path, project.source.getFullPathName().toStdString());

    // Read-only: the database keeps its bytes (SQLite may keep its WAL side files beside it).
    project.store.reset();
    // Taken after the store has closed, because closing may itself still write to the database
    // file.
    const std::string bytesBefore = storetest::bytesOf (project.database());
    const auto closed = readStoredSource (project.folder, project.source);
    ASSERT_TRUE (closed.has_value());
    EXPECT_EQ (closed->report.clipRuns, 7);
    EXPECT_EQ (storetest::bytesOf (project.database()), bytesBefore);

    // The same file outside the projects root is not a project's: it is not opened at all.
    testsignals::TempFolder elsewhere;
    // Just the database is copied, and it does hold the source's measurement. A refusal can
    // therefore come from the place alone.
    std::filesystem::copy_file (project.database(), elsewhere.path / "project.db");
    const auto outsideBefore = testsignals::namesIn (elsewhere.path);
    EXPECT_FALSE (readStoredSource (juce::File (elsewhere.path.string()), project.source).has_value());
    // The same listing before and after shows that no side file appeared, which opening the
    // database could have left there.
    EXPECT_EQ (testsignals::namesIn (elsewhere.path), outsideBefore);

    // A folder in the root without project.db gets none.
    const juce::File empty = project.folder.getSiblingFile (project.folder.getFileName() + " empty");
    ASSERT_TRUE (empty.createDirectory());
    EXPECT_FALSE (readStoredSource (empty, project.source).has_value());
    // SQLite creates a missing file when it is opened in the usual way. A mere question about the
    // source must not turn a folder into a project.
    EXPECT_FALSE (empty.getChildFile ("project.db").exists());
    // The folder stands beside the project's own and not within it, so the test removes it itself.
    empty.deleteRecursively();

    // One millisecond is enough to make the stamp differ, and the source is treated no differently
    // from a master in this.
    setWriteTime (project.source, writeTimeOf (project.source) + std::chrono::milliseconds (1));
    EXPECT_FALSE (readStoredSource (project.folder, project.source).has_value());
}
