#pragma once

namespace juce
{
// JUCE's own step of its message loop on Linux: the tests deliver posted messages with it, as JUCE
// allows no modal loop in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace messagepump
{
/** Delivers the messages posted to the message thread, and those they post in turn, until none
    is left; a bound keeps a timer that posts for ever from hanging the test. */
inline void runPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace messagepump
