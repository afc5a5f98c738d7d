#include "brimvale/app/BrimvaleApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <malloc.h>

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
    // The C library raises its threshold for mapping a block of its own to the largest block
    // freed so far, so after the first whole-track buffer goes, the next ones come from the heap,
    // where what lies freed between them stays held. A fixed threshold gives every large buffer
    // back to the system when it is freed, which keeps a master's peak memory lower.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);
    juce::JUCEApplicationBase::createInstance = &tamblet::brimvale::createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
