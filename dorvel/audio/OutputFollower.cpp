/*
 * Works out which output to switch to; the caller asks pick, makes the switch and reports the
 * outcome to note, so that the next pick does not take that switch for the user's.
 */
#include "dorvel/audio/OutputFollower.h"

namespace tamblet::dorvel
{
juce::String OutputFollower::pick (const juce::String& current, const juce::String& systemDefault,
                                   const juce::StringArray& names)
{
    if (chosen.isNotEmpty() && ! names.contains (chosen))
        chosen = {};
    // A move from "Speakers" to "Headset" counts as a choice only while "Speakers" is still
    // listed; once it is unplugged, the move is taken as a fallback.
    if (current.isNotEmpty() && current != lastSeen && current != chosen && names.contains (lastSeen))
        chosen = current;
    const juce::String want = chosen.isNotEmpty() ? chosen : (names.contains (systemDefault) ? systemDefault : juce::String());
    if (want != failed)
        failed = {};
    if (want.isEmpty() || want == current || want == failed)
    {
        lastSeen = current;
        return {};
    }
    return want;
}

void OutputFollower::note (const juce::String& asked, const juce::String& now)
{
    lastSeen = now;
    failed = now == asked ? juce::String() : asked;
}
} // namespace tamblet::dorvel
