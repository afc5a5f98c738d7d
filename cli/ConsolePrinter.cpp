#include "cli/ConsolePrinter.h"

#include "cli/LineEscape.h"
#include "core/messages/ProgressStages.h"

#include <utility>

namespace tamblet::cli
{
namespace
{
constexpr std::chrono::nanoseconds repeatAfter { 3'000'000'000 };
} // namespace

std::string progressText (const brimvale::MasterProgress& progress)
{
    using namespace vantrel::session;
    const bool known = progress.stage >= progressStage::measuringSource && progress.stage <= progressStage::writingFile;
    const std::string stage = known ? stageText (progress.stage, progress.pass) : std::string();
    if (progress.take <= 0)
        return stage;
    std::string text = "Gentler: try " + std::to_string (progress.take);
    if (! stage.empty())
        text += " \u00b7 " + stage;
    return text;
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
    if (text == last.text && now - last.at < repeatAfter)
        return;
    std::fprintf (stream, "[%7.1fs] %-10s bar %5.1f%%  walk %5.1f%%  pass %d/%d  %s\n", seconds(), labelOf (job).c_str(),
                  progress.fraction * 100.0, progress.stageFraction * 100.0, progress.pass, progress.expectedPasses,
                  text.c_str());
    std::fflush (stream);
    last.text = std::move (text);
    last.at = now;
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
