// The build-time freezer: reads a TOML document with the programs' own reader, so that every
// position it records is the one the reader reports, and writes it as frozen node tables.
// Usage: brimvale-freeze <document.toml> <output.cpp> <symbol> <document id>
#include "core/tuning/TomlReader.h"
#include "tools/freeze/FrozenWriter.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: brimvale-freeze <document.toml> <output.cpp> <symbol> <document id>\n";
        return 2;
    }
    const std::string input = argv[1];
    std::ifstream in (input, std::ios::binary);
    if (! in)
    {
        std::cerr << "brimvale-freeze: cannot read " << input << "\n";
        return 1;
    }
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const int documentId = std::atoi (argv[4]);

    auto result = vantrel::session::config::TomlReader::readDocument (text, documentId);
    if (! result.tree)
    {
        std::cerr << input << ":" << result.error.line << ":" << result.error.column << ": TOML error " << result.error.code << "\n";
        return 1;
    }

    std::string source, error;
    if (! vantrel::freeze::writeFrozenSource (*result.tree, argv[3], input.substr (input.find_last_of ('/') + 1), source, error))
    {
        std::cerr << "brimvale-freeze: " << error << "\n";
        return 1;
    }
    // Write only when the content changed, so an unchanged document rebuilds nothing.
    std::ifstream old (argv[2], std::ios::binary);
    const std::string previous ((std::istreambuf_iterator<char> (old)), std::istreambuf_iterator<char>());
    if (previous != source)
    {
        std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        if (! out)
        {
            std::cerr << "brimvale-freeze: cannot write " << argv[2] << "\n";
            return 1;
        }
    }
    return 0;
}
