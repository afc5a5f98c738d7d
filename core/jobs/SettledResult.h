#pragma once

#include "core/messages/HelpNote.h"
#include "core/messages/MasterLog.h"

#include <vector>

namespace tamblet::brimvale
{
/** A master whose analysis has settled: its readings then, and the log lines since the last report. */
struct SettledResult
{
    /** The master's explained readings once its analysis is settled. */
    std::vector<vantrel::session::HelpNote> readings;
    /** Log lines written since the previous report. */
    std::vector<vantrel::session::LogLine> lines;
};
} // namespace tamblet::brimvale
