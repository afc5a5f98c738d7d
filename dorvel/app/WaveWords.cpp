/*
 * Turns the wave view's numbers and the legend's curves into phrasebook texts. The texts are
 * looked up on each call, so strings already handed out keep their old language until the caller
 * asks again.
 */
#include "dorvel/app/WaveWords.h"

#include "dorvel/i18n/Phrasebook.h"

#include <array>
#include <string_view>

namespace tamblet::dorvel
{
juce::String waveMethodWords (int method)
{
    // The position in this table is the method's number, so the order must not change.
    static constexpr std::array<std::string_view, 4> keys { "wavePeaks", "waveEnvelope", "wavePeaksRms",
                                                            "waveEnvelopeRms" };
    if (method < 0 || method >= int (keys.size()))
        return {};
    return i18n::Phrasebook::instance().words (keys[std::size_t (method)]);
}

juce::String scaleWords (int scale)
{
    // Scales 2 to 5 show the half wave in dB down to these floors.
    static constexpr std::array<int, 4> floors { 12, 24, 48, 60 };
    auto& book = i18n::Phrasebook::instance();
    if (scale == 0)
        return book.words ("scaleWhole");
    if (scale == 1)
        return book.words ("scaleHalf");
    if (scale < 2 || scale > 5)
        return {};
    // Scale 4 reads floors[2] and passes 48, without a sign.
    return book.wordsWith ("scaleDbFrom", { juce::String (floors[std::size_t (scale - 2)]) });
}

std::array<juce::String, 3> curveWords()
{
    const auto& book = i18n::Phrasebook::instance();
    return { book.words ("curveShortTerm"), book.words ("curveMomentary"), book.words ("curveMax") };
}
} // namespace tamblet::dorvel
