#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tamblet::brimvale::detail
{
/** A list of listeners called in the order they were added, which a listener may change while it
    is being called: one removed during a call is not called afterwards, and one added during a
    call first hears the next call. JUCE's own list calls from the last one added backwards, which
    is why the desk keeps its own. */
template <typename Listener>
class OrderedListeners
{
public:
    /** Adds a listener at the end; null and one already listed are ignored. */
    void add (Listener* listener)
    {
        if (listener != nullptr && ! contains (listener))
            entries.push_back ({ listener, ++added });
    }

    /** Removes a listener; one not listed is ignored. */
    void remove (Listener* listener)
    {
        std::erase_if (entries, [listener] (const Entry& e) { return e.listener == listener; });
    }

    bool contains (const Listener* listener) const noexcept
    {
        return std::any_of (entries.begin(), entries.end(), [listener] (const Entry& e) { return e.listener == listener; });
    }

    /** Calls `call (listener)` for every listener listed when the call began that is still listed. */
    template <typename Call>
    void call (Call&& call) const
    {
        const std::vector<Entry> listed = entries;
        for (const Entry& entry : listed)
            // The serial tells a listener removed and added again during the call, which counts as new.
            if (std::find (entries.begin(), entries.end(), entry) != entries.end())
                call (*entry.listener);
    }

private:
    struct Entry
    {
        Listener* listener = nullptr;
        std::uint64_t serial = 0;

        bool operator== (const Entry&) const = default;
    };

    std::vector<Entry> entries;
    std::uint64_t added = 0;
};
} // namespace tamblet::brimvale::detail
