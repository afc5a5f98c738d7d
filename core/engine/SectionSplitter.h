#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** The totals of one section of a split region. */
struct SectionRecord
{
    double maximum = 0.0;               ///< of the finite values
    std::uint64_t nonFinite = 0;
    std::uint64_t count = 0;            ///< every value, finite or not
    double minimum = 0.0;               ///< of the finite values; the first one sets it
    double sum = 0.0;                   ///< of the finite values
};

/** The sections a splitter fills: how many, and one record each. */
struct SectionList
{
    std::int32_t count = 0;
    std::vector<SectionRecord> sections;
};

/** Cuts a region of a known number of frames into K equal sections and adds each value to the
    section its position lies in. The boundaries advance incrementally; adding never allocates. */
struct SectionSplitter
{
    static constexpr std::int32_t mostSections = 65536;

    /** Links the list and sets its count to min(frames, clamp(requested, 1, most)), 0 when either
        is not above 0; unless `keepEntries` is set, the list's entries are reset to that many
        zero records (the one allocation, made before a pass). */
    SectionSplitter (SectionList& list, std::int64_t frames, std::int64_t requested, bool keepEntries = false,
                     std::int64_t most = mostSections);

    /** Adds x at a position of the region. Nothing happens without sections or at or past the
        region's end; a position before the current section restarts the walk at section 0. */
    void add (std::int64_t position, double x) noexcept;

    SectionList* list;
    std::int64_t frames;                ///< the region's length
    std::int32_t current = 0;           ///< the section the last value went to
    std::int64_t firstFrame = 0;        ///< of the current section
    std::int64_t nextBoundary = 0;      ///< the first frame of the next section
};
} // namespace vantrel::session
