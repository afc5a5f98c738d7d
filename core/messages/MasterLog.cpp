#include "core/messages/MasterLog.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vantrel::session
{
MasterLog::MasterLog (std::int64_t startNanoseconds) noexcept
    : start (startNanoseconds)
{
}

void MasterLog::add (std::string text, double seconds)
{
    lines.push_back ({ seconds, std::move (text) });
}

void MasterLog::addNow (std::string text)
{
    add (std::move (text), secondsSince (start));
}

bool MasterLog::addOnce (const std::string& key, std::string text, double seconds)
{
    if (! writtenKeys.insert (key).second)
        return false;
    add (std::move (text), seconds);
    return true;
}

std::vector<LogLine> MasterLog::since (std::size_t position) const
{
    const std::size_t first = std::min (position, lines.size());
    std::vector<LogLine> copy (lines.begin() + static_cast<std::ptrdiff_t> (first), lines.end());
    // Writers stamp a pass line with the time of its pass after later lines were written; a
    // stable sort puts it in place and keeps lines of the same moment in the order written.
    std::stable_sort (copy.begin(), copy.end(), [] (const LogLine& a, const LogLine& b) { return a.seconds < b.seconds; });
    return copy;
}

std::int64_t steadyNanoseconds() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::int64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (now).count());
}

double secondsSince (std::int64_t start) noexcept
{
    return static_cast<double> (steadyNanoseconds() - start) / 1e9;
}
} // namespace vantrel::session
