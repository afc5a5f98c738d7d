/*
 * Checks a loudness and a ceiling asked for by hand against the resolved target keys and words the
 * refusal. The check stops at the first problem it meets: a key other than own, then a loudness
 * off the grid, then a ceiling that is not a choice. The texts that name the choices are built
 * from the same lists the check searches, so the two cannot drift apart.
 */
#include "cli/OwnValues.h"

#include "brimvale/shared/OwnTarget.h"
#include "cli/TargetNames.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <span>
#include <sstream>

namespace tamblet::cli
{
namespace
{
// A value typed as text never equals a grid step's double exactly ("-13.5" does, "-0.3" need not).
constexpr double onGrid = 1e-9;

// A NaN matches no choice, since its distance to each compares false.
bool among (std::span<const double> choices, double value) noexcept
{
    return std::any_of (choices.begin(), choices.end(), [value] (double c) { return std::fabs (c - value) <= onGrid; });
}

std::string targetName (const std::string& key)
{
    const std::vector<vantrel::session::CatalogueEntry> listed = listedTargets();
    if (const auto* entry = vantrel::session::entryWithKey (listed, key))
        return entry->name;
    return publicTargetKey (key);
}
} // namespace

std::string ownValuesProblem (const std::vector<std::string>& keys, const OwnValues& asked, std::string_view loudnessWord,
                              std::string_view ceilingWord, std::string_view ownWord)
{
    if (! asked.lufs && ! asked.tp)
        return {};

    // An empty key list passes this step, as does one that holds nothing but own.
    const auto other = std::find_if (keys.begin(), keys.end(), [] (const std::string& k) { return k != "own"; });
    if (other != keys.end())
    {
        // The verb follows the number of words: "--lufs and --tp go", but "--lufs goes" alone.
        const std::string lead = asked.lufs && asked.tp
                                   ? std::string (loudnessWord) + " and " + std::string (ceilingWord) + " go"
                                   : std::string (asked.lufs ? loudnessWord : ceilingWord) + " goes";
        return lead + " with " + std::string (ownWord) + " only: " + targetName (*other) + " has its own loudness and ceiling";
    }
    if (asked.lufs && ! among (brimvale::ownLoudnessGrid(), *asked.lufs))
        return std::string (loudnessWord) + " " + plainNumberText (*asked.lufs) + ": Own's loudness is " + ownLufsChoicesText();
    if (asked.tp && ! among (brimvale::ownCeilingChoices, *asked.tp))
        return std::string (ceilingWord) + " " + plainNumberText (*asked.tp) + ": Own's ceiling is " + ownCeilingChoicesText();
    return {};
}

std::string ownLufsChoicesText()
{
    // The step is the gap between the first two values, -20 and -19.5 giving 0.5, so the grid
    // needs at least two values and even spacing for the text to hold.
    const std::vector<double>& grid = brimvale::ownLoudnessGrid();
    return plainNumberText (grid.front()) + " to " + plainNumberText (grid.back()) + " LUFS in steps of "
         + plainNumberText (grid[1] - grid[0]);
}

std::string ownCeilingChoicesText()
{
    const auto& choices = brimvale::ownCeilingChoices;
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i)
    {
        // With seven choices, i = 6 is the last and gets " or "; a lone choice gets no separator.
        if (i > 0)
            text += i + 1 == choices.size() ? " or " : ", ";
        text += plainNumberText (choices[i]);
    }
    return text + " dBTP";
}

std::string plainNumberText (double value)
{
    std::ostringstream stream;
    // Keeps '.' as the decimal mark even if the program's global locale uses a comma.
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}
} // namespace tamblet::cli
