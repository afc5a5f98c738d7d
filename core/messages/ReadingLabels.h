#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
// The fixed labels of a master's readings, numbered 1 ("Target") to 21 ("Pumping"). They are
// stored with each master in the project database and shown in its help notes, so neither a
// label nor its number ever changes.

/** The label of a reading index; empty when no reading has the index. */
std::string_view readingLabel (int index) noexcept;

/** The index of a label (exact bytes and length); 0 when no reading has the label. */
int readingIndex (std::string_view label) noexcept;

/** A reading as a master stores it: its label index and its text. */
struct ReadingText
{
    int index = 0;
    std::string_view text;
};

/** A reading's text in the two parts the desk shows, views into the reading's text. */
struct ReadingParts
{
    std::string_view first;
    std::string_view second;
};

/** The pumping reading (21) whose text holds " · " splits at its first separator into the parts
    before and after it; any other reading gives its whole text and an empty second part. */
ReadingParts splitReading (const ReadingText& reading) noexcept;
} // namespace vantrel::session
