#pragma once

#include "cli/Command.h"

#include <string>
#include <utility>
#include <vector>

namespace clitests
{
/** A command that does nothing but remember the words it ran with; its page, its error line
    and its exit code are the test's. */
class ProbeCommand final : public tamblet::cli::Command
{
public:
    ProbeCommand (std::string word, std::string sentence, tamblet::cli::HelpPage helpPage = {})
        : word (std::move (word)), sentence (std::move (sentence)), page (std::move (helpPage)) {}

    std::string name() const override { return word; }
    std::string summary() const override { return sentence; }
    tamblet::cli::HelpPage help() const override { return page; }

    int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) override
    {
        ran = true;
        received = arguments;
        out << outText;
        err << errText;
        return exitCode;
    }

    bool ran = false;
    std::vector<std::string> received;
    std::string outText;
    std::string errText;
    int exitCode = 0;

private:
    std::string word;
    std::string sentence;
    tamblet::cli::HelpPage page;
};

/** The measure command's page as far as the framework reads it: its usage form and its one option. */
inline tamblet::cli::HelpPage measureLikePage()
{
    tamblet::cli::HelpPage page;
    page.usage = { "[--format table|kv] <file>..." };
    page.options = { { "--format", "table|kv", "table: a table for people. kv: one key=value line a reading, for scripts. Default: table." } };
    return page;
}
} // namespace clitests
