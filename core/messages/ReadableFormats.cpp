/*
 * Finds rows of the readable-format table and builds the sentence users see from it. The sentence
 * is made in two passes: rows are first gathered into groups with equal platform masks, then each
 * group is written as its words followed by platformText of its mask. All rows come from the
 * constant table, so the returned pointer and span stay valid for the whole run.
 */
#include "core/messages/ReadableFormats.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace vantrel::session
{
std::span<const ReadableFormatRow> platformRows() noexcept
{
    return readableFormatTable;
}

const ReadableFormatRow* findPlatform (std::string_view formatName) noexcept
{
    for (const ReadableFormatRow& row : readableFormatTable)
        if (row.formatName == formatName)
            return &row;
    return nullptr;
}

std::string platformText (std::uint8_t mask)
{
    // Tested on the three bits alone: a stray higher bit must not turn "every system" into a
    // list of two names.
    if ((mask & platformEvery) == platformEvery)
        return "on every system";

    // Two slots are enough: a mask with all three bits has already returned.
    std::string_view names[2];
    int count = 0;
    for (const auto& [bit, name] : { std::pair { platformMacOS, std::string_view ("macOS") },
                                     std::pair { platformWindows, std::string_view ("Windows") },
                                     std::pair { platformLinux, std::string_view ("Linux") } })
        if ((mask & bit) != 0)
            names[count++] = name;

    if (count == 0)
        return {};
    if (count == 1)
        return "on " + std::string (names[0]) + " only";
    return "on " + std::string (names[0]) + " and " + std::string (names[1]);
}

std::string formatsByPlatformText()
{
    struct Group
    {
        std::uint8_t mask;
        std::vector<std::string_view> words;
    };

    // Groups keep the order in which their mask first occurs in the table.
    std::vector<Group> groups;
    for (const ReadableFormatRow& row : readableFormatTable)
    {
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.mask == row.platforms)
                group = &g;
        // emplace_back may move the earlier groups, so the pointer is found anew for each row and
        // not kept.
        if (group == nullptr)
            group = &groups.emplace_back (Group { row.platforms, {} });
        for (std::string_view word : row.words)
            if (! word.empty())
                group->words.push_back (word);
    }

    std::string sentence;
    for (const Group& g : groups)
    {
        if (! sentence.empty())
            sentence += "; ";
        for (size_t i = 0; i < g.words.size(); ++i)
        {
            // Three words read "A, B and C", two read "A and B": only the last one is joined with
            // "and".
            if (i > 0)
                sentence += i + 1 == g.words.size() ? " and " : ", ";
            sentence += g.words[i];
        }
        sentence += ' ';
        sentence += platformText (g.mask);
    }
    return sentence;
}
} // namespace vantrel::session
