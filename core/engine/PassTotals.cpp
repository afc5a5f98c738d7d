#include "core/engine/PassTotals.h"

#include <utility>

namespace vantrel::session
{
void swap (PassTotals& a, PassTotals& b) noexcept
{
    PassTotals held (std::move (a));
    a = std::move (b);
    b = std::move (held);
}
} // namespace vantrel::session
