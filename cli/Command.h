#pragma once

#include "cli/HelpPage.h"

#include <ostream>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** One command of the tool: a word, a one-sentence summary, a help page and the work itself. */
class Command
{
public:
    virtual ~Command() = default;

    /** The command word, such as "measure". */
    virtual std::string name() const = 0;

    /** One sentence, shown in the top-level usage and at the head of the help page. */
    virtual std::string summary() const = 0;

    /** A new help page at each call. */
    virtual HelpPage help() const = 0;

    /** Does the command's work on arguments already checked by `execute`, each option given as
        its name followed (when it takes one) by its value as the next word. Returns 0 when done,
        1 when only part of the work was done, 2 when the words are wrong and nothing was done. */
    virtual int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) = 0;

    /** Checks the option words against the help page's options, splits "--name=value" into two
        words, and calls `run`. An unknown option, a value given to a flag or a missing value is
        written to err and gives 2 without running the command. A word "--" that is no option's
        value ends the options: the words after it reach `run` behind `endOfOptions`, unchecked,
        so a file whose name begins with '-' can be named. */
    int execute (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};

/** The word `execute` puts before the words that came after "--"; `run` reads every word after
    it as a file, whatever it looks like. `execute` leaves it out when nothing follows. */
inline const std::string endOfOptions = "--";

/** The words of a command that takes only files: at least one, and none before `endOfOptions`
    that looks like an option (a lone "-" included, which `execute` passes on as a file). A wrong
    list is written to err and gives 2; a good one gives 0 and the files, in order, in `files`. */
int checkFileWords (const std::vector<std::string>& arguments, std::vector<std::string>& files, std::ostream& err);
} // namespace tamblet::cli
