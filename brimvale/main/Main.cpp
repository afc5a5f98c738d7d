#include "brimvale/app/BrimvaleApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>

// JUCE's runner makes the application object through `createApplication`, which builds the
// registry and the face before the object, sets JUCE up around it and runs the message loop.
int main (int argc, char* argv[])
{
    // The X window system turns a window title into its property through the C library's
    // character set, and in the "C" locale JUCE leaves in force every character beyond ASCII is
    // dropped ("Été.wav — Brimvale" would read "t.wav  Brimvale"). UTF-8 character handling keeps
    // them; numbers and everything else keep the "C" locale's rules. Where the system has no
    // such locale nothing changes.
    std::setlocale (LC_CTYPE, "C.UTF-8");
    juce::JUCEApplicationBase::createInstance = &tamblet::brimvale::createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
