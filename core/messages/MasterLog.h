#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vantrel::session
{
/** One line of a master's log: English text placed at a time since the job began. */
struct LogLine
{
    double seconds = 0.0; ///< seconds since the job's start, chosen by the writer
    std::string text;     ///< the line, English, no line feed at its end
};

/** The log a master job keeps for its user. Lines are only appended, so a position (a count of
    lines written) stays valid for the life of the log; `since` brings them into time order. */
class MasterLog
{
public:
    /** An empty log of a job that started at `start` nanoseconds of the steady clock. */
    explicit MasterLog (std::int64_t start) noexcept;

    /** Appends the line at `seconds`. */
    void add (std::string text, double seconds);

    /** Appends the line at the seconds passed since the start. */
    void addNow (std::string text);

    /** Appends the line when no line was written under `key` before (keys compare as bytes; an
        empty key is an ordinary one) and returns true; else drops it and returns false. */
    bool addOnce (const std::string& key, std::string text, double seconds);

    /** A copy of the lines written from `position` on (none when it is at or past the end),
        sorted by seconds; lines with equal seconds keep the order they were written in. */
    std::vector<LogLine> since (std::size_t position) const;

    /** The number of lines written so far. */
    std::size_t size() const noexcept { return lines.size(); }

    /** The job's start instant. */
    std::int64_t startInstant() const noexcept { return start; }

private:
    std::int64_t start = 0;
    std::vector<LogLine> lines;
    std::set<std::string> writtenKeys;
};

/** The steady (monotonic) clock's current time in nanoseconds: the instant a log starts from. */
std::int64_t steadyNanoseconds() noexcept;

/** (now - start) / 1e9, now read from the steady clock in nanoseconds. */
double secondsSince (std::int64_t start) noexcept;
} // namespace vantrel::session
