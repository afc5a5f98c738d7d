/*
 * Reads the dither stage's settings from a Binder and turns the seed from text into a 64-bit
 * number. ditherSeedOf does the parsing without touching the Binder, and bindDither reports a
 * refusal when it returns nothing.
 */
#include "core/tuning/sections/DitherTuning.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::session::config
{
namespace
{
constexpr IntBounds bitDepths { 8, true, 32, true };

constexpr std::array<Choice, 3> shapings { { { "none", 0 }, { "weighted", 1 }, { "psycho", 2 } } };

} // namespace

std::optional<std::uint64_t> ditherSeedOf (std::string_view text) noexcept
{
    // Sixteen digits of four bits fill the 64 bits exactly, so the shifts below lose nothing; a
    // shorter text is not padded.
    if (text.size() != 16)
        return std::nullopt;
    std::uint64_t seed = 0;
    for (const char c : text)
    {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t> (c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t> (c - 'a' + 10);
        else
            return std::nullopt;
        // Each digit pushes the earlier ones up by four bits. A text ending in 2a after fourteen
        // zeros gives 2, then 2 * 16 + 10 = 42.
        seed = (seed << 4) | digit;
    }
    return seed;
}

void bindDither (Binder& section, DitherTuning& out)
{
    const bool hasOn = section.readInt ("onUpToBits", out.onUpToBits, bitDepths);
    std::int32_t shaping = 0;
    if (section.readChoice ("shaping", shaping, shapings))
        out.shaping = static_cast<DitherShaping> (shaping);
    // Equal depths pass; dither up to 16 bits with shaping up to 24 is refused.
    const bool hasShaping = section.readInt ("shapingUpToBits", out.shapingUpToBits, bitDepths);
    // Shaping works on dithered output only, so it cannot reach deeper than dither does.
    if (hasOn && hasShaping && out.onUpToBits < out.shapingUpToBits)
        section.refuse ("shapingUpToBits", RefusalReason::OutOfOrder);

    std::string seed;
    if (section.readString ("seed", seed))
    {
        // The test is for presence, not value, so a seed that parses to 0 is accepted. A refused
        // text leaves out.seed unchanged.
        if (const auto value = ditherSeedOf (seed))
            out.seed = *value;
        else
            section.refuse ("seed", RefusalReason::NotOneOf);
    }

    section.readBool ("autoBlank", out.autoBlank);
    section.readInt ("autoBlankSamples", out.autoBlankSamples, { 1, true, 1048576, true });
}
} // namespace vantrel::session::config
