#pragma once

namespace vantrel::session::detail
{
/** The instruction sets the oversampler's dot products can run on. Every path gives the same bits;
    they differ only in speed. */
enum class FirPath
{
    baseline, ///< the x86-64 baseline's SSE2, or plain C++ off x86
    avx       ///< 256-bit registers, on a processor that has AVX
};

/** Whether this processor (and its operating system) can run the path. */
bool firPathAvailable (FirPath path) noexcept;

/** The path in use: the widest available one, chosen once, unless `useFirPath` chose another. */
FirPath firPath() noexcept;

/** Makes the path the one in use, so that a test can run each; returns false, changing nothing,
    when this processor cannot run it. */
bool useFirPath (FirPath path) noexcept;
} // namespace vantrel::session::detail
