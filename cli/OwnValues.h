#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::cli
{
/** The loudness and ceiling asked for the own target, each optional. */
struct OwnValues
{
    /** LUFS. */
    std::optional<double> lufs;
    /** dBTP. */
    std::optional<double> tp;
};

/** Why the asked own values do not go with the resolved keys, empty when they do: they go with
    the own target only, and there only as a value of its loudness grid and its ceiling choices
    (each within 1e-9). The option words name the loudness, the ceiling and the own target in the
    text, as the caller calls them ("--lufs", "--tp", "--target own"). */
std::string ownValuesProblem (const std::vector<std::string>& keys, const OwnValues& asked, std::string_view loudnessWord,
                              std::string_view ceilingWord, std::string_view ownWord);

/** The own loudness grid in words: "-20 to -6 LUFS in steps of 0.5". */
std::string ownLufsChoicesText();

/** The own ceilings in words: "-3, -2, -1.5, -1, -0.5, -0.3 or -0.1 dBTP". */
std::string ownCeilingChoicesText();

/** The number as a stream writes a double by default in the C locale: at most six significant
    digits, no trailing zeros ("-13.3", "0.5", "-20"). */
std::string plainNumberText (double value);
} // namespace tamblet::cli
