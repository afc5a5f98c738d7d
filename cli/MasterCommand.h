#pragma once

#include "cli/BatchPool.h"
#include "cli/Command.h"
#include "cli/MasterOptions.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli::master
{
/** "master": masters files for loudness targets, or as loud as a reference track, one new file
    per file and target, or with --list only lists the targets. Holds no state between runs. */
class MasterCommand final : public Command
{
public:
    /** The masters are made on pools from `makePool`; progress goes to `progress` (the process's
        standard error by default, not owned). */
    explicit MasterCommand (BatchPoolMaker makePool, std::FILE* progress = stderr);

    std::string name() const override;
    std::string summary() const override;
    HelpPage help() const override;

    /** The targets listing and 0 with --list; else every master's report on out and 0 when every
        job wrote its file, 1 when one did not or the reference could not be read, 2 when the
        words are wrong (nothing mastered). */
    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override;

private:
    struct Parsed
    {
        std::optional<MasterOptions> options;
        bool list = false;
        std::string reference;
        std::string error;
    };

    static Parsed parseOptions (const std::vector<std::string>& arguments);

    BatchPoolMaker makePool;
    std::FILE* progressStream;
};
} // namespace tamblet::cli::master
