#pragma once

namespace vantrel::session
{
/** True when the calling thread's floating-point environment is unusable for the core: subnormal
    results flushed to zero, subnormal inputs read as zero, or a rounding mode other than to
    nearest. Every test runs at run time on the calling thread, because these are per-thread
    settings that a host (an audio plug-in, a library) may have changed. */
bool checkFloatEnvironment() noexcept;

/** Puts the calling thread's floating-point environment back to the one the core works under:
    every exception masked, rounding to nearest, subnormal numbers kept. A worker calls it on
    every entry, since the thread may have been handed over with other settings. */
void resetFloatEnvironment() noexcept;
} // namespace vantrel::session
