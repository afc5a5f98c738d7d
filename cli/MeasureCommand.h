#pragma once

#include "cli/Command.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** What the measure command's arguments ask for. */
struct MeasureOptions
{
    std::string format = "table";
    std::vector<std::string> files;   ///< in the order given
    bool good = false;                ///< false when the arguments were wrong (the reason is on err)
};

/** Reads the measure command's arguments; a wrong one is written to err and gives good false. */
MeasureOptions parseMeasureOptions (const std::vector<std::string>& arguments, std::ostream& err);

/** "measure", the default command: how loud each named file is and what each streaming service
    does with it, as a table or as key=value lines. */
class MeasureCommand final : public Command
{
public:
    /** The factory and the services are lent and must outlive the command. */
    MeasureCommand (SourceFactory& factory, const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** Measures the files, several at once on a machine with several cores, and writes them in
        the order given: a report each on out with one empty line between reports, and each file
        that fails as a line on err. 0 when every file was measured, 1 when
        any failed, 2 for wrong arguments (nothing measured). */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    SourceFactory& factory;
    const std::vector<StreamingService>& services;
};
} // namespace tamblet::cli
