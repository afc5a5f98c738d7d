#include "core/numeric/FirPath.h"

#include "core/numeric/FirKernelsAvx.h"

#include <atomic>

namespace vantrel::session::detail
{
namespace
{
std::atomic<FirPath>& pathInUse() noexcept
{
    static std::atomic<FirPath> path { firPathAvailable (FirPath::avx) ? FirPath::avx : FirPath::baseline };
    return path;
}
} // namespace

bool firPathAvailable (FirPath path) noexcept
{
    if (path == FirPath::baseline)
        return true;
#if VANTREL_FIR_AVX
    // The processor's check also asks the operating system whether it saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

FirPath firPath() noexcept
{
    return pathInUse().load (std::memory_order_relaxed);
}

bool useFirPath (FirPath path) noexcept
{
    if (! firPathAvailable (path))
        return false;
    pathInUse().store (path, std::memory_order_relaxed);
    return true;
}
} // namespace vantrel::session::detail
