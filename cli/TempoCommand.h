#pragma once

#include "cli/Command.h"
#include "cli/TempoDetection.h"
#include "core/measure/SourceFactory.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** Writes one file's tempo report: the path, then a Failed line or the Tempo line with, for a
    determined tempo, the Or, Beat and Range lines that apply. */
void printTempoReport (std::ostream& out, const TempoReport& report);

/** "tempo": each named file's tempo, how sure the detection is, the half and double tempo, the
    first beat and whether the tempo varies. */
class TempoCommand final : public Command
{
public:
    /** The factory is lent and must outlive the command. */
    explicit TempoCommand (SourceFactory& factory);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** A report per file on out, one empty line apart, and each failed file as a line on err.
        0 when every file was read, 1 when any failed, 2 without a file or with an option
        (nothing read). */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    SourceFactory& factory;
};
} // namespace tamblet::cli
