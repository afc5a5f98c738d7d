/*
 * Thins out a stream of progress fractions before they reach the call's context. The constructor
 * sends the opening report and starts the clock; offer then drops whatever comes too soon or adds
 * nothing.
 */
#include "mcp/ProgressPacer.h"

#include <chrono>
#include <cmath>

namespace tamblet::mcp
{
namespace
{
constexpr std::int64_t oneSecond = 1000000000;
constexpr int total = 1000;
} // namespace

std::int64_t ProgressPacer::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProgressPacer::ProgressPacer (CallContext& c, const std::string& opening, std::string p, Clock k)
    : context (c), prefix (std::move (p)), clock (std::move (k))
{
    lastTime = clock();
    context.progress (0, total, opening);
}

void ProgressPacer::offer (double fraction)
{
    // NaN is taken as nothing done, so a broken fraction never reports.
    const double clamped = fraction >= 0.0 ? (fraction <= 1.0 ? fraction : 1.0) : 0.0;
    // 0.4567 becomes 456 of 1000, shown as "45%" since the division by 10 drops the rest.
    const int thousandths = static_cast<int> (std::floor (clamped * total));
    if (thousandths <= lastThousandths)
        return;
    const std::int64_t now = clock();
    if (now - lastTime < oneSecond)
        return;
    // Updated only when a report goes out, so growth held back by the clock still counts at the
    // next offer.
    lastThousandths = thousandths;
    lastTime = now;
    context.progress (thousandths, total, prefix + std::to_string (thousandths / 10) + "%");
}
} // namespace tamblet::mcp
