/*
 * Turns the words of a master command into written files, reports and an exit code. The words are
 * read one at a time into a `MasterWords` and then checked against each other; only words that
 * pass both steps give `run` its options. `run` first settles the output folder and any reference
 * track, because both can end the command before mastering starts. It then moves the options into
 * a `MasterBatch`, prints the results in the order the batch returns them and derives the exit
 * code from them. Complaints go to `err`, reports to `out`.
 */
#include "cli/MasterCommand.h"

#include "brimvale/shared/Delivery.h"
#include "cli/ConsolePrinter.h"
#include "cli/LineEscape.h"
#include "cli/MasterBatch.h"
#include "cli/MasterFileNames.h"
#include "cli/MasterReport.h"
#include "cli/NumberWord.h"
#include "cli/OwnValues.h"
#include "cli/ReferenceReport.h"
#include "cli/ReferenceTarget.h"
#include "cli/SignalStop.h"
#include "cli/TargetList.h"
#include "cli/TargetNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace tamblet::cli::master
{
namespace
{
constexpr std::string_view listingHint = "`brimvale-cli master --list`";

// The options that take the next word as their value. It must agree with `takeOption`: an option
// that uses its value there but is absent here would get an empty one, and the word meant as its
// value would be read as a file.
constexpr std::array<std::string_view, 10> valueOptions { "--target", "--targets", "--lufs",    "--tp",         "--out",
                                                          "--format", "--bits",    "--workers", "--saturation", "--reference" };

constexpr std::string_view listFooter =
    "A target is named by its key, its kebab-case spelling (all-streaming, apple-music) or its name; clean, dense and "
    "extreme are the three modes, by-ear all three; own takes --lufs and --tp. --saturation warm: the modes' tape "
    "saturation (neutral when absent; a target is always neutral).";

/** A whole count from `low` to 64, as --bits and --workers take it. */
std::optional<int> readCount (const std::string& text, int low)
{
    const std::optional<double> value = readNumber (text);
    // The finite and range tests come before the cast, which is undefined for a double that does
    // not fit an int. The floor test refuses fractions: 24 passes, 24.5 does not.
    if (! value.has_value() || ! std::isfinite (*value) || *value != std::floor (*value) || *value < low || *value > 64)
        return std::nullopt;
    return static_cast<int> (*value);
}

/** What a master command's words say, as they are read. */
struct MasterWords
{
    // Filled as the words are read, except for the targets, which stay unset until `checkWords`
    // resolves the names.
    MasterOptions options;
    bool list = false;
    /** The reference file named, empty when none. */
    std::string reference;
    /** The --target values as typed, resolved once every word is read. */
    std::vector<std::string> names;
    // Tells a typed --format from the default, which `options.format` alone cannot show; the
    // 32-bit rule in `checkWords` needs the difference.
    bool formatNamed = false;
};

/** Takes one option word with its value (empty for a switch); the error, empty when the word is
    taken. */
std::string takeOption (const std::string& word, const std::string& value, MasterWords& read)
{
    MasterOptions& options = read.options;
    if (word == "--list")
        read.list = true;
    else if (word == "--damage")
        options.damage = true;
    else if (word == "--precise")
        options.damage = options.precise = true;
    else if (word == "--force")
        options.force = true;
    else if (word == "--target" || word == "--targets")
        read.names.push_back (value);
    else if (word == "--lufs" || word == "--tp")
    {
        // The finite test keeps an infinity or NaN out of the loudness and the ceiling, should
        // `readNumber` accept one. Whether the number suits the target is asked later, by
        // `ownValuesProblem`.
        const std::optional<double> number = readNumber (value);
        if (! number.has_value() || ! std::isfinite (*number))
            return word + " needs a number, e.g. " + (word == "--lufs" ? "-7" : "-0.5");
        (word == "--lufs" ? options.lufs : options.tp) = *number;
    }
    else if (word == "--out")
    {
        // An empty folder would silently mean "beside each source", which the user did not ask for.
        if (value.empty())
            return "--out needs a folder, e.g. masters";
        options.out = value;
    }
    else if (word == "--saturation")
    {
        if (value != "neutral" && value != "warm")
            return "--saturation is neutral or warm";
        options.warm = value == "warm";
    }
    else if (word == "--reference")
        read.reference = value;
    else if (word == "--format")
    {
        if (value == "wav")
            options.format = brimvale::files::wav;
        else if (value == "aiff" || value == "aif")
            options.format = brimvale::files::aiff;
        else if (value == "flac")
            options.format = brimvale::files::flac;
        else
            return "--format is wav, aiff or flac";
        read.formatNamed = true;
    }
    else if (word == "--bits")
    {
        // The count only narrows the value to whole numbers from 16 to 64; the list after it picks
        // the depths that exist here. So 20 passes `readCount` and is refused by the second test.
        const std::optional<int> bits = readCount (value, 16);
        if (! bits.has_value() || (*bits != 16 && *bits != 24 && *bits != 32))
            return "--bits is 16, 24 or 32";
        options.bits = *bits;
    }
    else if (word == "--workers")
    {
        const std::optional<int> workers = readCount (value, 1);
        if (! workers.has_value())
            return "--workers is a count from 1 to 64";
        options.workers = *workers;
    }
    else
        return "unknown option " + word;
    return {};
}

/** Reads every word in order: the options with their values, and the files (every word after
    "--" among them); the error of the first word that cannot be taken. */
std::string readWords (const std::vector<std::string>& arguments, MasterWords& read)
{
    // The index also moves inside the loop when an option takes its value, so the value is never
    // looked at as a word of its own.
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        // Bound before the index can move on, so it still names the option after its value has
        // been fetched.
        const std::string& word = arguments[i];
        std::string value;
        if (std::find (valueOptions.begin(), valueOptions.end(), word) != valueOptions.end())
        {
            // Asked before the index moves, so an option typed last gives an error instead of a
            // read past the end.
            if (i + 1 >= arguments.size())
                return word + " needs a value";
            // Taken whatever it starts with, which is what lets a negative number through: in
            // "--lufs -7" the -7 is the loudness, not an unknown option.
            value = arguments[++i];
        }

        // The test for an empty word must come first, as `word[0]` is looked at next. An empty
        // word counts as a file name.
        if (word.empty() || word[0] != '-')
            read.options.files.push_back (word);
        else if (word == endOfOptions)
        {
            // Everything after this word is a file, even one named "-song.wav". When it is the
            // last word, the range is empty and no file is added.
            read.options.files.insert (read.options.files.end(), arguments.begin() + static_cast<std::ptrdiff_t> (i + 1), arguments.end());
            break;
        }
        else if (std::string error = takeOption (word, value, read); ! error.empty())
            return error;
    }
    return {};
}

/** The rules the words keep together, told in this order, with the targets resolved from their
    names; the error, empty when they keep them. A listing asks nothing more of them. */
std::string checkWords (MasterWords& read)
{
    MasterOptions& options = read.options;
    // Comes before every other rule, so a listing needs neither files nor targets.
    if (read.list)
        return {};
    // Applies only to a format the user typed. With --bits 32 alone the words pass, and
    // `deliveryFor` has the last say on the depth.
    if (options.bits == 32 && read.formatNamed && options.format != brimvale::files::wav)
        return "32-bit is float, WAV only";
    if (options.files.empty())
        return "no file named";
    if (! read.reference.empty())
    {
        // A reference supplies both numbers itself, so a target or own value beside it would be a
        // second, conflicting source. The targets stay unresolved on this path; `applyReference`
        // completes the options in `run`.
        if (! read.names.empty() || options.lufs.has_value() || options.tp.has_value())
            return "--reference takes its loudness and ceiling from the reference: no --target, --lufs or --tp beside it";
        return {};
    }
    // Two messages, because --lufs or --tp without a target suggests that the user meant own and
    // left its name out.
    if (read.names.empty())
        return options.lufs.has_value() || options.tp.has_value()
                   ? "name a target: --lufs and --tp go with --target own"
                   : "name a target: --target dense, --target spotify,cd or --target by-ear (--list lists them)";
    std::string error;
    options.targets = resolveTargets (listedTargets(), read.names, error, listingHint);
    // An empty list is the sign of failure here, and `error` is read only then.
    if (options.targets.empty())
        return error;
    return ownValuesProblem (options.targets, { options.lufs, options.tp }, "--lufs", "--tp", "--target own");
}
} // namespace

MasterCommand::MasterCommand (BatchPoolMaker makePool_, std::FILE* progress) : makePool (std::move (makePool_)), progressStream (progress)
{
}

std::string MasterCommand::name() const
{
    return "master";
}

std::string MasterCommand::summary() const
{
    return "Master files for loudness targets, or as loud as a reference track.";
}

HelpPage MasterCommand::help() const
{
    HelpPage page;
    page.usage = { "--target NAMES [--lufs LUFS] [--tp DBTP] [--saturation neutral|warm] [--out DIR] [--format wav|aiff|flac] "
                   "[--bits 16|24|32] [--damage] [--precise] [--workers N] [--force] <file>...",
                   "--reference FILE [--out DIR] [--format wav|aiff|flac] [--bits 16|24|32] [--precise] [--workers N] [--force] "
                   "<file>...",
                   "--list" };
    // An entry with an empty second text is a switch. Own's choices come from helper functions,
    // but the other limits and defaults are plain text: changing a range in `takeOption`, such as
    // 1 to 64 workers, means changing it here too.
    page.options = {
        { "--target", "NAMES",
          "The targets, by key or name, comma-separated or the option repeated: clean, dense and extreme (the three modes; "
          "by-ear is all three), lp, cd, club, own, the standards and the streaming services. master --list lists them." },
        { "--targets", "NAMES", "The same as --target." },
        { "--lufs", "LUFS", "Own's loudness, from " + ownLufsChoicesText() + ". Only with --target own. Default: -14." },
        { "--tp", "DBTP", "Own's true-peak ceiling: " + ownCeilingChoicesText() + ". Only with --target own. Default: -1." },
        { "--saturation", "neutral|warm",
          "The modes' saturation (clean, dense, extreme): neutral, or warm (tape). Any other target is mastered neutral. "
          "Default: neutral." },
        { "--out", "DIR", "The folder for the masters, made when missing. Default: beside each source." },
        { "--format", "wav|aiff|flac", "The masters' file format; aif is the same as aiff. Default: wav." },
        { "--bits", "16|24|32",
          "The masters' bit depth. 32 is float, WAV only; FLAC and AIFF take at most 24. Fewer bits than the master has are "
          "dithered (TPDF). Default: the target's, as master --list shows (24; CD 16)." },
        { "--damage", "", "Also print each master's damage: its grade and a number from 0 (none) to 4 (the worst)." },
        { "--precise", "",
          "Also look for a more careful master, before the steep break in damage per LU. When it steps back to one, that "
          "master is written too, as \"song (Dense, precise).wav\". Prints the damage, as --damage does. Takes much longer." },
        { "--workers", "N", "How many masters are made at once, from 1 to 64. Default: the computer's cores less one." },
        { "--force", "",
          "Master a source that clips. Without it, a target that would make such a source louder is refused: its clipped "
          "peaks would only get louder." },
        { "--reference", "FILE",
          "Master as loud as this track: its integrated loudness is the target, its true peak the ceiling (at most 0.0 "
          "dBTP). Not with --target, --lufs or --tp." },
        { "--list", "", "List the targets with their loudness, ceiling, sample rate and bit depth, and master nothing." },
    };
    page.notes = {
        "Each master is a new file beside its source, named for its target: \"song (Dense).wav\". No file is replaced: when "
        "the name is taken, a number is added (\"song (Dense) 2.wav\"). Every target of every file is mastered at once, as "
        "far as --workers allows.",
        "A mode is as loud as its rule allows; any other target masters to its own loudness and ceiling. When a master's "
        "damage is over its limit, it is made again, gentler, as the app does.",
    };
    page.examples = { "master --target dense song.wav", "master --target by-ear,cd --format flac --out masters song.wav mix.wav",
                      "master --target own --lufs -10 --tp -1 song.wav" };
    page.output = "Each master's file and readings (LUFS, true peak, LRA, PLR, gain, the devices used) go to stdout, a blank "
                  "line between masters. Progress and errors go to stderr. --list prints to stdout.";
    // Has to match the places where `run` returns 1; wrong words return 2 and are not part of this
    // text.
    page.exitOne = "a master was not made: its source could not be read, it clips and --force was not given, or the engine "
                   "could not make it; or the reference could not be read, or the --out folder cannot be made or written";
    return page;
}

// Exactly one of `options` and `error` is filled, so `run` can take a missing `options` as the
// sign of wrong words. The rules are checked only when every word was read, and the first error
// found is the one told.
MasterCommand::Parsed MasterCommand::parseOptions (const std::vector<std::string>& arguments)
{
    MasterWords read;
    std::string error = readWords (arguments, read);
    if (error.empty())
        error = checkWords (read);
    Parsed parsed;
    // Copied even when there is an error, and `run` looks at it first: with --list read before a
    // bad word, the listing is still printed.
    parsed.list = read.list;
    parsed.reference = std::move (read.reference);
    if (error.empty())
        parsed.options = std::move (read.options);
    else
        parsed.error = std::move (error);
    return parsed;
}

int MasterCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Parsed parsed = parseOptions (arguments);
    // Returns before the folder check, so a listing never creates the --out folder.
    if (parsed.list)
    {
        printTargetList (out, listedTargets(), listFooter);
        return 0;
    }
    if (! parsed.options.has_value())
    {
        // The error can quote the user's own word, as "unknown option" does, so it is escaped
        // before it goes out as one line.
        err << escapeForLine (parsed.error) << '\n';
        return 2;
    }

    MasterOptions options = std::move (*parsed.options);
    // Checked before any work, so that a folder the masters cannot go into is said at once.
    std::filesystem::path madeFolder;
    // `madeFolder` receives the folder this check had to make, so that a later failure can remove
    // what this run created.
    if (std::string problem = masterFolderProblem (options.out, &madeFolder); ! problem.empty())
    {
        err << escapeForLine (problem) << '\n';
        return 1;
    }
    std::optional<ReferenceTarget> reference;
    if (! parsed.reference.empty())
    {
        std::string error;
        // Measured before the batch is built, because the result decides the loudness and ceiling
        // of every master in it.
        reference = measureReference (parsed.reference, error);
        if (! reference.has_value())
        {
            // Nothing will go into the folder made for the masters: it goes too.
            removeUnusedMasterFolder (options.out, madeFolder);
            err << escapeForLine (error) << '\n';
            return 1;
        }
        options = applyReference (*reference, std::move (options));
    }

    // `options` is moved from here on and must not be read again; the labels and results come from
    // the batch.
    MasterBatch batch (std::move (options), makePool);
    ConsolePrinter printer (batch.labels(), progressStream);
    // Ctrl-C or a SIGTERM stops the run in order: the masters written so far stay, and the
    // report says which were made before the program ends as the signal would end it.
    SignalStop signals;
    // The batch asks the lambda whether to stop, so a signal ends the run through its normal
    // return and the reports below are still printed.
    const std::vector<BatchResult> results = batch.run (&printer, [&signals] (const MasterBoard&) { return signals.raised(); });

    // Results and labels share one index per job. The note goes to `err` and only for a refused
    // source; other failures are left to the report.
    const auto sayClipRefused = [&] (std::size_t i)
    {
        if (results[i].clipRefused)
            err << escapeForLine (batch.labels()[i]) << ": " << clippedSourceNote << ". --force masters it anyway\n";
    };
    // With a reference there is one report for all the results, so the refusals follow it
    // together; otherwise each one follows its own master's report.
    if (reference.has_value())
    {
        printReferenceReport (out, *reference, results);
        for (std::size_t i = 0; i < results.size(); ++i)
            sayClipRefused (i);
    }
    else
    {
        for (std::size_t i = 0; i < results.size(); ++i)
        {
            // Puts the blank line between reports only, with none before the first or after the
            // last.
            if (i > 0)
                out << '\n';
            printMasterReport (out, results[i]);
            sayClipRefused (i);
        }
    }

    if (signals.raised())
    {
        // Ending by the signal skips the normal shutdown that would write out buffered text, so
        // both streams and all C streams, progress among them, are flushed first.
        out.flush();
        err.flush();
        std::fflush (nullptr);
        signals.endByTheSignal();
    }
    // An empty file path marks a job that wrote nothing. One such job among many is enough for 1,
    // even though the others' files stay.
    const bool anyMissing = std::any_of (results.begin(), results.end(), [] (const BatchResult& r) { return r.file.empty(); });
    return anyMissing ? 1 : 0;
}
} // namespace tamblet::cli::master
