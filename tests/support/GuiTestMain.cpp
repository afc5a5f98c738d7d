#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The GUI tests' main: JUCE's GUI is set up on the thread that runs the tests, which so becomes
// the message thread, and is shut down after the last test. The tests run under a virtual X
// server (tests/support/under-xvfb).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
