#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace vantrel::session
{
/** One value of a sliding-extreme window with the stamp it was pushed at. */
template <typename T>
struct SlidingExtremeEntry
{
    std::uint64_t stamp = 0;
    T value {};
};

/** A sliding-window extreme: a monotonic deque in a ring, O(1) amortised per value.

    Every value carries a stamp, and stamps rise from push to push. The window at a stamp `now`
    holds the values stamped within the last `length` stamps, `now` included: a value stamped s
    falls out once s + length <= now. Stamps may skip (a caller that pushes only some frames
    stamps them with the frame), or count the pushes themselves.

    `Displaces (newer, older)` says when a newer value makes an older one useless, since the
    older one leaves the window first. Ties displace too, so among equal values the newest is
    the one reported: of a -0 and a +0, the later. A NaN displaces nothing and is displaced by
    nothing, so it breaks the order; callers push only numbers.

    Storage is had once by `prepare`; pushing, expiring and looking never allocate. */
template <typename T, typename Displaces>
class SlidingExtreme
{
public:
    using Entry = SlidingExtremeEntry<T>;

    /** Room for max(capacity, 1) values, zeroed; the length becomes the capacity and the
        window starts empty at stamp 0. Throws std::bad_alloc when memory cannot be had. */
    void prepare (std::size_t capacity)
    {
        entries.assign (std::max<std::size_t> (capacity, 1), Entry {});
        span = entries.size();
        clear();
    }

    /** The stamps the window spans, held to 1..capacity. A window never holds more values than
        its length, so a length within the capacity can never overrun the ring. */
    void setLength (std::uint64_t stamps) noexcept { span = std::clamp<std::uint64_t> (stamps, 1, entries.size()); }

    /** Forgets every value; the next stamp counted is 0 again. The capacity and length stay. */
    void clear() noexcept
    {
        head = count = 0;
        next = 0;
    }

    /** Forgets the values that are out of the window at `now`, without pushing. */
    void expire (std::uint64_t now) noexcept
    {
        while (count > 0 && entries[head].stamp + span <= now)
        {
            head = wrap (head + 1);
            --count;
        }
    }

    /** Adds a value stamped `stamp`, first forgetting what is out of the window there. */
    void push (T value, std::uint64_t stamp) noexcept
    {
        expire (stamp);
        while (count > 0 && Displaces {}(value, entries[wrap (head + count - 1)].value))
            --count;
        entries[wrap (head + count)] = Entry { stamp, value };
        ++count;
        next = stamp + 1;
    }

    /** Adds a value stamped one after the last push (0 after `prepare` or `clear`): the window
        then holds the last `length` values pushed. */
    void push (T value) noexcept { push (value, next); }

    bool empty() const noexcept { return count == 0; }

    /** The extreme of the window, the value pushed last included; meaningful when not empty. */
    T extreme() const noexcept { return entries[head].value; }

    /** The extreme of the values kept that were stamped at `from` or later, or `otherwise` when
        none was. It looks without expiring. The kept stamps rise from the front and the front
        holds the extreme, so the first entry at or after `from` is the extreme from there on. */
    T extremeSince (std::uint64_t from, T otherwise) const noexcept
    {
        std::size_t lo = 0, hi = count;
        while (lo < hi)
        {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (entries[wrap (head + mid)].stamp < from)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < count ? entries[wrap (head + lo)].value : otherwise;
    }

    /** True when `other` holds the same window: the same length, and the same values, bit for
        bit, at the same stamps counted back from the next push. Two windows fed the same values
        from different first stamps then answer alike from here on, whatever their ring
        positions. */
    bool sameWindow (const SlidingExtreme& other) const noexcept
    {
        if (span != other.span || count != other.count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
        {
            const Entry& a = entries[wrap (head + i)];
            const Entry& b = other.entries[other.wrap (other.head + i)];
            if (next - a.stamp != other.next - b.stamp || std::memcmp (&a.value, &b.value, sizeof (T)) != 0)
                return false;
        }
        return true;
    }

    std::size_t capacity() const noexcept { return entries.size(); }
    std::uint64_t length() const noexcept { return span; }
    std::size_t size() const noexcept { return count; }

private:
    /** An index below twice the capacity, back into the ring. */
    std::size_t wrap (std::size_t i) const noexcept { return i >= entries.size() ? i - entries.size() : i; }

    std::vector<Entry> entries;
    std::size_t head = 0, count = 0;
    std::uint64_t span = 1, next = 0;
};

/** The largest of the window; of equal values the newest. */
template <typename T>
using SlidingMaximum = SlidingExtreme<T, std::greater_equal<T>>;

/** The smallest of the window; of equal values the newest. */
template <typename T>
using SlidingMinimum = SlidingExtreme<T, std::less_equal<T>>;
} // namespace vantrel::session
