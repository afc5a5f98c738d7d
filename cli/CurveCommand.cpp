/*
 * Prints one file's loudness over time. run has the words parsed into CurveOptions and gives 2
 * unless they came out good; only then does it measure the file, build the curve at the chosen
 * step and hand it to the writer of the chosen format. Wrong words are thus refused before any
 * measuring starts.
 */
#include "cli/CurveCommand.h"

#include "cli/CurveWriter.h"
#include "cli/LineEscape.h"
#include "cli/LoudnessCurve.h"
#include "cli/NumberWord.h"
#include "core/measure/Measurer.h"

#include <cmath>

namespace tamblet::cli
{
namespace
{
bool readStep (const std::string& text, CurveOptions& options, std::ostream& err)
{
    const auto seconds = readNumber (text);
    // Text that is no number and a number that is no usable step end in the same message; options
    // keeps its earlier step in both cases.
    const auto tenths = seconds.has_value() ? stepTenths (*seconds) : std::nullopt;
    if (! tenths.has_value())
    {
        err << "--step " << text << ": give a multiple of 0.1 seconds\n";
        return false;
    }
    options.stepTenths = *tenths;
    return true;
}
} // namespace

std::optional<int> stepTenths (double seconds)
{
    if (! std::isfinite (seconds) || ! (seconds > 0.0))
        return std::nullopt;
    // 0.1 has no exact binary form, so a true multiple can miss a whole number by a hair: 0.3 /
    // 0.1 comes out just below 3, rounds to 3 and is accepted. 0.25 gives about 2.5, half a tenth
    // from the nearest whole number, and is refused.
    const double q = seconds / 0.1;
    const double n = std::round (q);
    // The lower bound is needed beside the tolerance: a step of 1e-9 lies close enough to zero
    // tenths to pass the distance test. The upper bound keeps the cast within an int.
    if (n < 1.0 || std::fabs (q - n) > 1e-6 || n > 1'000'000.0)
        return std::nullopt;
    return static_cast<int> (n);
}

CurveOptions parseCurveOptions (const std::vector<std::string>& arguments, std::ostream& err)
{
    // good stays false until the last step, so each early return below reports failure without
    // setting anything.
    CurveOptions options;
    bool haveFile = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (optionsEnded)
        {
            if (haveFile)
            {
                err << "one file at a time\n";
                return options;
            }
            options.file = word;
            haveFile = true;
            continue;
        }
        // Both spellings are read here, "--step 1" and "--step=1", so the function also works on
        // words that execute has not split.
        const bool takesValue = word == "--format" || word == "--step";
        if (takesValue && i + 1 >= arguments.size())
        {
            err << word << " needs a value\n";
            return options;
        }
        if (word == "--format")
            options.format = arguments[++i];
        else if (word.starts_with ("--format="))
            options.format = word.substr (9);
        else if (word == "--step")
        {
            if (! readStep (arguments[++i], options, err))
                return options;
        }
        else if (word.starts_with ("--step="))
        {
            // The 7 characters of "--step=" are cut off: "--step=0.5" leaves "0.5".
            if (! readStep (word.substr (7), options, err))
                return options;
        }
        else if (word == endOfOptions)
            optionsEnded = true;
        else if (word.size() > 1 && word[0] == '-')
        {
            // A lone "-" is too short to land here and is taken as the file.
            err << "unknown option " << word << '\n';
            return options;
        }
        else if (haveFile)
        {
            err << "one file at a time\n";
            return options;
        }
        else
        {
            options.file = word;
            haveFile = true;
        }
    }

    // The format is judged after the loop, so when it is given twice only the last one counts. A
    // step is judged each time it appears.
    if (makeCurveWriter (options.format) == nullptr)
    {
        err << "unknown format '" << options.format << "': csv or json\n";
        return options;
    }
    if (! haveFile)
    {
        err << "no file\n";
        return options;
    }
    options.good = true;
    return options;
}

CurveCommand::CurveCommand (SourceFactory& f, const std::vector<StreamingService>& s)
    : factory (f), services (s)
{
}

std::string CurveCommand::name() const
{
    return "curve";
}

std::string CurveCommand::summary() const
{
    return "Print a file's short-term and momentary loudness over time.";
}

HelpPage CurveCommand::help() const
{
    HelpPage page;
    page.usage = { "[--format csv|json] [--step SECONDS] <file>" };
    // execute checks words against these names, and a non-empty second field makes an option take
    // a value. A new option needs both an entry here and a branch in parseCurveOptions.
    page.options = {
        { "--format", "csv|json",
          "csv: a header line, then a line a step: time_s, short_term_lufs, momentary_lufs. json: one object with "
          "the file, step_seconds and the three lists. Default: csv." },
        { "--step", "SECONDS", "Seconds between points: a multiple of 0.1, at least 0.1. Default: 0.1 (every reading)." },
    };
    page.notes = { "The short-term loudness at a time is the loudness (LUFS) of the 3 seconds that end there; the "
                   "momentary loudness, of the 400 ms that end there. Where a window is not full yet, or is silent, "
                   "the value is empty in CSV and null in JSON. One file a run." };
    page.examples = { "curve song.wav", "curve --format json --step 1 song.wav" };
    page.output = "The curve goes to stdout. Errors go to stderr.";
    page.exitOne = "the file could not be read or measured";
    return page;
}

int CurveCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const auto options = parseCurveOptions (arguments, err);
    if (! options.good)
        return 2;

    Measurer measurer (factory, services);
    const auto outcome = measurer.measure (options.file, nullptr);
    if (! outcome.measured.has_value())
    {
        // Nothing has gone to out by this point, so a failed measurement leaves no partial curve
        // there.
        err << escapeForLine (options.file) << ": " << outcome.error << '\n';
        return 1;
    }
    // The writer is used without a null check because parseCurveOptions sets good only for a
    // format that makeCurveWriter knows.
    makeCurveWriter (options.format)->write (out, buildCurve (*outcome.measured, options.stepTenths));
    return 0;
}
} // namespace tamblet::cli
