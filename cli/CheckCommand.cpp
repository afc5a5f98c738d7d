/*
 * Checks the named files one after another and writes each report before the next file is started,
 * so earlier results stand whatever happens later. A failed file does not end the loop: its reason
 * goes into the report and onto `err`, and `anyFailed` carries it to the exit code.
 */
#include "cli/CheckCommand.h"

#include "cli/CheckReport.h"
#include "cli/LineEscape.h"
#include "cli/MixCheck.h"

#include <atomic>

namespace tamblet::cli::check
{
std::string CheckCommand::name() const
{
    return "check";
}

std::string CheckCommand::summary() const
{
    return "Check mixes for clipping, DC offset, hum and other problems.";
}

HelpPage CheckCommand::help() const
{
    HelpPage page;
    page.usage = { "<file>..." };
    page.notes = { "For each file: what the mastering engine finds in the mix before a master (clipping, DC offset, a "
                   "spectral wall, sibilance, hum and more), errors first, then warnings, notes and readings, and the "
                   "mix's loudness." };
    page.examples = { "check mix.wav", "check *.wav" };
    page.output = "The findings go to stdout, a blank line between files. A file that cannot be read is said on stdout "
                  "and on stderr.";
    page.exitOne = "a file could not be read; the other files were checked";
    return page;
}

int CheckCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> files;
    // A non-zero code ends the run before any file is opened and becomes the exit code unchanged.
    if (const int wrong = checkFileWords (arguments, files, err); wrong != 0)
        return wrong;

    bool anyFailed = false;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        // The command never cancels; the flag is there for the callers that can.
        const std::atomic<bool> cancel { false };
        const CheckedMix mix = checkFile (files[i], cancel, {});
        // Written ahead of each report but the first, so the output neither starts nor ends with a
        // separator line.
        if (i > 0)
            out << '\n';
        printCheckedMix (out, mix);
        if (! mix.failure.empty())
        {
            // Both the path and the reason are escaped, which keeps each failure to one line.
            err << escapeForLine (files[i]) << ": " << escapeForLine (mix.failure) << '\n';
            anyFailed = true;
        }
    }
    return anyFailed ? 1 : 0;
}
} // namespace tamblet::cli::check
