#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace tamblet::cli::detail
{
/** A stream buffer that writes every line it passes on to a target stream behind a prefix, so
    each error line of a command begins with the program's and the command's name. It keeps no
    buffer: characters pass through one at a time, and nothing written means no prefix at all. */
class PrefixedLines final : public std::streambuf
{
public:
    /** Writes to `target`, which is not owned and must outlive this buffer. */
    PrefixedLines (std::ostream& target, std::string prefix);

    ~PrefixedLines() override;

protected:
    /** Writes the prefix first when the character starts a line; an end-of-file marker writes
        nothing. */
    int_type overflow (int_type c) override;

    /** Flushes the target stream. */
    int sync() override;

private:
    std::ostream& target;
    std::string prefix;
    bool atLineStart = true;
};
} // namespace tamblet::cli::detail
