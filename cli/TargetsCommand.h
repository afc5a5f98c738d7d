#pragma once

#include "cli/Command.h"
#include "core/measure/StreamingService.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** "targets": lists the streaming services' loudness targets and what each does with a quieter
    track. It takes no file and no option. */
class TargetsCommand final : public Command
{
public:
    /** The services are lent and must outlive the command. */
    explicit TargetsCommand (const std::vector<StreamingService>& services);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** The table on out and 0; any argument is refused with 2. */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    const std::vector<StreamingService>& services;
};
} // namespace tamblet::cli
