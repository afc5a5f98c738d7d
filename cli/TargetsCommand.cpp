/*
 * Implements the command that prints the loudness targets, with the texts the help shows for it.
 * The command computes nothing itself: run checks that there are no arguments and hands the
 * borrowed service list to printTargetsTable.
 */
#include "cli/TargetsCommand.h"

#include "cli/TargetsTable.h"

namespace tamblet::cli
{
TargetsCommand::TargetsCommand (const std::vector<StreamingService>& s)
    : services (s)
{
}

std::string TargetsCommand::name() const
{
    return "targets";
}

std::string TargetsCommand::summary() const
{
    return "List each streaming service's loudness target.";
}

HelpPage TargetsCommand::help() const
{
    HelpPage page;
    page.usage = { "" };
    page.notes = { "For each streaming service: its target (LUFS, integrated), the true-peak ceiling to master to "
                   "for it (dBTP), and what it does with a quieter track. Every service turns a louder track down to "
                   "its target. It takes no file and no option. The mastering targets are listed by master --list." };
    page.examples = { "targets" };
    page.output = "The table goes to stdout.";
    return page;
}

int TargetsCommand::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // This check comes before any output, so a refused call leaves out untouched and says why on
    // err alone.
    if (! arguments.empty())
    {
        err << "it takes no arguments\n";
        return 2;
    }
    // The list is held by reference, so the table shows it as it stands at this call.
    printTargetsTable (out, services);
    return 0;
}
} // namespace tamblet::cli
