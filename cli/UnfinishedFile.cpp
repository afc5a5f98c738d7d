/*
 * Keeps a fixed table of the paths of files still being written, so that they can be unlinked from
 * a signal handler. Each object claims a slot when built and gives it back in keep or in its
 * destructor. The slot's atomic state decides who may touch the path: it is written under filling
 * and read under listed.
 */
#include "cli/UnfinishedFile.h"

#include <array>
#include <atomic>
#include <cstring>
#include <unistd.h>

namespace tamblet::cli
{
namespace
{
// A few files are written at once (one per finished master); the list is fixed in size because a
// signal handler can neither lock nor allocate.
constexpr std::size_t slotCount = 64;
constexpr std::size_t pathBytes = 4096;
constexpr std::size_t noSlot = slotCount;

enum SlotState : int
{
    freeSlot = 0,
    filling = 1,
    listed = 2,
};

struct Slot
{
    std::atomic<int> state { freeSlot };
    char path[pathBytes] {};
};

std::array<Slot, slotCount>& slots()
{
    static std::array<Slot, slotCount> list;
    return list;
}

static_assert (std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");
} // namespace

UnfinishedFile::UnfinishedFile (const juce::File& file_) : file (file_), slot (noSlot)
{
    const char* path = file.getFullPathName().toRawUTF8();
    const std::size_t length = std::strlen (path);
    // The longest path listed is 4095 bytes, as the terminating zero takes the last one.
    if (length == 0 || length >= pathBytes)
        return;
    auto& list = slots();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        int expected = freeSlot;
        // The exchange lets only one thread win a free slot. The state becomes listed after the
        // copy, so removeAll does not act on a half-written path.
        if (list[i].state.compare_exchange_strong (expected, filling))
        {
            std::memcpy (list[i].path, path, length + 1);
            list[i].state.store (listed);
            slot = i;
            return;
        }
    }
}

UnfinishedFile::~UnfinishedFile()
{
    unlist();
    if (! kept)
        file.deleteFile();
}

void UnfinishedFile::keep() noexcept
{
    kept = true;
    unlist();
}

void UnfinishedFile::unlist() noexcept
{
    if (slot == noSlot)
        return;
    slots()[slot].state.store (freeSlot);
    // Forgetting the slot makes a second call harmless. After keep, the destructor would otherwise
    // free a slot that another file may have claimed since.
    slot = noSlot;
}

void UnfinishedFile::removeAll() noexcept
{
    for (Slot& s : slots())
        if (s.state.load() == listed)
            ::unlink (s.path);
}
} // namespace tamblet::cli
