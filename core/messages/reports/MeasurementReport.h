#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/Measurer.h"
#include "core/measure/StreamingService.h"

#include <functional>
#include <string>

namespace vantrel::session
{
/** What a report says about its own making, given by the caller. */
struct ReportStamp
{
    /** The program's name and version, a blank between them. */
    std::string app;
    /** When the file was measured, as a TOML offset date-time with milliseconds
        (2024-05-01T12:34:56.789+02:00); may be empty. */
    std::string measured;
};

/** The words of the plain-text report that the caller may put in the user's language. An empty
    hook keeps the built-in English. */
struct ReportWords
{
    std::string integratedLabel = "Integrated";
    std::string truePeakLabel = "True peak";
    std::string lraLabel = "LRA";
    std::string shortTermMaxLabel = "Short-term max";
    std::string momentaryMaxLabel = "Momentary max";
    std::string plrLabel = "PLR";
    /** The words after the unmastered hint that name the product finishing such a mix. */
    std::string productLine = "Pellory Brimvale finishes it";
    /** Replaces the channel words ("mono", "stereo", "6 channels"). */
    std::function<std::string (int channels)> channelsWords;
    /** Replaces the whole "Nothing to judge: ..." sentence. */
    std::function<std::string (const tamblet::LoudnessReport&)> noVerdictWords;
    /** Replaces what a service does with the track. */
    std::function<std::string (const tamblet::Verdict&)> whatItDoesWords;
    /** Replaces the unmastered hint; an empty result leaves the hint line out. */
    std::function<std::string (const tamblet::LoudnessReport&)> unmasteredWords;
};

/** The short plain-text report of one measured file, for the clipboard: the file's head line,
    the readings, the verdict of every service (or why there is none), the unmastered hint with
    the product line and the stamp's app text. Lines end with "\n". */
std::string textReport (const tamblet::Measured& measured, const ReportStamp& stamp, const ReportWords& words);

/** The TOML report of one measured file, with English snake_case keys and one [[service]] table
    a verdict. Absent readings are left out; a measured stamp that is not a valid offset
    date-time is left out too, and every text is escaped, so the document always parses. */
std::string tomlReport (const tamblet::Measured& measured, const ReportStamp& stamp);
} // namespace vantrel::session
