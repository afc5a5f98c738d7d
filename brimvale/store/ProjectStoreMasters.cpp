/*
 * Keeps a project folder's masters, and the loudness measurements of them and of their source, in
 * SQLite. A master is one row plus ordered child rows, written together by put and rebuilt by
 * masters, so both sides must agree on the columns. Measurements sit in their own tables, keyed by
 * master number with 0 for the source, and readMeasured serves one while the file's size and write
 * time equal the stored stamp. Figures a column cannot take become NULL, 0 or no row before
 * binding; readers turn NULL into NaN, 0 or an empty optional.
 */
#include "brimvale/store/ProjectStore.h"

#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/Sqlite.h"
#include "core/jobs/MasterTexts.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/StreamingService.h"
#include "core/messages/ReadingLabels.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::brimvale
{
namespace
{
using vantrel::session::renameLegacyModes;

// The full path as UTF-8, used both for the path a measurement carries and for the database to
// open.
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** A number for a column that allows NULL: NULL when it is not finite. */
void bindFiniteOrNull (sqlite::Statement& statement, int parameter, double value)
{
    // Infinities fail this test as NaN does, so all three are stored as NULL and cannot be told
    // apart when read back.
    if (std::isfinite (value))
        sqlite::bindNumber (statement, parameter, value);
    else
        sqlite::bindNull (statement, parameter);
}

// An empty optional is passed on as NaN, so "no value" and "not a number" both end up as NULL by
// the same route.
void bindFiniteOrNull (sqlite::Statement& statement, int parameter, const std::optional<double>& value)
{
    bindFiniteOrNull (statement, parameter, value.value_or (std::numeric_limits<double>::quiet_NaN()));
}

/** A number for a NOT NULL column that has no form for a value that is not finite: such a value
    is stored as 0, so one broken figure (a log time, a trace's step) does not cost the whole
    master or measurement. SQLite would otherwise bind NaN as NULL and refuse the row. */
double storable (double value)
{
    return std::isfinite (value) ? value : 0.0;
}

// The fallback stands in for NULL alone. With NaN as the fallback it is the inverse of
// bindFiniteOrNull for a plain double.
double numberOr (const sqlite::Statement& statement, int column, double fallback)
{
    return sqlite::columnAbsent (statement, column) ? fallback : sqlite::columnNumber (statement, column);
}

// The inverse of bindFiniteOrNull for an optional: NULL becomes an empty optional, so a missing
// figure is not mistaken for a measured 0.
std::optional<double> optionalNumber (const sqlite::Statement& statement, int column)
{
    if (sqlite::columnAbsent (statement, column))
        return std::nullopt;
    return sqlite::columnNumber (statement, column);
}

/** An integer column that the record holds in 32 bits: 0 when NULL or out of that range, so a
    file edited by hand never wraps a count into a nonsense value. */
std::int32_t int32Of (const sqlite::Statement& statement, int column)
{
    if (sqlite::columnAbsent (statement, column))
        return 0;
    const std::int64_t value = sqlite::columnInteger (statement, column);
    // The test is made in 64 bits, before the cast. A stored 3000000000 gives 0 here, where the
    // bare cast would give -1294967296.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t> (value);
}

// Any nonzero integer counts as true, so a 2 in the column reads the same as a 1.
bool flagOf (const sqlite::Statement& statement, int column)
{
    return sqlite::columnInteger (statement, column) != 0;
}

/** True for the name that `masterFileName` gives master `number`: "#", the number, a blank, a
    legal file name and ".wav", and nothing else. The row's name is the only thing that says which
    file a master owns, and deleting a master deletes that file, so a name that could reach out
    of the folder (a separator, "..", an absolute path) or onto another master's file is refused. */
bool isMasterFileName (const std::string& name, std::int64_t number)
{
    // The blank after the number is part of the prefix, so master 3 does not accept "#31
    // Loud.wav", which belongs to master 31.
    const std::string prefix = std::string ("#").append (std::to_string (number)).append (" ");
    constexpr std::string_view extension = ".wav";
    // The length test also keeps the stem's length below from going under zero and wrapping. For
    // master 3 the prefix has 3 characters and the extension 4, so a name needs at least 7.
    if (name.size() < prefix.size() + extension.size() || ! name.starts_with (prefix) || ! name.ends_with (extension))
        return false;
    // A juce::String ends at the first NUL, so a name holding one would be checked only up to it.
    // Bytes that are not valid UTF-8 are refused before fromUTF8 has to decode them.
    if (name.find ('\0') != std::string::npos || ! juce::CharPointer_UTF8::isValidString (name.data(), static_cast<int> (name.size())))
        return false;
    // The part between prefix and extension: "#3 Loud.wav" has 11 characters, less 3 and 4 leaves
    // the 4 of "Loud". It is checked alone because createLegalFileName strips "#", so the whole
    // name would fail.
    const std::string stem = name.substr (prefix.size(), name.size() - prefix.size() - extension.size());
    const juce::String text = juce::String::fromUTF8 (stem.data(), static_cast<int> (stem.size()));
    // A stem that the clean-up would change is refused, not repaired: a repaired name would point
    // to a different file from the one the row names.
    return juce::File::createLegalFileName (text) == text;
}

/** The result of master `number` from its row of `masters` (positioned on it) and its child tables;
    the damage reading, stored among the readings, goes to `damageReading`. */
MasterResult readResult (sqlite3* db, const sqlite::Statement& row, std::int64_t number, const Desk::Master& master,
                         std::optional<vantrel::session::HelpNote>& damageReading)
{
    // NaN marks a missing loudness or level figure, as 0 would be a believable reading. Sample
    // rate, bit depth and the device counts use 0 instead.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    MasterResult result;
    // Key and name are copied from the master, not read from the row, so the caller must have
    // filled them in before this call.
    result.targetKey = master.targetKey;
    result.targetName = master.targetName;
    result.targetLufs = numberOr (row, 7, nan);
    result.ceilingDbtp = numberOr (row, 8, nan);
    result.sampleRate = numberOr (row, 9, 0.0);
    // Bit depth is unsigned in memory, so int32Of does not fit: the check is made here against 0
    // and the unsigned 32-bit maximum, and anything outside gives 0.
    const std::int64_t bits = sqlite::columnAbsent (row, 10) ? 0 : sqlite::columnInteger (row, 10);
    result.bitDepth = bits >= 0 && bits <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t> (bits) : 0;
    result.integratedLufs = numberOr (row, 11, nan);
    result.truePeakDbtp = numberOr (row, 12, nan);
    result.lraLu = numberOr (row, 13, nan);
    result.plrDb = numberOr (row, 14, nan);
    result.gainAppliedDb = numberOr (row, 15, nan);
    result.devicesUsed = int32Of (row, 16);
    result.devicesOffered = int32Of (row, 17);
    result.regrownPeaksDb = optionalNumber (row, 20);

    // Both kinds come from one query. Within a kind, position restores the order the readings had
    // in memory when they were written.
    const auto readings = sqlite::prepareStatement (db, "SELECT kind, name, value, help FROM readings WHERE master = ?1 ORDER BY kind, position");
    sqlite::bindInteger (*readings, 1, number);
    while (sqlite::stepRow (*readings))
    {
        vantrel::session::HelpNote reading;
        reading.label = sqlite::columnText (*readings, 1);
        // Value and help text pass through renameLegacyModes as they are read, but the label does
        // not: readingIndex below looks up the label exactly as stored. The stored row itself
        // stays unchanged until the master is next put.
        reading.value = renameLegacyModes (sqlite::columnText (*readings, 2));
        reading.detail = renameLegacyModes (sqlite::columnText (*readings, 3));
        reading.kind = vantrel::session::readingIndex (reading.label);
        // The table's kind column only says where the reading goes, the single damage note or the
        // list. It is not the reading's own kind field, which was just worked out from the label.
        if (sqlite::columnText (*readings, 0) == "damage")
            damageReading = std::move (reading);
        else
            result.readings.push_back (std::move (reading));
    }

    const auto lines = sqlite::prepareStatement (db, "SELECT seconds, text FROM log_lines WHERE master = ?1 ORDER BY position");
    sqlite::bindInteger (*lines, 1, number);
    while (sqlite::stepRow (*lines))
        result.lines.push_back ({ sqlite::columnNumber (*lines, 0), renameLegacyModes (sqlite::columnText (*lines, 1)) });

    // Traces come back sorted by device name, not in the order they had when they were written, as
    // the table holds no position for them.
    const auto traces = sqlite::prepareStatement (db, "SELECT device, seconds_per_point FROM gain_traces WHERE master = ?1 ORDER BY device");
    sqlite::bindInteger (*traces, 1, number);
    while (sqlite::stepRow (*traces))
    {
        vantrel::session::GainTrace trace;
        trace.device = sqlite::columnText (*traces, 0);
        trace.secondsPerPoint = sqlite::columnNumber (*traces, 1);
        // The device name together with the master number links a trace to its points, so it must
        // be read before this query is bound. Position keeps the points in time order, which
        // secondsPerPoint depends on.
        const auto points = sqlite::prepareStatement (
            db, "SELECT reduction_db FROM gain_points WHERE master = ?1 AND device = ?2 ORDER BY position");
        sqlite::bindInteger (*points, 1, number);
        sqlite::bindText (*points, 2, trace.device);
        while (sqlite::stepRow (*points))
            trace.reductionDb.push_back (static_cast<float> (sqlite::columnNumber (*points, 0)));
        result.gainTraces.push_back (std::move (trace));
    }

    const auto takes = sqlite::prepareStatement (db, "SELECT device, db FROM master_device_takes WHERE master = ?1 ORDER BY device");
    sqlite::bindInteger (*takes, 1, number);
    while (sqlite::stepRow (*takes))
        result.deviceTakes.push_back ({ sqlite::columnText (*takes, 0), sqlite::columnNumber (*takes, 1) });
    return result;
}

/** Removes a master's row (its readings, log, traces, figures, notes and drafts go with it) and
    its measurement; number 0 and below is never a master, so the source's measurement stays. */
void dropMaster (sqlite3* db, std::int64_t number)
{
    // This statement runs for number 0 and below as well, so that a stray row with such a number
    // can still be cleared out of masters.
    const auto master = sqlite::prepareStatement (db, "DELETE FROM masters WHERE number = ?1");
    sqlite::bindInteger (*master, 1, number);
    sqlite::stepDone (*master);
    if (number < 1)
        return;
    const auto measure = sqlite::prepareStatement (db, "DELETE FROM measures WHERE master = ?1");
    sqlite::bindInteger (*measure, 1, number);
    sqlite::stepDone (*measure);
}

// Runs one statement whose single parameter, ?1, is the master number. It is for statements that
// return no rows.
void runForMaster (sqlite3* db, std::string_view sql, std::int64_t number)
{
    const auto statement = sqlite::prepareStatement (db, sql);
    sqlite::bindInteger (*statement, 1, number);
    sqlite::stepDone (*statement);
}

/** The upsert of a master's own row, bound as the columns' checks allow. */
void writeMasterRow (sqlite3* db, const Desk::Master& master)
{
    // An existing row is updated in place, not deleted and inserted anew. Deleting it would take
    // the notes and drafts with it, and put does not write those back. A new column needs its
    // place in the column list, the values, the update list and the bindings below.
    const auto upsert = sqlite::prepareStatement (
        db, "INSERT INTO masters (number, target_key, target_name, file_name, hidden, wave, has_facts, target_lufs, ceiling_dbtp, "
            "sample_rate, bit_depth, integrated_lufs, true_peak_dbtp, lra_lu, plr_db, gain_applied_db, devices_used, devices_offered, "
            "settled, damage, regrown_peaks_db, damage_odg, damage_audible_share, warm, own_lufs, own_dbtp, rule4_drive_db, "
            "rule4_start_lufs, rule4_ceiling_lufs, rule4_fixed_drive, fit_of) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, "
            "?25, ?26, ?27, ?28, ?29, ?30, ?31) "
            "ON CONFLICT (number) DO UPDATE SET target_key = excluded.target_key, target_name = excluded.target_name, "
            "file_name = excluded.file_name, hidden = excluded.hidden, wave = excluded.wave, has_facts = excluded.has_facts, "
            "target_lufs = excluded.target_lufs, ceiling_dbtp = excluded.ceiling_dbtp, sample_rate = excluded.sample_rate, "
            "bit_depth = excluded.bit_depth, integrated_lufs = excluded.integrated_lufs, true_peak_dbtp = excluded.true_peak_dbtp, "
            "lra_lu = excluded.lra_lu, plr_db = excluded.plr_db, gain_applied_db = excluded.gain_applied_db, "
            "devices_used = excluded.devices_used, devices_offered = excluded.devices_offered, settled = excluded.settled, "
            "damage = excluded.damage, regrown_peaks_db = excluded.regrown_peaks_db, damage_odg = excluded.damage_odg, "
            "damage_audible_share = excluded.damage_audible_share, warm = excluded.warm, own_lufs = excluded.own_lufs, "
            "own_dbtp = excluded.own_dbtp, rule4_drive_db = excluded.rule4_drive_db, rule4_start_lufs = excluded.rule4_start_lufs, "
            "rule4_ceiling_lufs = excluded.rule4_ceiling_lufs, rule4_fixed_drive = excluded.rule4_fixed_drive, fit_of = excluded.fit_of");
    sqlite::Statement& row = *upsert;
    // Parameters count from 1 and result columns from 0, so parameter n here is column n - 1 in
    // the query of masters: target_lufs is bound as 8 and read as 7.
    sqlite::bindInteger (row, 1, master.number);
    sqlite::bindText (row, 2, master.targetKey);
    sqlite::bindText (row, 3, master.targetName);
    // Only the bare file name is stored, so the project folder can move. On reading, it is joined
    // to the folder the caller gives and must pass isMasterFileName.
    sqlite::bindText (row, 4, master.file.getFileName().toStdString());
    sqlite::bindBoolean (row, 5, master.hidden);
    sqlite::bindBoolean (row, 6, master.wave);
    // has_facts records whether there was a result at all. The figures alone could not tell, as a
    // result may have NULL in many of them.
    sqlite::bindBoolean (row, 7, master.result.has_value());
    const MasterResult* result = master.result ? &*master.result : nullptr;
    if (result != nullptr)
    {
        bindFiniteOrNull (row, 8, result->targetLufs);
        bindFiniteOrNull (row, 9, result->ceilingDbtp);
        bindFiniteOrNull (row, 10, result->sampleRate);
        sqlite::bindInteger (row, 11, result->bitDepth);
        bindFiniteOrNull (row, 12, result->integratedLufs);
        bindFiniteOrNull (row, 13, result->truePeakDbtp);
        bindFiniteOrNull (row, 14, result->lraLu);
        bindFiniteOrNull (row, 15, result->plrDb);
        bindFiniteOrNull (row, 16, result->gainAppliedDb);
        sqlite::bindInteger (row, 17, result->devicesUsed);
        sqlite::bindInteger (row, 18, result->devicesOffered);
    }
    else
    {
        // Covers exactly the parameters bound in the branch above, 8 to 18. The two must stay in
        // step when a result figure is added.
        for (int parameter = 8; parameter <= 18; ++parameter)
            sqlite::bindNull (row, parameter);
    }
    sqlite::bindBoolean (row, 19, master.settled);

    // A grade outside 1..5 is no grade: storing it would fail the column's check and lose the
    // whole master.
    const bool graded = master.damageGrade >= 1 && master.damageGrade <= 5;
    // No grade is 0 in memory and NULL in the table; masters turns the NULL back into 0.
    if (graded)
        sqlite::bindInteger (row, 20, master.damageGrade);
    else
        sqlite::bindNull (row, 20);
    const std::optional<double> regrown = result != nullptr ? result->regrownPeaksDb : std::nullopt;
    // A negative or non-finite figure is stored as NULL and comes back as an empty optional; 0 is
    // a valid figure and is kept.
    if (regrown && std::isfinite (*regrown) && *regrown >= 0.0)
        sqlite::bindNumber (row, 21, *regrown);
    else
        sqlite::bindNull (row, 21);
    // A score is stored only beside a valid grade, and masters applies the same rule when reading.
    // Grade 0 with a finite odg therefore stores neither.
    const bool scored = graded && master.damage && std::isfinite (master.damage->odg);
    if (scored)
        sqlite::bindNumber (row, 22, master.damage->odg);
    else
        sqlite::bindNull (row, 22);
    const std::optional<double> share = scored ? master.damage->audibleShare : std::nullopt;
    // NaN fails both comparisons, so it needs no test of its own. A share of 1.2 is stored as NULL
    // while the odg beside it is kept.
    if (share && *share >= 0.0 && *share <= 1.0)
        sqlite::bindNumber (row, 23, *share);
    else
        sqlite::bindNull (row, 23);
    sqlite::bindBoolean (row, 24, master.warm);

    // An own target outside the columns' ranges (or not finite) is kept as none rather than
    // failing the check and losing the master with it.
    const bool ownStorable = master.own && std::isfinite (master.own->lufs) && std::isfinite (master.own->dbtp)
                             && master.own->lufs >= -40.0 && master.own->lufs <= 0.0 && master.own->dbtp >= -20.0
                             && master.own->dbtp <= 0.0;
    // The pair is stored whole or not at all. With lufs at -45 and dbtp at -1, the valid -1 is
    // dropped too, as masters needs both columns to rebuild an own target.
    if (ownStorable)
    {
        sqlite::bindNumber (row, 25, master.own->lufs);
        sqlite::bindNumber (row, 26, master.own->dbtp);
    }
    else
    {
        sqlite::bindNull (row, 25);
        sqlite::bindNull (row, 26);
    }

    const Rule4Facts* rule4 = result != nullptr && result->rule4 ? &*result->rule4 : nullptr;
    // Drive and start are the two figures these facts cannot do without: if either is not finite,
    // the whole group is dropped. The ceiling may be missing by itself and is then NULL.
    if (rule4 != nullptr && std::isfinite (rule4->driveDb) && std::isfinite (rule4->startLufs))
    {
        sqlite::bindNumber (row, 27, rule4->driveDb);
        sqlite::bindNumber (row, 28, rule4->startLufs);
        bindFiniteOrNull (row, 29, rule4->ceilingLufs);
        sqlite::bindBoolean (row, 30, rule4->fixedDrive);
    }
    else
    {
        sqlite::bindNull (row, 27);
        sqlite::bindNull (row, 28);
        sqlite::bindNull (row, 29);
        // The flag gets false here, not NULL. The absence of the facts is shown by NULL in drive
        // and start, which masters tests before it looks at the flag.
        sqlite::bindBoolean (row, 30, false);
    }
    // Below 1 there is no master to refer to, so the column gets NULL, which int32Of reads back as
    // 0.
    if (master.fitOf >= 1)
        sqlite::bindInteger (row, 31, master.fitOf);
    else
        sqlite::bindNull (row, 31);
    sqlite::stepDone (row);
}

/** The master's readings, log, traces and device figures, its old ones already deleted. */
void writeMasterLists (sqlite3* db, const Desk::Master& master)
{
    const auto reading = sqlite::prepareStatement (
        db, "INSERT INTO readings (master, kind, position, name, value, help) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // One prepared statement serves all the readings. Each call binds all six parameters again, so
    // nothing is carried over from the reading before.
    const auto insertReading = [&] (const vantrel::session::HelpNote& note, const char* kind, std::int64_t position) {
        sqlite::bindInteger (*reading, 1, master.number);
        sqlite::bindText (*reading, 2, kind);
        sqlite::bindInteger (*reading, 3, position);
        sqlite::bindText (*reading, 4, note.label);
        sqlite::bindText (*reading, 5, note.value);
        sqlite::bindText (*reading, 6, note.detail);
        sqlite::stepDone (*reading);
    };
    if (master.result)
        for (std::size_t position = 0; position < master.result->readings.size(); ++position)
            insertReading (master.result->readings[position], "panel", static_cast<std::int64_t> (position));
    // Position 0 does not clash with the first panel reading, as positions are counted within a
    // kind.
    if (master.damageReading)
        insertReading (*master.damageReading, "damage", 0);
    // Log, traces and device figures belong to the result. Without one, there is nothing more to
    // write, and the old rows stay deleted.
    if (! master.result)
        return;
    const MasterResult& result = *master.result;

    const auto line = sqlite::prepareStatement (db, "INSERT INTO log_lines (master, position, seconds, text) VALUES (?1, ?2, ?3, ?4)");
    for (std::size_t position = 0; position < result.lines.size(); ++position)
    {
        sqlite::bindInteger (*line, 1, master.number);
        sqlite::bindInteger (*line, 2, static_cast<std::int64_t> (position));
        // A log line with a broken time is kept at 0 seconds. Its place in the log is not
        // affected, as reading sorts by position and not by time.
        sqlite::bindNumber (*line, 3, storable (result.lines[position].seconds));
        sqlite::bindText (*line, 4, result.lines[position].text);
        sqlite::stepDone (*line);
    }

    const auto trace = sqlite::prepareStatement (db, "INSERT INTO gain_traces (master, device, seconds_per_point) VALUES (?1, ?2, ?3)");
    const auto point = sqlite::prepareStatement (
        db, "INSERT INTO gain_points (master, device, position, reduction_db) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& gain : result.gainTraces)
    {
        sqlite::bindInteger (*trace, 1, master.number);
        sqlite::bindText (*trace, 2, gain.device);
        sqlite::bindNumber (*trace, 3, storable (gain.secondsPerPoint));
        // The trace's row goes in before its points, which refer to it by master and device.
        sqlite::stepDone (*trace);
        for (std::size_t position = 0; position < gain.reductionDb.size(); ++position)
        {
            sqlite::bindInteger (*point, 1, master.number);
            sqlite::bindText (*point, 2, gain.device);
            sqlite::bindInteger (*point, 3, static_cast<std::int64_t> (position));
            // A broken point is stored as 0 and not skipped: each point's time follows from its
            // place in the list, so a gap would shift all later ones.
            sqlite::bindNumber (*point, 4, storable (gain.reductionDb[position]));
            sqlite::stepDone (*point);
        }
    }

    const auto take = sqlite::prepareStatement (db, "INSERT INTO master_device_takes (master, device, db) VALUES (?1, ?2, ?3)");
    for (const auto& figure : result.deviceTakes)
    {
        // Unlike the points above, a bad figure here is left out altogether. The list has no time
        // axis to keep, and a 0 would claim the device was measured as taking nothing.
        if (! std::isfinite (figure.p95Db) || figure.p95Db < 0.0)
            continue;
        sqlite::bindInteger (*take, 1, master.number);
        sqlite::bindText (*take, 2, figure.device);
        sqlite::bindNumber (*take, 3, figure.p95Db);
        sqlite::stepDone (*take);
    }
}

/** The services' rows are the same on every read: they are bound once, not for every measurement. */
const std::vector<StreamingService>& services()
{
    // C++ runs this initialiser once, on the first call, even if two threads arrive together. The
    // reference stays valid for callers afterwards.
    static const std::vector<StreamingService> bound = streamingServices();
    return bound;
}
} // namespace

// Lists the masters by number, each with its result and, if still valid, its measurement. Rows
// whose file is not there are left out of the list at once, and their removal from the database is
// queued through later.
std::vector<Desk::Master> ProjectStore::masters (const juce::File& folder)
{
    // Declared outside the guarded call so that the numbers survive it. The rows are not deleted
    // inside the loop, because SQLite does not define what a running SELECT sees of rows deleted
    // beneath it.
    std::vector<std::int64_t> gone;
    std::vector<Desk::Master> found = guarded (std::vector<Desk::Master>(), [&] {
        sqlite3* db = connection.get();
        std::vector<Desk::Master> found;
        {
            const auto rows = sqlite::prepareStatement (
                db, "SELECT number, target_key, target_name, file_name, hidden, wave, has_facts, target_lufs, ceiling_dbtp, sample_rate, "
                    "bit_depth, integrated_lufs, true_peak_dbtp, lra_lu, plr_db, gain_applied_db, devices_used, devices_offered, "
                    "settled, damage, regrown_peaks_db, damage_odg, damage_audible_share, warm, own_lufs, own_dbtp, rule4_drive_db, "
                    "rule4_start_lufs, rule4_ceiling_lufs, rule4_fixed_drive, fit_of FROM masters ORDER BY number");
            while (sqlite::stepRow (*rows))
            {
                const sqlite::Statement& row = *rows;
                const std::int64_t number = sqlite::columnInteger (row, 0);
                const std::string fileName = sqlite::columnText (row, 3);
                // A row that names no master file of this folder is dropped as a vanished one is:
                // the program would otherwise play, measure and in the end delete that file.
                const bool numbered = number >= 1 && number <= std::numeric_limits<std::int32_t>::max();
                const juce::File file = numbered && isMasterFileName (fileName, number)
                                          ? folder.getChildFile (juce::String::fromUTF8 (fileName.data(), static_cast<int> (fileName.size())))
                                          : juce::File();
                // The parent check backs up the name check: even an accepted name must resolve to
                // a direct child of the folder. A directory of that name does not count as the
                // file.
                if (file == juce::File() || file.getParentDirectory() != folder || ! file.existsAsFile())
                {
                    gone.push_back (number);
                    continue;
                }

                Desk::Master master;
                master.number = static_cast<std::int32_t> (number);
                master.targetKey = sqlite::columnText (row, 1);
                master.targetName = renameLegacyModes (sqlite::columnText (row, 2));
                master.file = file;
                master.hidden = flagOf (row, 4);
                master.wave = flagOf (row, 5);
                // Key and name are already set at this point, and readResult copies them. The
                // damage reading is stored among the readings, so it arrives through the last
                // argument.
                if (flagOf (row, 6))
                    master.result = readResult (db, row, number, master, master.damageReading);
                master.settled = flagOf (row, 18);
                const std::int32_t grade = int32Of (row, 19);
                // Applies the range of writeMasterRow again, so a 7 in the column becomes 0 and
                // does not reach the narrow cast.
                master.damageGrade = grade >= 1 && grade <= 5 ? static_cast<std::uint8_t> (grade) : 0;
                // Uses the grade settled just above, so this has to follow it: a score whose grade
                // was refused is dropped too.
                if (! sqlite::columnAbsent (row, 21) && master.damageGrade != 0)
                    master.damage = DamageScore { sqlite::columnNumber (row, 21), optionalNumber (row, 22) };
                master.warm = flagOf (row, 23);
                if (! sqlite::columnAbsent (row, 24) && ! sqlite::columnAbsent (row, 25))
                    master.own = Desk::OwnTarget { sqlite::columnNumber (row, 24), sqlite::columnNumber (row, 25) };
                // The facts live inside the result, so without one there is nowhere to put them,
                // whatever the columns hold.
                if (master.result && ! sqlite::columnAbsent (row, 26) && ! sqlite::columnAbsent (row, 27))
                    master.result->rule4 = Rule4Facts { sqlite::columnNumber (row, 26), sqlite::columnNumber (row, 27),
                                                        optionalNumber (row, 28), flagOf (row, 29) };
                master.fitOf = int32Of (row, 30);
                // Empty when there is no measurement or when the file has changed since. The
                // master is still listed, just without one.
                master.measured = readMeasured (db, master.number, master.file);
                found.push_back (std::move (master));
            }
        }
        return found;
    });
    // Many vanished masters take long to drop with their rows; the window never waits for it.
    if (! gone.empty())
        later (untold, [=, this] {
            sqlite3* db = connection.get();
            sqlite::Transaction transaction (db);
            // IMMEDIATE takes SQLite's write lock at the start, so a clash with another writer
            // shows here and not halfway through the deletions. One transaction covers all the
            // numbers.
            sqlite::execScript (db, "BEGIN IMMEDIATE");
            for (const std::int64_t number : gone)
                dropMaster (db, number);
            sqlite::execScript (db, "COMMIT");
            transaction.committed();
        });
    return found;
}

void ProjectStore::put (const Desk::Master& master)
{
    // Number 0 is the source wherever a number is stored: a master under it would take the
    // source's measurement with it when forgotten.
    if (master.number < 1)
        return;
    // Capturing by value copies the whole master, although the parameter is a reference. The task
    // therefore writes the master as it was at this call, whatever the caller does to it later.
    write (master.number, [=, this] {
        sqlite3* db = connection.get();
        sqlite::Transaction transaction (db);
        sqlite::execScript (db, "BEGIN IMMEDIATE");
        // The master's own row comes first, as the child rows written below refer to its number.
        writeMasterRow (db, master);
        // The lists are replaced whole, since an old list may be longer than the new one: after 5
        // log lines, writing 3 would leave positions 3 and 4 behind. gain_points is not named, so
        // its rows have to go with their gain_traces rows.
        for (const char* table : { "readings", "log_lines", "gain_traces", "master_device_takes" })
            runForMaster (db, std::string ("DELETE FROM ") + table + " WHERE master = ?1", master.number);
        writeMasterLists (db, master);
        sqlite::execScript (db, "COMMIT");
        transaction.committed();
    });
}

// Changes just the two display flags, without rewriting the lists as put does. It is an UPDATE, so
// for a master with no row yet it changes nothing and creates nothing.
void ProjectStore::putLook (const Desk::Master& master)
{
    write (master.number, [=, this] {
        const auto statement = sqlite::prepareStatement (connection.get(), "UPDATE masters SET hidden = ?2, wave = ?3 WHERE number = ?1");
        sqlite::bindInteger (*statement, 1, master.number);
        sqlite::bindBoolean (*statement, 2, master.hidden);
        sqlite::bindBoolean (*statement, 3, master.wave);
        sqlite::stepDone (*statement);
    });
}

// Removes the master's rows and its measurement. The number check keeps 0, the source, out of
// reach. The statements touch the database alone, not the master's file.
void ProjectStore::forget (std::int32_t number)
{
    if (number < 1)
        return;
    write (untold, [=, this] { dropMaster (connection.get(), number); });
}

// Replaces the stored measurement of a master or, unlike put and forget, of the source under
// number 0. Deleting and inserting share one transaction, so a failure halfway does not leave a
// new row with half its curves.
void ProjectStore::putMeasured (std::int32_t number, const Measured& measured, const FileStamp& stamp)
{
    write (number, [=, this] {
        sqlite3* db = connection.get();
        const LoudnessReport& report = measured.report;
        sqlite::Transaction transaction (db);
        sqlite::execScript (db, "BEGIN IMMEDIATE");
        runForMaster (db, "DELETE FROM measures WHERE master = ?1", number);

        const auto row = sqlite::prepareStatement (
            db, "INSERT INTO measures (master, file_size, file_modified, sample_rate, channels, seconds, integrated_lufs, "
                "true_peak_dbtp, loudness_range_lu, short_term_max_lufs, momentary_max_lufs, plr_db, wave_column_seconds, damaged, "
                "clip_runs) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        sqlite::bindInteger (*row, 1, number);
        // The stamp read before measuring: a file written while it was measured then no longer
        // matches, and its measurement is not served.
        sqlite::bindInteger (*row, 2, stamp.size);
        sqlite::bindInteger (*row, 3, stamp.modifiedMs);
        sqlite::bindNumber (*row, 4, storable (report.sampleRate));
        sqlite::bindInteger (*row, 5, report.channels);
        sqlite::bindNumber (*row, 6, storable (report.seconds));
        // Figures that a file may lack, such as the loudness of silence, go in as NULL and come
        // back as empty optionals. Rate, length and column step go through storable, as they are
        // read back as plain numbers.
        bindFiniteOrNull (*row, 7, report.integratedLufs);
        bindFiniteOrNull (*row, 8, report.truePeakDbtp);
        bindFiniteOrNull (*row, 9, report.lraLu);
        bindFiniteOrNull (*row, 10, report.shortTermMaxLufs);
        bindFiniteOrNull (*row, 11, report.momentaryMaxLufs);
        bindFiniteOrNull (*row, 12, report.plrDb);
        sqlite::bindNumber (*row, 13, storable (report.waveColumnSeconds));
        sqlite::bindBoolean (*row, 14, report.damaged);
        sqlite::bindInteger (*row, 15, report.clipRuns);
        sqlite::stepDone (*row);

        // A report without wave columns writes no rows here, and readMeasured then gives it an
        // empty list.
        if (report.waveColumns)
        {
            const auto column = sqlite::prepareStatement (
                db, "INSERT INTO measure_columns (master, position, peak, envelope, rms, low, middle, high) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            for (std::size_t position = 0; position < report.waveColumns->size(); ++position)
            {
                const WaveColumn& point = (*report.waveColumns)[position];
                sqlite::bindInteger (*column, 1, number);
                sqlite::bindInteger (*column, 2, static_cast<std::int64_t> (position));
                int parameter = 3;
                // The order of this list must match the columns of the INSERT: peak goes to
                // parameter 3 and high to parameter 8. The column named middle takes the member
                // mid.
                for (const float value : { point.peak, point.envelope, point.rms, point.low, point.mid, point.high })
                    sqlite::bindNumber (*column, parameter++, storable (value));
                sqlite::stepDone (*column);
            }
        }

        const auto curve = sqlite::prepareStatement (db, "INSERT INTO measure_curves (master, curve, position, lufs) VALUES (?1, ?2, ?3, ?4)");
        const auto insertSeries = [&] (const char* name, const std::vector<float>& series) {
            for (std::size_t position = 0; position < series.size(); ++position)
            {
                // A block without loudness is NaN in memory; minus infinity is its stored form,
                // which SQLite keeps as a number where NaN would be NULL.
                const float value = series[position];
                sqlite::bindInteger (*curve, 1, number);
                sqlite::bindText (*curve, 2, name);
                sqlite::bindInteger (*curve, 3, static_cast<std::int64_t> (position));
                // The series -20, NaN, -18 is stored as -20, minus infinity, -18. The quiet block
                // keeps its position, so the blocks after it stay at their right time.
                sqlite::bindNumber (*curve, 4, std::isnan (value) ? -std::numeric_limits<double>::infinity() : value);
                sqlite::stepDone (*curve);
            }
        };
        insertSeries ("shortTerm", report.shortTerm);
        insertSeries ("momentary", report.momentary);
        sqlite::execScript (db, "COMMIT");
        transaction.committed();
    });
}

// Takes a bare connection and not a store, so it serves both masters, on the store's own
// connection, and readStoredSource, on one opened just for reading.
std::optional<Measured> readMeasured (sqlite3* connection, std::int32_t number, const juce::File& file)
{
    const auto row = sqlite::prepareStatement (
        connection, "SELECT file_size, file_modified, sample_rate, channels, seconds, integrated_lufs, true_peak_dbtp, "
                    "loudness_range_lu, short_term_max_lufs, momentary_max_lufs, plr_db, wave_column_seconds, damaged, clip_runs "
                    "FROM measures WHERE master = ?1");
    sqlite::bindInteger (*row, 1, number);
    if (! sqlite::stepRow (*row))
        return std::nullopt;
    // Size and write time to the millisecond: a file rewritten within the same second still
    // differs. A file that cannot be read now is never served, whatever was stored.
    const FileStamp now = fileStamp (file);
    const FileStamp stored { sqlite::columnInteger (*row, 0), sqlite::columnInteger (*row, 1) };
    // The size needs its own test: if the stored stamp was also taken while the file could not be
    // read, the two could be equal.
    if (now.size < 0 || now != stored)
        return std::nullopt;

    Measured measured;
    measured.path = pathOf (file);
    LoudnessReport& report = measured.report;
    // This query leaves out the master number, so the columns here lag two behind the parameters
    // of putMeasured: sample_rate is bound as 4 and read as 2.
    report.sampleRate = sqlite::columnNumber (*row, 2);
    report.channels = int32Of (*row, 3);
    report.seconds = sqlite::columnNumber (*row, 4);
    report.integratedLufs = optionalNumber (*row, 5);
    report.truePeakDbtp = optionalNumber (*row, 6);
    report.lraLu = optionalNumber (*row, 7);
    report.shortTermMaxLufs = optionalNumber (*row, 8);
    report.momentaryMaxLufs = optionalNumber (*row, 9);
    report.plrDb = optionalNumber (*row, 10);
    report.waveColumnSeconds = sqlite::columnNumber (*row, 11);
    report.damaged = flagOf (*row, 12);
    report.clipRuns = int32Of (*row, 13);

    const auto columns = sqlite::prepareStatement (
        connection, "SELECT peak, envelope, rms, low, middle, high FROM measure_columns WHERE master = ?1 ORDER BY position");
    sqlite::bindInteger (*columns, 1, number);
    std::vector<WaveColumn> points;
    while (sqlite::stepRow (*columns))
    {
        const auto value = [&] (int column) { return static_cast<float> (sqlite::columnNumber (*columns, column)); };
        // The values are assigned by place, so the SELECT list and the member order of WaveColumn
        // must agree. A swap would compile and simply draw the wrong curve.
        points.push_back ({ value (0), value (1), value (2), value (3), value (4), value (5) });
    }
    report.waveColumns = std::move (points);

    // Both curves come from one query. Sorting by name and then position keeps each series in time
    // order, although momentary is read before shortTerm.
    const auto curves = sqlite::prepareStatement (connection, "SELECT curve, lufs FROM measure_curves WHERE master = ?1 ORDER BY curve, position");
    sqlite::bindInteger (*curves, 1, number);
    while (sqlite::stepRow (*curves))
    {
        // A block without loudness comes back as minus infinity, not as the NaN it was when
        // measured, so users of these series must expect both.
        const float value = static_cast<float> (sqlite::columnNumber (*curves, 1));
        (sqlite::columnText (*curves, 0) == "shortTerm" ? report.shortTerm : report.momentary).push_back (value);
    }
    // The verdicts are not stored but worked out from the report on each read, so they follow the
    // current service list. The report has to be complete before this call.
    measured.verdicts = verdictsFor (services(), report);
    return measured;
}

// Looks up the stored measurement of a source without a ProjectStore. It gives nothing when the
// folder is not a project, the database cannot be read, or the source no longer matches its stamp.
std::optional<Measured> readStoredSource (const juce::File& folder, const juce::File& source)
{
    // Only a project folder's own file is opened, and read-only: the question comes from outside
    // any store, and must never create a database or change one that a newer Brimvale wrote.
    if (! isProjectFolder (folder))
        return std::nullopt;
    try
    {
        const auto db = sqlite::openDatabaseForReading (pathOf (folder.getChildFile ("project.db")));
        // 0 is the source's number among the measurements. The result holds its own copies, so it
        // outlives the connection, which closes on return.
        return readMeasured (db.get(), 0, source);
    }
    catch (const sqlite::StoreError&)
    {
        // A database that cannot be opened or lacks the expected tables counts as having no
        // measurement. Only StoreError is caught here; other exceptions pass on to the caller.
        return std::nullopt;
    }
}
} // namespace tamblet::brimvale
