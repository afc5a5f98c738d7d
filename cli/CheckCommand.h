#pragma once

#include "cli/Command.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli::check
{
/** "check": what the mastering engine finds wrong with each named mix before a master, errors
    first, with the mix's loudness. It masters nothing and writes no file. */
class CheckCommand final : public Command
{
public:
    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** A report per file on out, one empty line apart, and each failed file as a line on err.
        0 when every file was checked, 1 when any failed, 2 without a file or with an option
        (nothing read). */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;
};
} // namespace tamblet::cli::check
