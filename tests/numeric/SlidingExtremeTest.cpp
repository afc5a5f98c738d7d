#include "core/numeric/SlidingExtreme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace vantrel::session;

namespace
{
/** Every value pushed since the last clear, with its stamp. */
template <typename T>
using History = std::vector<SlidingExtremeEntry<T>>;

/** The extreme of the values stamped in [from, now] and within `length` of now, found by looking
    at all of them oldest first; a later value that displaces the best so far takes its place, so
    of equal values the newest wins, as the window promises. */
template <typename T, typename Displaces>
std::optional<T> bruteExtreme (const History<T>& history, std::uint64_t now, std::uint64_t length, std::uint64_t from = 0)
{
    std::optional<T> best;
    for (const auto& e : history)
        if (e.stamp + length > now && e.stamp >= from && (! best || Displaces {}(e.value, *best)))
            best = e.value;
    return best;
}

/** Small integers and both zeros, so ties (and -0 against +0) come often. */
template <typename T>
T drawValue (std::mt19937& rng)
{
    const int k = std::uniform_int_distribution<int> (-4, 4) (rng);
    return k == 0 ? static_cast<T> (-0.0) : static_cast<T> (k == 4 ? 0 : k);
}

template <typename T>
auto bitsOf (T x)
{
    if constexpr (sizeof (T) == 4)
        return std::bit_cast<std::uint32_t> (x);
    else
        return std::bit_cast<std::uint64_t> (x);
}

/** Pushes counted values into a window asked for `wanted` stamps within `capacity` and checks
    each extreme, clearing once on the way. */
template <typename T, typename Displaces>
void checkCounted (std::size_t capacity, std::uint64_t wanted, unsigned seed)
{
    SlidingExtreme<T, Displaces> window;
    window.prepare (capacity);
    ASSERT_EQ (window.length(), capacity);
    window.setLength (wanted);
    const std::uint64_t length = std::clamp<std::uint64_t> (wanted, 1, capacity);
    ASSERT_EQ (window.length(), length);
    std::mt19937 rng (seed);
    History<T> history;
    for (int i = 0; i < 3000; ++i)
    {
        if (i == 1700)
        {
            window.clear();
            history.clear();
        }
        const auto stamp = static_cast<std::uint64_t> (history.size());
        const T v = drawValue<T> (rng);
        window.push (v);
        history.push_back ({ stamp, v });
        ASSERT_LE (window.size(), length);
        ASSERT_EQ (bitsOf (window.extreme()), bitsOf (*bruteExtreme<T, Displaces> (history, stamp, length)))
            << "length " << length << " push " << i;
    }
}

/** Stamps that skip, as a caller that pushes only some frames gives them; between pushes the
    window is expired to frames with no value, and searched from earlier stamps. */
template <typename T, typename Displaces>
void checkStamped (std::uint64_t length, unsigned seed, T none)
{
    SlidingExtreme<T, Displaces> window;
    window.prepare (static_cast<std::size_t> (length) + 1);
    window.setLength (length);
    std::mt19937 rng (seed);
    History<T> history;
    for (std::uint64_t now = 0; now < 4000; ++now)
    {
        const bool present = std::uniform_int_distribution<int> (0, 3) (rng) != 0;
        if (present)
        {
            const T v = drawValue<T> (rng);
            window.push (v, now);
            history.push_back ({ now, v });
        }
        else
            window.expire (now);

        const auto whole = bruteExtreme<T, Displaces> (history, now, length);
        ASSERT_EQ (window.empty(), ! whole.has_value()) << "now " << now;
        if (whole)
        {
            ASSERT_EQ (bitsOf (window.extreme()), bitsOf (*whole)) << "now " << now;
        }
        const std::uint64_t back = std::uniform_int_distribution<std::uint64_t> (0, length + 1) (rng);
        const std::uint64_t from = now >= back ? now - back : 0;
        const auto since = bruteExtreme<T, Displaces> (history, now, length, from);
        ASSERT_EQ (bitsOf (window.extremeSince (from, none)), bitsOf (since.value_or (none)))
            << "now " << now << " from " << from;
    }
}
} // namespace

TEST (SlidingExtreme, CountedWindowsMatchALookAtEveryValue)
{
    // The last two ask for a length outside 1..capacity and get the nearest.
    struct Case { std::size_t capacity; std::uint64_t length; };
    const Case cases[] = { { 1, 1 }, { 6, 1 }, { 2, 2 }, { 3, 3 }, { 10, 7 }, { 64, 64 }, { 300, 257 }, { 5, 9 }, { 4, 0 } };
    unsigned seed = 1;
    for (const auto& c : cases)
    {
        checkCounted<float, std::greater_equal<float>> (c.capacity, c.length, seed++);
        checkCounted<float, std::less_equal<float>> (c.capacity, c.length, seed++);
        checkCounted<double, std::greater_equal<double>> (c.capacity, c.length, seed++);
        checkCounted<double, std::less_equal<double>> (c.capacity, c.length, seed++);
    }
}

TEST (SlidingExtreme, StampedWindowsMatchALookAtEveryValue)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    unsigned seed = 100;
    for (const std::uint64_t length : { 1u, 2u, 5u, 41u })
    {
        checkStamped<float, std::greater_equal<float>> (length, seed++, -inf);
        checkStamped<float, std::less_equal<float>> (length, seed++, inf);
        checkStamped<double, std::greater_equal<double>> (length, seed++, -static_cast<double> (inf));
    }
}

// Two windows fed the same last values from different first stamps hold the same window, though
// their rings and stamps lie elsewhere; a value one step of float off, or another length, does not.
TEST (SlidingExtreme, WindowsFedAlikeFromDifferentStartsAreTheSame)
{
    using vantrel::session::SlidingMaximum;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    std::vector<float> values (500);
    for (float& v : values)
        v = value (random);

    SlidingMaximum<float> whole, late, off, shorter;
    for (auto* w : { &whole, &late, &off, &shorter })
        w->prepare (64);
    for (auto* w : { &whole, &late, &off })
        w->setLength (40);
    shorter.setLength (39);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        whole.push (values[i]);
        if (i >= 333)
        {
            late.push (values[i]);
            off.push (i + 1 == values.size() ? std::nextafter (values[i], 2.0f) : values[i]); // the newest is always kept
        }
        if (i >= 300)
            shorter.push (values[i]);
    }
    EXPECT_TRUE (whole.sameWindow (late));
    EXPECT_TRUE (late.sameWindow (whole));
    EXPECT_FALSE (whole.sameWindow (off));
    EXPECT_FALSE (whole.sameWindow (shorter));
}
