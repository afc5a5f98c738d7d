#pragma once

#include <string>
#include <vector>

namespace tamblet::cli
{
/** One option of a command: how the help page shows it and what the option check accepts. */
struct HelpOption
{
    std::string name;       ///< the whole option word with its dashes, such as "--format"
    std::string valueName;  ///< the placeholder of its value, such as "csv|json"; empty for a flag
    std::string text;       ///< what the option does
};

/** Everything a command's help page says; the options are also the only ones the command takes. */
struct HelpPage
{
    /** What follows "brimvale-cli <command>" on each usage line; a form may be empty. */
    std::vector<std::string> usage;
    /** The command's options, in the order they are printed. */
    std::vector<HelpOption> options;
    /** Paragraphs printed after the options. */
    std::vector<std::string> notes;
    /** What follows "brimvale-cli " on each example line. */
    std::vector<std::string> examples;
    /** Where results and errors go; empty: no Output section. */
    std::string output;
    /** What exit code 1 means for the command; empty: no line for it. */
    std::string exitOne;
};
} // namespace tamblet::cli
