#include "cli/ConsolePrinter.h"

#include "cli/LineEscape.h"
#include "core/messages/ProgressStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamblet::cli
{
namespace
{
constexpr std::chrono::nanoseconds repeatAfter { 3'000'000'000 };

// A share printed in tenths of a percent, cut rather than rounded, so that "100.0%" is shown only
// for a bar or a walk really at its end, never for one a hair below it (the bar of a take with a
// fixed target stands just below 1 from its render's end until the master is made).
double shownPercent (double fraction)
{
    if (! (fraction > 0.0))
        return 0.0;
    if (fraction >= 1.0)
        return 100.0;
    // The nudge keeps a share such as 0.29, a hair below its tenths in binary, at 29.0.
    return std::min (std::floor (fraction * 1000.0 + 1e-9) / 10.0, 99.9);
}
} // namespace

std::string progressText (const brimvale::MasterProgress& progress)
{
    using namespace vantrel::session;
    const bool known = progress.stage >= MasterStage::measuringSource && progress.stage <= MasterStage::writingFile;
    const std::string stage = known ? stageText (progress.stage, progress.pass) : std::string();
    if (progress.take <= 0)
        return stage;
    std::string text = "Gentler: try " + std::to_string (progress.take);
    if (! stage.empty())
        text += " \u00b7 " + stage;
    return text;
}

std::string passField (const brimvale::MasterProgress& progress)
{
    using namespace vantrel::session;
    if (progress.expectedPasses <= 0)
        return {};
    // Once the render has ended its passes are all counted: the count the mode expected was only
    // what it allows, so the field shows the passes taken. A render without passes (a master made
    // as it is) has none to show.
    const bool rendered = progress.stage == MasterStage::measuringImpact || progress.stage == MasterStage::gradingDamage
                          || progress.stage == MasterStage::writingFile || (progress.take <= 0 && progress.fraction >= 1.0);
    if (rendered && progress.pass <= 0)
        return {};
    const int of = rendered ? progress.pass : std::max (progress.pass, progress.expectedPasses);
    return "pass " + std::to_string (progress.pass) + "/" + std::to_string (of) + "  ";
}

ConsolePrinter::ConsolePrinter (std::vector<std::string> labels_, std::FILE* stream_, Clock clock_)
    : labels (std::move (labels_)), stream (stream_), clock (std::move (clock_)), printed (labels.size()), start (clock())
{
    // A label is a file's name, which may hold a line break; escaped, it cannot split a line.
    for (std::string& label : labels)
        label = escapeForLine (label);
}

void ConsolePrinter::progress (std::size_t job, const brimvale::MasterProgress& progress)
{
    if (job >= printed.size())
        printed.resize (job + 1);
    std::string text = progressText (progress);
    const auto now = clock();
    Printed& last = printed[job];
    // A stage's walk or the bar at its end is always shown, so that the last line of a stage and
    // of a job says it came to its end.
    const bool walked = progress.stageFraction >= 1.0;
    const bool made = progress.fraction >= 1.0;
    const bool reachedAnEnd = (walked && ! last.walked) || (made && ! last.made);
    if (text == last.text && now - last.at < repeatAfter && ! reachedAnEnd)
        return;
    std::fprintf (stream, "[%7.1fs] %-10s bar %5.1f%%  walk %5.1f%%  %s%s\n", seconds(), labelOf (job).c_str(),
                  shownPercent (progress.fraction), shownPercent (progress.stageFraction), passField (progress).c_str(),
                  text.c_str());
    std::fflush (stream);
    last.text = std::move (text);
    last.at = now;
    last.walked = walked;
    last.made = made;
}

void ConsolePrinter::message (std::size_t job, const std::string& text)
{
    std::fprintf (stream, "[%7.1fs] %-10s %s\n", seconds(), labelOf (job).c_str(), escapeForLine (text).c_str());
    std::fflush (stream);
}

double ConsolePrinter::seconds() const
{
    return std::chrono::duration<double> (clock() - start).count();
}

const std::string& ConsolePrinter::labelOf (std::size_t job) const
{
    static const std::string none;
    return job < labels.size() ? labels[job] : none;
}
} // namespace tamblet::cli
