/*
 * Turns a command's raw words into the one list its run reads, and sorts the words of commands
 * that take only files. execute uses the command's own help page as its grammar, so an option is
 * accepted only if the page lists it. It stops at the first wrong word, before run is called;
 * checkFileWords reads a list of that same shape, end-of-options word included.
 */
#include "cli/Command.h"

#include "cli/LineEscape.h"

#include <algorithm>

namespace tamblet::cli
{
int Command::execute (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const auto options = help().options;
    std::vector<std::string> normalised;
    normalised.reserve (arguments.size());

    // With a page that lists --step as taking a value, "--step=1 a.wav" and "--step 1 a.wav" both
    // become the three words --step, 1, a.wav.
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (word == endOfOptions)
        {
            if (i + 1 < arguments.size())
            {
                normalised.push_back (endOfOptions);
                normalised.insert (normalised.end(), arguments.begin() + static_cast<std::ptrdiff_t> (i + 1), arguments.end());
            }
            break;
        }
        // The size test lets an empty word and a lone "-" through as plain words.
        if (word.size() < 2 || word[0] != '-')
        {
            normalised.push_back (word);
            continue;
        }

        // Only the long form is split at '=': a single-dash word keeps its '=' as part of its name.
        std::string name = word;
        std::string value;
        bool hasValue = false;
        if (word.starts_with ("--"))
        {
            if (const auto equals = word.find ('='); equals != std::string::npos)
            {
                // The split is at the first '=', so "--a=b=c" gives the value "b=c". "--a=" gives
                // an empty value that still counts as given, which is why hasValue is kept apart
                // from value.
                name = word.substr (0, equals);
                value = word.substr (equals + 1);
                hasValue = true;
            }
        }

        const auto option = std::find_if (options.begin(), options.end(),
                                          [&name] (const HelpOption& o) { return o.name == name; });
        if (option == options.end())
        {
            err << "unknown option " << name << '\n';
            return 2;
        }
        normalised.push_back (name);

        if (hasValue)
        {
            if (option->valueName.empty())
            {
                err << name << " takes no value\n";
                return 2;
            }
            normalised.push_back (value);
        }
        else if (! option->valueName.empty())
        {
            // The next word is the value whatever it looks like, so "--step -1" reaches the
            // command, which can say what is wrong with -1.
            if (i + 1 >= arguments.size())
            {
                err << name << " needs a value: " << option->valueName << '\n';
                return 2;
            }
            // Stepping i here keeps the loop from judging the value as an option, or a value "--"
            // as the end of options.
            normalised.push_back (arguments[++i]);
        }
    }
    return run (normalised, out, err);
}

int checkFileWords (const std::vector<std::string>& arguments, std::vector<std::string>& files, std::ostream& err)
{
    files.clear();
    bool optionsEnded = false;
    for (const auto& argument : arguments)
    {
        // Only the first "--" is the marker; a second one is taken as a file name.
        if (! optionsEnded && argument == endOfOptions)
            optionsEnded = true;
        else if (! optionsEnded && ! argument.empty() && argument[0] == '-')
        {
            err << "unknown option " << escapeForLine (argument) << '\n';
            return 2;
        }
        else
            files.push_back (argument);
    }
    if (files.empty())
    {
        err << "no file named\n";
        return 2;
    }
    return 0;
}
} // namespace tamblet::cli
