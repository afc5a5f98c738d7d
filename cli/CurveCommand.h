#pragma once

#include "cli/Command.h"
#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** What the curve command's arguments ask for. */
struct CurveOptions
{
    std::string format = "csv";
    int stepTenths = 1;     ///< the step in tenths of a second
    std::string file;       ///< empty until given
    bool good = false;      ///< false when the arguments were wrong (the reason is on err)
};

/** Reads the curve command's arguments; a wrong one is written to err and gives good false. */
CurveOptions parseCurveOptions (const std::vector<std::string>& arguments, std::ostream& err);

/** A step in seconds as a whole number of tenths from 1 to 1,000,000, or nothing when it is not
    finite, not positive, or further than a millionth of a tenth from a multiple of 0.1 s. */
std::optional<int> stepTenths (double seconds);

/** "curve": prints one file's short-term and momentary loudness over time as CSV or JSON. */
class CurveCommand final : public Command
{
public:
    /** The factory and the services are lent and must outlive the command. */
    CurveCommand (SourceFactory& factory, const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** 0 with the curve on out, 1 when the file could not be measured, 2 for wrong arguments. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    SourceFactory& factory;
    const std::vector<StreamingService>& services;
};
} // namespace tamblet::cli
