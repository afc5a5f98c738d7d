/*
 * Turns the measure command's arguments into a list of files and a report format, measures the
 * files and writes their reports. run stops with 2 before anything is measured if parsing failed;
 * otherwise it hands the files to measureInOrder, whose callback sends each outcome to out or err.
 * A file that fails does not stop the others, it only changes the exit code to 1.
 */
#include "cli/MeasureCommand.h"

#include "cli/LineEscape.h"
#include "cli/MeasureInOrder.h"
#include "cli/ReportWriter.h"

namespace tamblet::cli
{
// Each early return leaves good false with the reason already written, so the caller prints
// nothing more. When the format is given twice, the last one counts.
MeasureOptions parseMeasureOptions (const std::vector<std::string>& arguments, std::ostream& err)
{
    MeasureOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (word == "--format")
        {
            if (i + 1 >= arguments.size())
            {
                err << "--format needs a value: table or kv\n";
                return options;
            }
            // The increment steps over the value, which would otherwise be taken as a file in the
            // next round. The word is taken whatever it is, even one starting with a dash, and is
            // checked after the loop.
            options.format = arguments[++i];
        }
        else if (word.starts_with ("--format="))
            options.format = word.substr (9);
        else if (word == endOfOptions)
        {
            // Everything behind the marker is a file, so names that begin with a dash can be
            // measured too.
            options.files.insert (options.files.end(), arguments.begin() + static_cast<std::ptrdiff_t> (i + 1), arguments.end());
            break;
        }
        else if (word.size() > 1 && word[0] == '-')
        {
            err << "unknown option " << word << '\n';
            return options;
        }
        else
            options.files.push_back (word);   // a lone "-" is a file name like any other
    }

    // This writer is made only to test the name and is dropped at once. The format is tested
    // before the files, so when both are wrong only the format is reported.
    if (makeReportWriter (options.format) == nullptr)
    {
        err << "unknown format '" << options.format << "': table or kv\n";
        return options;
    }
    if (options.files.empty())
    {
        err << "no file to measure\n";
        return options;
    }
    options.good = true;
    return options;
}

// Both arguments are kept as references, and help reads the factory as well as run.
MeasureCommand::MeasureCommand (SourceFactory& f, const std::vector<StreamingService>& s)
    : factory (f), services (s)
{
}

std::string MeasureCommand::name() const
{
    return "measure";
}

std::string MeasureCommand::summary() const
{
    return "Show how loud each file is and what each streaming service does with it.";
}

HelpPage MeasureCommand::help() const
{
    HelpPage page;
    page.usage = { "[--format table|kv] <file>..." };
    page.options = { { "--format", "table|kv",
                       "table: a table for people. kv: one key=value line a reading, for scripts. Default: table." } };
    page.notes = {
        "For each file: its integrated loudness (LUFS), true peak (dBTP), loudness range (LRA, LU), short-term and "
        "momentary maximum (LUFS) and PLR (dB). Then each streaming service's target, and what the service does with "
        "the file: turns it down, turns it up, or plays it quieter.",
        "Reads " + factory.formatNotes() + ".",
    };
    page.examples = { "measure song.wav", "measure --format kv song.wav mix.flac",
                      "song.wav  (the same as measure song.wav)" };
    page.output = "The readings go to stdout, a blank line between files. Errors go to stderr.";
    page.exitOne = "a file could not be read or measured; the other files were measured";
    return page;
}

int MeasureCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const MeasureOptions options = parseMeasureOptions (arguments, err);
    if (! options.good)
        return 2;

    // Not null here: parsing has already made a writer for this same format.
    const auto writer = makeReportWriter (options.format);
    bool anyFailed = false;
    bool anyWritten = false;
    // The callback runs on this thread, one file at a time, so the flags and both streams need no
    // lock. An exception from measuring passes through run to its caller.
    measureInOrder (factory, services, options.files, measuringThreads (options.files.size()),
                    [&] (const std::string& file, const MeasureOutcome& outcome) {
                        if (! outcome.measured.has_value())
                        {
                            err << escapeForLine (file) << ": " << outcome.error << '\n';
                            anyFailed = true;
                            return;
                        }
                        // One empty line between reports, however many failed files fall between them.
                        if (anyWritten)
                            out << '\n';
                        writer->write (out, *outcome.measured);
                        anyWritten = true;
                    });
    return anyFailed ? 1 : 0;
}
} // namespace tamblet::cli
