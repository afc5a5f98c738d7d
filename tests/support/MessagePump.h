#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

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

/** Delivers messages (timers included) until `done` holds, or gives up after `giveUpMs` so that a
    broken part fails its test instead of hanging it; whether `done` holds. */
inline bool deliverUntil (const std::function<bool()>& done, std::uint32_t giveUpMs = 60000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + giveUpMs;
    while (! done() && juce::Time::getMillisecondCounter() < giveUp)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return done();
}
} // namespace messagepump
