/*
 * Turns a command line into one command's run, or into help, version or error text, and returns
 * the exit code. run puts a checking buffer around the output and calls route, which picks the
 * action from the first word; runCommand then executes the command with its error lines prefixed.
 * Two members carry state between them: errors, set by route before anything reports through it,
 * and current, which lets run name the command when output is lost. The help pages are laid out
 * from what each command says about itself.
 */
#include "cli/App.h"

#include "cli/CheckedOutput.h"
#include "cli/PrefixedLines.h"
#include "cli/TextLayout.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace tamblet::cli
{
namespace
{
bool isHelpWord (std::string_view word)
{
    return word == "-h" || word == "--help";
}

// Pads by displayed width and not by bytes, so names with multi-byte characters still line up. A
// text already at or over the width comes back uncut.
std::string padded (std::string_view text, std::size_t width)
{
    std::string result (text);
    const auto used = textWidth (text);
    if (used < width)
        result.append (width - used, ' ');
    return result;
}
} // namespace

App::App (std::string name, std::string versionText)
    : programName (std::move (name)), version (std::move (versionText))
{
}

// The order of adding matters: the first command becomes the default that runs for a bare file or
// option, and the usage page lists commands in this order. A null command is ignored.
void App::add (std::unique_ptr<Command> command)
{
    if (command != nullptr)
        commands.push_back (std::move (command));
}

// Matches the whole name exactly. The pointer stays owned by the App, and is null when no command
// has that name.
Command* App::find (std::string_view word) const
{
    for (const auto& command : commands)
        if (command->name() == word)
            return command.get();
    return nullptr;
}

int App::run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Everything for stdout passes through a check, so that output that never arrived (a full
    // disk, a closed device) is an error and not a silent 0.
    detail::CheckedOutput checked (out.rdbuf());
    std::ostream checkedOut (&checked);
    // Carries over the formatting state of out, so numbers print as they would have on out itself.
    checkedOut.copyfmt (out);
    // Clears the command of an earlier run, so a failure while printing general help does not name
    // it.
    current = nullptr;

    // The error stream flushes stdout before each error (std::cerr is tied to std::cout); tied to
    // the checked stream instead, it still does, and a failure of that flush is seen here too.
    // The old tie comes back however the run ends, an exception included: the checked stream
    // does not outlive this call.
    struct TieBack
    {
        std::ostream& stream;
        // Members are initialised in the order they are declared, so stream has to come before
        // tie, which reads the old tie from it.
        std::ostream* const tie = stream.tie();
        ~TieBack() { stream.tie (tie); }
    } tieBack { err };
    // An error stream that was not tied to out, such as a string stream, is left as it was.
    if (tieBack.tie == &out)
        err.tie (&checkedOut);
    int code = route (arguments, checkedOut, err);
    // Text may still sit in a buffer when the command returns; only after this flush do the checks
    // below know whether it arrived.
    checkedOut.flush();

    // A flush of `out` by anyone else (std::cin is tied to std::cout) fails on `out` itself.
    if (checked.failed() || out.bad())
    {
        err << programName;
        if (current != nullptr)
            err << ' ' << current->name();
        err << ": cannot write the output";
        if (const auto reason = checked.reason(); ! reason.empty())
            err << ": " << reason;
        err << '\n';
        // A failing command keeps its own code: 2 stays 2, and only a 0 becomes 1.
        if (code == 0)
            code = 1;
    }
    return code;
}

int App::route (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Comes first because runCommand and reportUnknownCommand write through this pointer.
    errors = &err;
    if (commands.empty())
        return 2;
    if (arguments.empty())
    {
        // Usage printed for want of arguments is an error, so it goes to the error stream with
        // code 2; the same text asked for with help goes to out with code 0.
        printUsage (err);
        return 2;
    }

    const std::string& first = arguments[0];
    // Tested before the command names, so a command called "help" could not be reached. Words
    // after the second are ignored: "help a b" shows the page of a.
    if (first == "help" || isHelpWord (first))
    {
        if (arguments.size() == 1)
        {
            printUsage (out);
            return 0;
        }
        // No default command after help: "help song.wav" asks for a command named song.wav.
        if (const auto* command = find (arguments[1]))
        {
            printHelpPage (*command, out);
            return 0;
        }
        return reportUnknownCommand (arguments[1]);
    }
    if (first == "-v" || first == "--version")
    {
        out << programName << ' ' << version << '\n';
        return 0;
    }
    // A command name wins over a file of the same name; writing such a file as "./name" sends it
    // to the default command. The name itself is dropped from what the command receives.
    if (auto* command = find (first))
        return runCommand (*command, std::vector<std::string> (arguments.begin() + 1, arguments.end()), out);
    // Here the first word is kept, since it is already an argument of the default command. A lone
    // "-" does not count as an option and goes on to the file test. front() is valid because an
    // empty command list returned above.
    if ((first.size() > 1 && first[0] == '-') || looksLikeFile (first))
        return runCommand (*commands.front(), arguments, out);
    return reportUnknownCommand (first);
}

int App::runCommand (Command& command, const std::vector<std::string>& arguments, std::ostream& out)
{
    current = &command;
    // A help word after "--" is a file's name, not a request for the page.
    const auto optionsEnd = std::find (arguments.begin(), arguments.end(), endOfOptions);
    // One help word among the options is enough to print the page and skip execution, whatever
    // else was given. With "a.wav -- --help" the search stops at "--" and the command runs.
    if (std::any_of (arguments.begin(), optionsEnd, [] (const std::string& w) { return isHelpWord (w); }))
    {
        printHelpPage (command, out);
        return 0;
    }

    std::ostream& err = *errors;
    int result = 0;
    {
        detail::PrefixedLines prefixed (err, programName + " " + command.name() + ": ");
        std::ostream commandErrors (&prefixed);
        result = command.execute (arguments, out, commandErrors);
        commandErrors.flush();
    }
    // Code 2 is how a command reports a wrong command line; it writes its own message, and the
    // usage forms are added here.
    if (result == 2)
    {
        printCommandUsage (command, "usage: ", err);
        err << programName << ' ' << command.name() << " --help for details\n";
    }
    return result;
}

void App::printUsage (std::ostream& stream) const
{
    stream << programName << ' ' << version << ": measure, check and master audio files on this computer.\n\n";
    stream << "Usage: " << programName << " <command> [options] <file>...\n\nCommands:\n";

    std::size_t longest = 0;
    for (const auto& command : commands)
        longest = std::max (longest, command->name().size());
    for (const auto& command : commands)
    {
        const auto name = command->name();
        // Summaries start two columns after the longest name: with a longest name of 7, a name of
        // 5 gets 2 + 5 + 4 = 11 columns, which is the 7 + 4 passed to the wrapping.
        stream << "  " << name << std::string (longest - name.size() + 2, ' ');
        writeWrapped (stream, splitWords (command->summary(), false), longest + 4, longest + 4);
    }

    stream << '\n';
    if (! commands.empty())
        stream << programName << " <file>... is the same as " << programName << ' ' << commands.front()->name() << " <file>...\n";
    stream << programName << " <command> --help for details.\n";
    stream << programName << " --version prints the version.\n";
}

void App::printCommandUsage (const Command& command, std::string_view prefix, std::ostream& stream) const
{
    const std::string head = programName + " " + command.name();
    // Later usage forms get blanks as wide as the prefix, so with "usage: " they start 7 columns
    // in, beneath the first one.
    const std::string indentLead (textWidth (prefix), ' ');
    const auto page = command.help();
    for (size_t i = 0; i < page.usage.size(); ++i)
    {
        const std::string_view lead = i == 0 ? prefix : std::string_view (indentLead);
        stream << lead << head;
        const auto words = splitWords (page.usage[i], true);
        if (words.empty())
        {
            stream << '\n';
            continue;
        }
        stream << ' ';
        // The column where the form's words begin: a prefix of 7, a head of 12 and one space give
        // 20, and wrapped lines are aligned to it.
        const auto column = textWidth (lead) + textWidth (head) + 1;
        writeWrapped (stream, words, column, column);
    }
}

void App::printHelpPage (const Command& command, std::ostream& stream) const
{
    constexpr std::size_t optionColumn = 26;
    const auto page = command.help();

    const std::string head = programName + " " + version + ", " + command.name() + ":";
    stream << head;
    const auto summary = splitWords (command.summary(), false);
    if (! summary.empty())
        stream << ' ';
    writeWrapped (stream, summary, textWidth (head) + 1, 2);

    stream << "\nUsage:\n";
    printCommandUsage (command, "  ", stream);

    // Every command that takes files reads the words after "--" as files, so a file whose name
    // begins with "-" can be named; its page says so last among the options.
    const bool takesFiles = std::any_of (page.usage.begin(), page.usage.end(),
                                         [] (const std::string& form) { return form.find ("<file") != std::string::npos; });
    // A copy, because the entry for "--" is added to it without changing the command's own page.
    std::vector<HelpOption> options = page.options;
    if (takesFiles)
        options.push_back ({ endOfOptions, "", "Ends the options: every word after it is a file, even one whose name begins with -." });
    if (! options.empty())
    {
        stream << "\nOptions:\n";
        for (const auto& option : options)
        {
            std::string left = "  " + option.name;
            if (! option.valueName.empty())
                left += " " + option.valueName;
            // At least two blanks must separate an option from its text: a left part of 24 columns
            // still fits on the line, while one of 25 stands alone and its text starts on the next
            // line at column 26.
            if (textWidth (left) + 2 > optionColumn)
                stream << left << '\n' << std::string (optionColumn, ' ');
            else
                stream << padded (left, optionColumn);
            writeWrapped (stream, splitWords (option.text, false), optionColumn, optionColumn);
        }
    }

    for (const auto& note : page.notes)
    {
        stream << '\n';
        writeParagraph (stream, note, 0);
    }

    if (! page.examples.empty())
    {
        stream << "\nExamples:\n";
        for (const auto& example : page.examples)
            stream << "  " << programName << ' ' << example << '\n';
    }

    if (! page.output.empty())
    {
        stream << "\nOutput:\n";
        writeParagraph (stream, page.output, 2);
    }

    stream << "\nExit codes:\n  0  done\n";
    // Codes 0 and 2 are printed for every command, code 1 only where the command describes it. The
    // line for 2 promises that nothing was done, so a command should return 2 only before it
    // starts its work.
    if (! page.exitOne.empty())
    {
        stream << "  1  ";
        writeWrapped (stream, splitWords (page.exitOne, false), 5, 5);
    }
    stream << "  2  the command line is wrong; nothing was done\n";
}

int App::reportUnknownCommand (std::string_view word)
{
    std::ostream& err = errors != nullptr ? *errors : std::cerr;
    err << programName << ": unknown command " << word;
    if (const auto nearest = nearestCommand (word); ! nearest.empty())
        err << ". Did you mean " << nearest << '?';
    err << '\n' << programName << " --help lists the commands\n";
    return 2;
}

std::string App::nearestCommand (std::string_view word) const
{
    // Starting at 3 admits only names at most 2 edits away; with none that close the answer stays
    // empty and no suggestion is printed. The strict comparison keeps the first of equals:
    // distances 2, 1, 1 choose the second command.
    std::size_t best = 3;
    std::string answer;
    for (const auto& command : commands)
    {
        const auto name = command->name();
        if (const auto d = editDistance (word, name); d < best)
        {
            best = d;
            answer = name;
        }
    }
    return answer;
}

bool looksLikeFile (const std::string& word)
{
    // A dot or a slash is enough, without a look at the disk. A missing "song.wav" therefore
    // reaches the default command instead of being called an unknown command.
    if (word.find_first_of ("./\\") != std::string::npos)
        return true;
    if (word.empty())
        return false;
    // Paths are bytes on this system, so the UTF-8 text is the path as it is.
    std::error_code error;
    // The form with an error code does not throw; a path that is missing or cannot be examined
    // counts as no file. A directory does count, since only existence is asked.
    const auto status = std::filesystem::status (std::filesystem::path (word), error);
    return ! error && std::filesystem::exists (status);
}
} // namespace tamblet::cli
