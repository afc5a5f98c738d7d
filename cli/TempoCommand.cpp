/*
 * Runs tempo detection over the named files and prints a report for each. run checks the
 * arguments, then takes one file at a time through detectFileTempo and printTempoReport, so a
 * report is written before the next file is opened. The failure text in a report is what links the
 * parts: when it is empty the result counts, otherwise it is printed and decides the exit code.
 */
#include "cli/TempoCommand.h"

#include "cli/LineEscape.h"
#include "core/messages/NumberFormat.h"

#include <cmath>

namespace tamblet::cli
{
using vantrel::session::formatFixed;

void printTempoReport (std::ostream& out, const TempoReport& report)
{
    out << escapeForLine (report.file) << '\n';
    // On failure the result holds only its defaults, so nothing of it is printed.
    if (! report.failure.empty())
    {
        out << "  Failed      " << escapeForLine (report.failure) << '\n';
        return;
    }

    const TempoResult& result = report.result;
    out << "  Tempo       " << tempoHeadline (result);
    // Confidence starts as NaN and is left out, label included, unless a finite value was set.
    if (std::isfinite (result.confidence))
        out << ", confidence " << formatFixed (result.confidence, 2) << " (" << result.confidenceLabel << ")";
    out << '\n';
    // The same warnings the measure command gives the same file.
    if (result.nonFinite)
        out << "  Warning: non-finite samples were read as silence.\n";
    if (result.brokenStream)
        out << "  Warning: the stream is broken; only the audio before the break was measured.\n";
    // The warnings are written before this return, so they also appear for a file in which no beat
    // was found.
    if (! result.determined)
        return;

    if (! result.alternatives.empty())
    {
        out << "  Or          ";
        // The separator goes before each value but the first: 70 and 140 would read "70 BPM or 140
        // BPM".
        for (std::size_t i = 0; i < result.alternatives.size(); ++i)
            out << (i > 0 ? " or " : "") << formatFixed (result.alternatives[i], 0) << " BPM";
        out << " (half or double time)\n";
    }
    if (std::isfinite (result.beatPeriod))
        out << "  Beat        every " << formatFixed (result.beatPeriod, 3) << " s, the first at "
            << formatFixed (result.firstBeat, 3) << " s\n";
    if (result.rangeLow.has_value() && result.rangeHigh.has_value())
        out << "  Range       " << formatFixed (*result.rangeLow, 1) << " to " << formatFixed (*result.rangeHigh, 1)
            << " BPM" << (result.varies ? ": the tempo varies" : ": steady") << '\n';
}

TempoCommand::TempoCommand (SourceFactory& f)
    : factory (f)
{
}

std::string TempoCommand::name() const
{
    return "tempo";
}

std::string TempoCommand::summary() const
{
    return "Detect each file's tempo.";
}

HelpPage TempoCommand::help() const
{
    HelpPage page;
    page.usage = { "<file>..." };
    // The readable formats are worded by the factory, so this text follows whichever factory the
    // command was given.
    page.notes = { "For each file: its tempo in BPM, how sure the detection is, the half and double tempo, where the "
                   "first beat is, and whether the tempo varies. Reads "
                   + factory.formatNotes() + "." };
    page.examples = { "tempo song.wav", "tempo *.wav" };
    page.output = "The tempos go to stdout, a blank line between files. A file that cannot be read is said on stdout "
                  "and on stderr.";
    page.exitOne = "a file could not be read; the other files were read";
    return page;
}

int TempoCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> files;
    // A non-zero value is the exit code itself, returned before any file is opened.
    if (const int wrong = checkFileWords (arguments, files, err); wrong != 0)
        return wrong;

    bool anyFailed = false;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        // The command never cancels; the flag is there for the callers that can.
        std::atomic<bool> cancel { false };
        // The empty braces pass no progress callback; detectTempo tests for that before calling
        // it.
        const TempoReport report = detectFileTempo (factory, files[i], cancel, {});
        if (i > 0)
            out << '\n';
        printTempoReport (out, report);
        // One failed file does not stop the loop. Its failure is already in the report on out and
        // is repeated on err, so it is still seen when out is redirected.
        if (! report.failure.empty())
        {
            err << escapeForLine (files[i]) << ": " << escapeForLine (report.failure) << '\n';
            anyFailed = true;
        }
    }
    return anyFailed ? 1 : 0;
}
} // namespace tamblet::cli
