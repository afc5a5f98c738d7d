#pragma once

namespace vantrel::session
{
/** True when the calling thread's floating-point environment is unusable for the core: subnormal
    results flushed to zero, subnormal inputs read as zero, or a rounding mode other than to
    nearest. Every test runs at run time on the calling thread, because these are per-thread
    settings that a host (an audio plug-in, a library) may have changed. */
bool checkFloatEnvironment() noexcept;
} // namespace vantrel::session
