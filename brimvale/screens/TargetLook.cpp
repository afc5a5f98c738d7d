/*
 * Turns a target's key into the colour and the words it is shown with, and formats dB values with
 * their sign. Colours come from two fixed tables: the modes' table is searched by the part of the
 * key after its prefix, the services' table by the whole key, and a hash picks a colour when
 * neither matches. Labels are looked up in the phrasebook on each call, with the display name
 * supplying what the key does not tell. Nothing here keeps state apart from the constant tables,
 * which are built on first use.
 */
#include "brimvale/screens/TargetLook.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/Theme.h"

#include <array>
#include <cstdint>
#include <string>

namespace tamblet::brimvale
{
namespace
{
struct KeyColour
{
    std::string_view key;
    juce::Colour colour;
};

/** The four loudness modes' target keys, named by their suffix. */
const std::array<KeyColour, 4>& modeColours()
{
    static const std::array<KeyColour, 4> modes { { { "Clean", dorvel::cleanColour },
                                                    { "Dense", dorvel::denseColour },
                                                    { "Extreme", dorvel::extremeColour },
                                                    { "Nuke", dorvel::nukeColour } } };
    return modes;
}

/** The services' and deliveries' keys; their colours, then two more, are also the palette of
    keys without a colour of their own. */
const std::array<KeyColour, 10>& serviceColours()
{
    static const std::array<KeyColour, 10> services { { { "allStreaming", juce::Colour (0xff9ec1efu) },
                                                        { "appleMusic", juce::Colour (0xff6fd6e8u) },
                                                        { "deezer", juce::Colour (0xffb48cffu) },
                                                        { "spotifyLoud", juce::Colour (0xffff8fc7u) },
                                                        { "youtubeMusic", juce::Colour (0xffc8e86bu) },
                                                        { "lp", juce::Colour (0xfff2c48du) },
                                                        { "cdDynamic", juce::Colour (0xff7fe0c4u) },
                                                        { "cd", juce::Colour (0xffff9f80u) },
                                                        { "bandcamp", juce::Colour (0xff8fa8ffu) },
                                                        { "club", juce::Colour (0xffe6a3ffu) } } };
    return services;
}

// Compares the whole suffix, case included, and gives null without a match, which lets
// `traceColour` go on to its next rule. The pointer stays valid because the table is static.
const juce::Colour* modeColour (std::string_view suffix)
{
    for (const auto& mode : modeColours())
        if (mode.key == suffix)
            return &mode.colour;
    return nullptr;
}

// The same key gives the same colour on every run, since only its bytes count. "a" is 97, and 97 %
// 12 = 1 takes the second service colour; an empty key hashes to 0 and takes the first. Two keys
// may share a colour.
juce::Colour hashedColour (std::string_view key)
{
    std::uint64_t h = 0;
    // The cast makes bytes above 127 count the same whether `char` is signed or not; overflow of
    // the unsigned sum simply wraps.
    for (const char c : key)
        h = h * 31u + static_cast<unsigned char> (c);
    const auto index = std::size_t (h % 12u);
    if (index < serviceColours().size())
        return serviceColours()[index].colour;
    // The table covers 0 to 9, so only 10 and 11 get here. The divisor 12 is the table's size plus
    // these two, and has to change with them.
    return index == 10 ? juce::Colour (0xffc9b18au) : juce::Colour (0xff5fb8ffu);
}

// " Warm" has five characters, so the length test asks for at least one character before it.
bool endsWarm (const juce::String& displayName)
{
    return displayName.length() >= 6 && displayName.endsWith (" Warm");
}
} // namespace

juce::Colour traceColour (std::string_view key)
{
    // The curve keys first: "curve4…" also begins with "curve".
    if (key.starts_with ("curve4"))
        if (const auto* mode = modeColour (key.substr (6)))
            return mode->interpolatedWith (juce::Colour (0xff000000u), 0.3f);
    if (key.starts_with ("curve"))
        if (const auto* mode = modeColour (key.substr (5)))
            return mode->interpolatedWith (juce::Colour (0xffffffffu), 0.4f);
    if (key.starts_with ("max"))
        if (const auto* mode = modeColour (key.substr (3)))
            return *mode;
    for (const auto& service : serviceColours())
        if (service.key == key)
            return service.colour;
    // Also reached by a key with a known prefix but an unknown mode: "maxFoo" fails the suffix
    // search, is no service key, and is hashed whole.
    return hashedColour (key);
}

juce::String targetLabel (std::string_view key, const juce::String& displayName)
{
    const auto& book = i18n::Phrasebook::instance();
    if (key == "own")
    {
        const auto own = book.words ("targetOwn");
        // Only the three letters of "Own" are replaced: "Own Warm" becomes the translated word
        // followed by " Warm". A name that starts otherwise is dropped for the word alone.
        return displayName.startsWith ("Own") ? own + displayName.substring (3) : own;
    }
    // An empty view stands for a key without words of its own, which keeps its display name.
    const std::string_view wordsKey = key == "allStreaming" ? "targetAllStreaming"
                                    : key == "club"         ? "targetClub"
                                    : key == "lp"           ? "targetLp"
                                                            : std::string_view();
    if (wordsKey.empty())
        return displayName;
    return book.words (wordsKey) + (endsWarm (displayName) ? " Warm" : "");
}

juce::String signedDbText (double value)
{
    // The printer never writes a negative zero, so -0.04 reads 0.0 with no sign at all, and the
    // sign goes with the printed digits: -0.05 prints as -0.1.
    return dorvel::withMinusSigns (vantrel::session::formatFixed (value, 1));
}
} // namespace tamblet::brimvale
