/*
 * Binds the targets document into Loaded and answers lookups of row keys, class texts and loudness
 * mode names. bindTargets sets the order: the edit ranges and the bound tuning first settle a
 * shared RowBounds, the rows are then checked against it, and the default, the main list and the
 * notes come last because they are looked up among the bound rows. Problems go to the binder and
 * reading carries on, so one pass can report several. The name tables serve both the row reader
 * and the public lookups.
 */
#include "core/tuning/sections/TargetRecord.h"

#include "core/tuning/sections/LoadedDocuments.h"
#include "core/tuning/sections/StringArrayReaders.h"
#include "core/tuning/sections/TuningSections.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

// The codes are stored as they are in TargetRecord and TargetNote, so renumbering them changes
// what those fields mean; the 2 of "other" is also the default of targetClass.
constexpr Choice groups[] = { { "streaming", 0 }, { "delivery", 1 }, { "aggregator", 2 } };
constexpr Choice classes[] = { { "specification", 0 }, { "streaming", 1 }, { "other", 2 } };
constexpr Choice noteCodes[] = { { "measured", 0 }, { "practice", 1 }, { "noNormalisation", 2 } };
constexpr Choice loudnessModes[] = {
    { "manual", 0 },       { "maxClean", 1 },      { "maxDense", 2 },       { "maxExtreme", 3 },
    { "maxNuke", 4 },      { "curveClean", 5 },    { "curveDense", 6 },     { "curveExtreme", 7 },
    { "curveNuke", 8 },    { "curve3Clean", 9 },   { "curve3Dense", 10 },   { "curve3Extreme", 11 },
    { "curve3Nuke", 12 },  { "curve4Clean", 13 },  { "curve4Dense", 14 },   { "curve4Extreme", 15 },
    { "curve4Nuke", 16 },
};
// Compares counts only, 17 names against 16 + 1. That each code equals its enumerator, which the
// casts rely on, has to be kept by hand.
static_assert (std::size (loudnessModes) == static_cast<std::size_t> (LoudnessMode::curve4Nuke) + 1);

constexpr double tpMin = -6.0;
constexpr double tpMax = -0.1;

/** The bounds every row is checked against; the edit range and the tuning narrow some of them. */
struct RowBounds
{
    // Stays at the defaults of NumberBounds, because bindEditRange replaces the bounds it is given
    // only for the ceiling.
    NumberBounds lufs;
    NumberBounds tp = closed (tpMin, tpMax);
    NumberBounds monoBass = closed (60.0, 300.0);
    // A corner must be positive and below the 4 kHz the high-pass can reach; the floor is the
    // smallest normal double so that no subnormal reaches the filter design.
    NumberBounds hpfFloor = closed (std::numeric_limits<double>::min(), 3999.999999999);
    NumberBounds lowDb = closed (-6.0, 6.0);
};

bool isRowKey (const std::vector<TargetRecord>& rows, std::string_view key)
{
    return rowWithKey (rows, key) != nullptr;
}

bool readCode (Binder& binder, std::string_view key, std::uint8_t& out, std::span<const Choice> choices)
{
    std::int32_t code = 0;
    if (! binder.readChoice (key, code, choices))
        return false;
    // Narrowing loses nothing, as the largest code in the tables above is 16. When the read fails,
    // out keeps its earlier value.
    out = static_cast<std::uint8_t> (code);
    return true;
}

// A flag that is false unless written true: writing false only repeats the default.
void readFlag (Binder& row, std::string_view key, bool& out)
{
    bool value = false;
    if (! row.readOptionalBool (key, value))
        return;
    if (value)
        out = true;
    else
        row.refuse (key, RefusalReason::WrittenDefault);
}

// valueBounds are the bounds of the edited value in the rows; a ceiling's domain replaces them.
void bindEditRange (Binder& range, EditRange& out, bool isLoudness, NumberBounds& valueBounds)
{
    if (isLoudness)
    {
        // The loudness is edited over every finite value; the document may not narrow it.
        std::string domain;
        if (range.readString ("domain", domain) && domain != "finite")
            range.refuse ("domain", RefusalReason::Fixed);
    }
    else if (range.readPair ("domain", out.domain, closed (tpMin, tpMax)))
    {
        // This writes through to RowBounds::tp, so the domain also limits the rows read later:
        // with a domain of -3 to -0.5, a row whose tp is -0.2 fails. If the pair did not bind, -6
        // to -0.1 stays in force.
        valueBounds = closed (out.domain[0], out.domain[1]);
    }

    const bool hasFrom = range.readNumber ("from", out.from, valueBounds);
    const bool hasTo = range.readNumber ("to", out.to, valueBounds);
    // Equal ends count as out of order. For from -2 and to -1, green must lie within -2 to -1; for
    // from -1 and to -1, to is refused and green is held to the wider value bounds, so the one
    // mistake does not spread to it.
    const bool ordered = hasFrom && hasTo && out.to > out.from;
    if (hasFrom && hasTo && ! ordered)
        range.refuse ("to", RefusalReason::OutOfOrder);
    range.readPair ("green", out.green, ordered ? closed (out.from, out.to) : valueBounds);
    range.readNumber ("step", out.step, closed (0.0, 1.0));
}

// No failed key ends the row: the remaining keys are still read, and a field whose value was
// refused by a check here keeps its default where the value went through a local first.
void bindRow (Binder& row, TargetRecord& out, const RowBounds& bounds)
{
    readCode (row, "group", out.group, groups);
    readCode (row, "class", out.targetClass, classes);
    row.readNumber ("lufs", out.lufs, bounds.lufs);
    row.readNumber ("tp", out.tp, bounds.tp);
    row.readNumber ("monoBass", out.monoBass, bounds.monoBass);
    row.readNumber ("hpfFloor", out.hpfFloor, bounds.hpfFloor);

    // The high-pass is built from 6 dB-per-octave sections.
    std::int32_t slope = 0;
    if (row.readInt ("hpfSlopeDbPerOct", slope, intsWithin (6, 96)))
    {
        // A slope of 24 is kept, being four sections, while 20 lies within 6 to 96 but leaves a
        // remainder of 2 and is refused.
        if (slope % 6 == 0)
            out.hpfSlopeDbPerOct = slope;
        else
            row.refuse ("hpfSlopeDbPerOct", RefusalReason::NotOneOf);
    }

    row.readNumber ("noteLossDb", out.noteLossDb, closed (0.1, 3.0));

    // 0 keeps the source's rate; any rate that is given is at least 8 kHz.
    std::int32_t rate = 0;
    bool hasRate = false;
    if (row.readInt ("sampleRate", rate, intsWithin (0, 384000)))
    {
        // The reader's bounds are one interval and cannot leave out the gap between 0 and 8000, so
        // it is cut out here: 0 and 44100 are kept, 4000 is out of range.
        if (rate >= 1 && rate <= 7999)
            row.outOfRange ("sampleRate");
        else
        {
            out.sampleRate = rate;
            hasRate = true;
        }
    }

    std::int32_t depth = 0;
    if (row.readInt ("bitDepth", depth, intsWithin (16, 24)))
    {
        // The bounds let 17 to 23 through, so a depth of 20 is refused here as not one of the two
        // choices, whereas 32 already fails in the reader.
        if (depth == 16 || depth == 24)
            out.bitDepth = depth;
        else
            row.refuse ("bitDepth", RefusalReason::NotOneOf);
    }

    readFlag (row, "noClipper", out.noClipper);
    readFlag (row, "vinyl", out.vinyl);
    readFlag (row, "sourceRatePass", out.sourceRatePass);

    // The key may be left out, which leaves loudnessMode at 0, the code of manual; that is why its
    // presence is asked before it is read.
    if (row.table().find ("loudnessMode") != 0)
    {
        std::uint8_t mode = 0;
        if (readCode (row, "loudnessMode", mode, loudnessModes))
        {
            if (mode == static_cast<std::uint8_t> (LoudnessMode::manual))
                row.refuse ("loudnessMode", RefusalReason::WrittenDefault);
            else
                out.loudnessMode = mode;
        }
    }

    // Passing the source's rate only means something when the row names a rate; a rate that
    // failed to bind is reported once, by its own key.
    if (out.sourceRatePass && hasRate && out.sampleRate == 0)
        row.refuse ("sourceRatePass", RefusalReason::NotApplicable);

    // The optional field is set only after a successful read, so an empty lowDb tells a row that
    // sets no gain from one that sets 0 dB.
    double lowDb = 0.0;
    if (row.readOptionalNumber ("lowDb", lowDb, bounds.lowDb))
        out.lowDb = lowDb;

    // Both keys are read before either result is tested, so each can report its own problem. The
    // album is stored whole or not at all: a valid lufs beside a failed desktopOnly leaves it
    // empty.
    row.readSection ("album", true, [&out, &bounds] (Binder& album) {
        TargetAlbum value;
        const bool hasLufs = album.readNumber ("lufs", value.lufs, bounds.lufs);
        const bool hasDesktopOnly = album.readBool ("desktopOnly", value.desktopOnly);
        if (hasLufs && hasDesktopOnly)
            out.album = value;
    });
}

void bindRows (Binder& targets, std::vector<TargetRecord>& rows, const RowBounds& bounds)
{
    for (const Entry& entry : targets.table().entries)
    {
        // Refusing the empty key does not skip the entry; its row is still read, so problems
        // inside it are reported as well.
        if (entry.key.empty())
            targets.refuse (entry.key, RefusalReason::EmptyKey);
        TargetRecord row;
        row.key = entry.key;
        // Rows are appended in the order of the table's entries, which is the order rowWithKey
        // searches.
        if (targets.readSection (entry.key, false, [&row, &bounds] (Binder& binder) { bindRow (binder, row, bounds); }))
            rows.push_back (std::move (row));
    }
}

void bindNotes (Binder& notes, const std::vector<TargetRecord>& rows, std::vector<TargetNote>& out)
{
    for (const Entry& entry : notes.table().entries)
    {
        TargetNote note;
        note.key = entry.key;
        // A note whose code fails is passed over before its key is looked up, so it gets no
        // NotATarget on top. The key is checked only for a note with a known code.
        if (! readCode (notes, entry.key, note.code, noteCodes))
            continue;
        if (isRowKey (rows, entry.key))
            out.push_back (std::move (note));
        else
            notes.refuse (entry.key, RefusalReason::NotATarget);
    }
}
} // namespace

void bindTargets (Binder& root, Loaded& loaded, const TuningSections& tuning)
{
    // Must be settled before the targets are read, since bindRows only reads these bounds and rows
    // are not checked again afterwards.
    RowBounds bounds;
    root.readSection ("edit", false, [&loaded, &bounds] (Binder& edit) {
        edit.readSection ("lufs", false, [&loaded, &bounds] (Binder& range) { bindEditRange (range, loaded.editLufs, true, bounds.lufs); });
        edit.readSection ("tp", false, [&loaded, &bounds] (Binder& range) { bindEditRange (range, loaded.editTp, false, bounds.tp); });
    });

    // A bound tuning narrows the crossover and the low gain to what its knobs can reach.
    const auto& crossover = tuning.monoBass.frequencyDomain;
    // A domain that does not rise, such as 0 and 0, leaves the fixed 60 to 300 Hz in place. A
    // rising one replaces it: with 80 to 200, a row's crossover of 250 fails.
    if (crossover[1] > crossover[0])
        bounds.monoBass = closed (crossover[0], crossover[1]);
    const auto& lowGain = tuning.low.domain;
    if (lowGain[1] > lowGain[0])
        bounds.lowDb = closed (lowGain[0], lowGain[1]);

    root.readSection ("targets", false, [&loaded, &bounds] (Binder& targets) { bindRows (targets, loaded.rows, bounds); });

    if (root.readString ("default", loaded.defaultTarget) && ! isRowKey (loaded.rows, loaded.defaultTarget))
        root.refuse ("default", RefusalReason::NotATarget);

    if (readStringArray (root, "main", loaded.main, false))
    {
        // Unknown keys and repeats are judged apart. For a, x, x where only a is a row, indexes 1
        // and 2 are refused as NotATarget and index 2 also as Duplicate.
        for (std::size_t i = 0; i < loaded.main.size(); ++i)
            if (! isRowKey (loaded.rows, loaded.main[i]))
                root.refuseElement ("main", i, RefusalReason::NotATarget);
        refuseDuplicates (root, "main", loaded.main);
    }

    root.readSection ("notes", false, [&loaded] (Binder& notes) { bindNotes (notes, loaded.rows, loaded.notes); });
}
// Searches the table bindRow uses for "class", so a text is known here exactly when a row may
// carry it.
std::optional<std::uint8_t> targetClassCode (std::string_view text) noexcept
{
    for (const Choice& c : classes)
        if (c.name == text)
            return static_cast<std::uint8_t> (c.code);
    return std::nullopt;
}

// Unlike a row, which refuses "manual" as a written default, this lookup accepts it and returns
// LoudnessMode::manual.
std::optional<LoudnessMode> loudnessModeNamed (std::string_view text) noexcept
{
    for (const Choice& c : loudnessModes)
        if (c.name == text)
            return static_cast<LoudnessMode> (c.code);
    return std::nullopt;
}

// The result points into the caller's rows and holds only while they stay in place: appending to a
// vector of rows may move them. The search is linear and compares keys exactly.
const TargetRecord* rowWithKey (std::span<const TargetRecord> rows, std::string_view key) noexcept
{
    const auto it = std::find_if (rows.begin(), rows.end(), [key] (const TargetRecord& row) { return row.key == key; });
    return it != rows.end() ? &*it : nullptr;
}
} // namespace vantrel::session::config
