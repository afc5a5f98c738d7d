#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tamblet::i18n
{
/** One word table's entries: language code to key to UTF-8 text, each ordered by its key. */
using WordTable = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

/** Reads a word table's text, a small subset of YAML:
    - lines end at "\n"; blanks and tabs before a line's text are skipped, and tabs, carriage
      returns and blanks after it ignored; empty lines and lines whose text starts with "#" are
      skipped, and so is a line without ":" before which some text stands;
    - the key runs from the line's text to its first ":" (a blank before the ":" belongs to the
      key), the value follows it, without the blanks and tabs around it;
    - a line starting in the first column is a block header: with an empty value it opens the
      block of the language code its key names (a code given twice goes on with the same block),
      with any other value it opens none; either way it ends the open block;
    - an indented line is an entry of the open block when its value is one double-quoted text
      (a backslash before "n" gives a line feed, before any other character that character),
      followed by nothing or by a comment starting with "#"; any other entry is ignored;
    - a key given twice in a block keeps its last text.
    Malformed lines are ignored without a message. */
WordTable parseWordTable (std::string_view text);
} // namespace tamblet::i18n
