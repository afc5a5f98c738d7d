#pragma once

#include "core/measure/CoreTargets.h"
#include "dorvel/app/TrackModel.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include <string>
#include <vector>

// What the tests of the widgets that show the open track share: the built-in services and
// measurements made by hand.
namespace trackfixture
{
/** The built-in streaming services, read once for the whole run. */
inline const std::vector<tamblet::StreamingService>& services()
{
    static const std::vector<tamblet::StreamingService> rows = tamblet::streamingServices();
    return rows;
}

/** A final measurement of the file at `path`, with every service's verdict. */
inline tamblet::Measured measured (std::string path, double sampleRate, int channels, double seconds)
{
    tamblet::Measured m;
    m.path = std::move (path);
    m.report.sampleRate = sampleRate;
    m.report.channels = channels;
    m.report.seconds = seconds;
    m.report.integratedLufs = -11.0;
    m.report.truePeakDbtp = -0.4;
    m.verdicts = tamblet::verdictsFor (services(), m.report);
    return m;
}

/** A measurement still running: the report so far, no verdicts yet. */
inline tamblet::Measured partial (std::string path, double sampleRate, int channels, double seconds)
{
    tamblet::Measured m = measured (std::move (path), sampleRate, channels, seconds);
    m.verdicts.clear();
    return m;
}

/** The program's own typefaces, so that what the tests measure and keep is what a user sees. */
inline void useProgramFonts()
{
    tamblet::dorvel::loadUiFonts();
}
} // namespace trackfixture
