#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
void tuningTrap() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile ("int3");
#endif
    // A debugger may step over the breakpoint; the program must still not go on.
    __builtin_trap();
}
} // namespace vantrel::session
