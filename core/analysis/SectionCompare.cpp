/*
 * Compares a master's level trace with its source's, row by row, after taking out the overall
 * loudness offset. The source is cut into sections of similar level, short and then similar
 * neighbours are merged, each section's deviation is measured, and a quantile of the rows'
 * absolute deviations becomes the value. A state machine does this in small rounds, with a detour
 * after each merge to close the gap in the store. The caller owns the section store and the heap
 * and must pass the same ones, with the same traces, to each step.
 */
#include "core/analysis/SectionCompare.h"

#include "core/analysis/HeapPopMax.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::uint32_t mostPerStep = 1024;
// Seconds of tolerance, so that rounding does not decide a comparison that is exact on paper.
constexpr double slack = 1e-9;

/** The nearest rank of a quantile among `count` values: ceil (count × q), at least 1 and at most
    count; a quantile that is not a number takes the smallest value's rank. */
std::uint64_t nearestRank (std::uint64_t count, double q) noexcept
{
    const double r = std::ceil (static_cast<double> (count) * q);
    if (! (r >= 1.0))
        return 1;
    // Tested before the cast, since converting a double beyond the integer's range is undefined.
    if (r >= static_cast<double> (count))
        return count;
    return static_cast<std::uint64_t> (r);
}
} // namespace

// Keeps valid at 1 exactly when the reason is none. The value is not written here, so it must be
// stored before finishing with none.
void SectionCompare::finish (MeasureReason why) noexcept
{
    reason = why;
    valid = why == MeasureReason::none ? 1 : 0;
    state = SectionCompareState::finished;
}

// Here a and b are the source's sample rate and frames per row, c and d the master's. The checks
// run from unusable input to unsuitable content, and the first that fails sets the reason.
void SectionCompare::begin (std::span<const double> source, std::span<const double> master, std::uint32_t a,
                            std::uint64_t b, std::uint32_t c, std::uint64_t d, double sourceLufs, double masterLufs,
                            const CostSettings& costSettings, std::span<Section> store, std::span<double> heap) noexcept
{
    *this = SectionCompare {};
    settings = costSettings;
    sourceRate = a;
    stepFrames = b;

    const std::uint64_t m = source.size();
    const std::uint64_t n = master.size();
    // One entry per source row is enough for both buffers: a row opens at most one section and
    // pushes at most one deviation.
    if (a == 0 || b == 0 || c == 0 || d == 0 || m == 0 || n == 0 || store.size() < m || heap.size() < m
        || ! std::isfinite (sourceLufs) || ! std::isfinite (masterLufs))
    {
        finish (MeasureReason::unsupported);
        return;
    }

    const double sourceSeconds = static_cast<double> (m) * static_cast<double> (b) / a;
    const double masterSeconds = static_cast<double> (n) * static_cast<double> (d) / c;
    // Only a master that is too short is refused; a longer one passes, and its extra rows are not
    // compared.
    if (sourceSeconds - masterSeconds > settings.masterShorterByAtMost + slack)
    {
        finish (MeasureReason::tooShort);
        return;
    }
    if (sourceLufs < settings.tooQuietBelowLufs || masterLufs < settings.tooQuietBelowLufs)
    {
        finish (MeasureReason::noSignal);
        return;
    }

    stepSeconds = static_cast<double> (b) / a;
    const double masterStep = static_cast<double> (d) / c;
    // Rows of the two traces are paired by index, so both must advance by 0.1 s, such as 4800
    // frames at 48000 Hz.
    if (! (std::fabs (stepSeconds - 0.1) <= 1e-4 && std::fabs (masterStep - 0.1) <= 1e-4))
    {
        finish (MeasureReason::unsupported);
        return;
    }

    // A source at -20 LUFS and a master at -14 give an offset of 6 LU, the difference expected of
    // each row.
    offsetLu = masterLufs - sourceLufs;
    activityGate = std::max (sourceLufs - settings.activityBelowIntegratedLu, settings.activityFloorLufs);
    state = SectionCompareState::cuttingSections;
}

// Joins a section with the next one, weighting the means by length: 2 s at -20 and 1 s at -14 give
// -18. The second section stays in the store, still counted, until the removing state has shifted
// the later ones down; that state then resumes at `returnTo`.
void SectionCompare::merge (std::span<Section> store, std::uint64_t first, SectionCompareState returnTo) noexcept
{
    Section& s = store[first];
    const Section& t = store[first + 1];
    const double fs = static_cast<double> (s.end - s.start);
    const double ft = static_cast<double> (t.end - t.start);
    if (fs + ft > 0.0)
        s.mean = (s.mean * fs + t.mean * ft) / (fs + ft);
    s.end = t.end;
    removeAt = first + 1;
    resumeState = returnTo;
    state = SectionCompareState::removingMergedSection;
}

void SectionCompare::cutRow (std::span<const double> source, std::span<const double> master,
                             std::span<Section> store, std::span<double> heap) noexcept
{
    const std::uint64_t m = source.size();
    if (sourceRow >= m)
    {
        if (sectionCount == 0)
            finish (MeasureReason::tooShort);
        else
        {
            state = SectionCompareState::mergingShortSections;
            sectionCursor = 0;
        }
        return;
    }

    // The cursor moves on before any return, so skipped rows still make progress. With steps of
    // 0.1 s, row 29 ends at 3.0 s and is the first used.
    const std::uint64_t i = sourceRow++;
    // The first 3 s hold the meters' start and a master's fade-in; they are never compared.
    if (static_cast<double> (i + 1) * stepSeconds + slack < 3.0 || ! std::isfinite (source[i]))
        return;

    const double level = source[i];
    // The row is held against the section's running mean, not the row before it, so a slow drift
    // opens a new section in the end.
    if (sectionCount > 0 && std::fabs (level - store[sectionCount - 1].mean) <= settings.changeLu)
    {
        Section& last = store[sectionCount - 1];
        // The length in rows weights the old mean: 3 rows at -20 and a new one at -18 give -19.5.
        // Non-finite rows skipped inside a section count in this length once a later row joins.
        const double k = static_cast<double> ((last.end - last.start) / stepFrames);
        last.mean = (k * last.mean + level) / (k + 1.0);
        last.end = (i + 1) * stepFrames;
    }
    else
    {
        store[sectionCount++] = Section { i * stepFrames, (i + 1) * stepFrames, level, 0.0, 0.0, 0 };
    }

    // Deviations are collected per row, independent of the sections. With an offset of 6, source
    // -20 and master -13 push 1.
    if (i < std::min (m, static_cast<std::uint64_t> (master.size())) && level >= activityGate
        && std::isfinite (master[i]))
    {
        heapPushMax (heap.data(), heapCount, std::fabs (master[i] - level - offsetLu));
        ++heapCount;
    }
}

void SectionCompare::mergeShort (std::span<Section> store) noexcept
{
    // A single section is left as it is, however short.
    if (sectionCount <= 1 || sectionCursor >= sectionCount)
    {
        state = SectionCompareState::mergingSimilarSections;
        sectionCursor = 0;
        return;
    }

    const std::uint64_t j = sectionCursor;
    const Section& s = store[j];
    if (static_cast<double> (s.end - s.start) / sourceRate + slack >= settings.minSeconds)
    {
        ++sectionCursor;
        return;
    }

    // The last section can only join the one before it and the first only the one after. Any other
    // joins the neighbour nearer in mean, the earlier on a tie. Each merge lowers the count, so
    // the restarts from section 0 come to an end.
    if (j + 1 == sectionCount)
        merge (store, j - 1, SectionCompareState::mergingShortSections);
    else if (j == 0)
        merge (store, 0, SectionCompareState::mergingShortSections);
    else
    {
        const double before = std::fabs (s.mean - store[j - 1].mean);
        const double after = std::fabs (s.mean - store[j + 1].mean);
        merge (store, before <= after ? j - 1 : j, SectionCompareState::mergingShortSections);
    }
}

// Takes one row of the current section per call or, when none is left, closes the section and
// moves to the next.
void SectionCompare::compareRow (std::span<const double> source, std::span<const double> master,
                                 std::span<Section> store) noexcept
{
    Section& s = store[sectionCursor];
    const std::uint64_t rows = std::min (source.size(), master.size());
    // Frames become row indices here, cut to the shorter trace: frame 144000 at 4800 frames per
    // row is row 30.
    const std::uint64_t last = std::min (s.end / stepFrames, rows);
    const std::uint64_t r = std::max (row, s.start / stepFrames);
    if (r < last)
    {
        const double x = source[r];
        const double y = master[r];
        if (std::isfinite (x) && x >= activityGate && std::isfinite (y))
        {
            sectionSum += y - x;
            ++comparedRows;
        }
        row = r + 1;
        return;
    }

    s.compared = comparedRows > 0 ? 1 : 0;
    if (comparedRows > 0)
    {
        // With a mean difference of 7, an offset of 6 and a source mean of -20, the deviation is 1
        // and the master's mean -13.
        const double meanDifference = sectionSum / static_cast<double> (comparedRows);
        s.deviation = meanDifference - offsetLu;
        s.masterMean = meanDifference + s.mean;
        ++sectionsCompared;
    }
    sectionSum = 0.0;
    comparedRows = 0;
    ++sectionCursor;
    if (sectionCursor < sectionCount)
    {
        row = store[sectionCursor].start / stepFrames;
        return;
    }

    // Sections count alike whatever their length. An empty heap must stop here, because the
    // quantile state reads the entry at live - 1.
    const double share = static_cast<double> (sectionsCompared) / static_cast<double> (sectionCount);
    if (share < settings.minComparedShare || heapCount == 0)
        finish (MeasureReason::noSignal);
    else
    {
        state = SectionCompareState::takingQuantile;
        popped = 0;
    }
}

bool SectionCompare::step (std::span<const double> source, std::span<const double> master, std::span<Section> store,
                           std::span<double> heap, std::uint32_t quantum) noexcept
{
    const std::uint32_t rounds = std::min (quantum, mostPerStep);
    for (std::uint32_t r = 0; r < rounds && state != SectionCompareState::finished; ++r)
    {
        // The spans arrive anew with each call, so their sizes are checked again before a round
        // indexes them.
        if (store.size() < source.size() || heap.size() < source.size() || store.size() < sectionCount
            || heap.size() < heapCount)
        {
            finish (MeasureReason::unsupported);
            break;
        }

        switch (state)
        {
            case SectionCompareState::cuttingSections:
                cutRow (source, master, store, heap);
                break;

            case SectionCompareState::mergingShortSections:
                mergeShort (store);
                break;

            case SectionCompareState::mergingSimilarSections:
                // Merging short sections can bring neighbours within the change limit, so this
                // pass comes after it. At least one section exists by now, which makes store[0]
                // readable.
                if (sectionCursor + 1 >= sectionCount)
                {
                    state = SectionCompareState::comparing;
                    sectionCursor = 0;
                    sectionSum = 0.0;
                    comparedRows = 0;
                    row = store[0].start / stepFrames;
                }
                else if (std::fabs (store[sectionCursor].mean - store[sectionCursor + 1].mean) <= settings.changeLu)
                    merge (store, sectionCursor, SectionCompareState::mergingSimilarSections);
                else
                    ++sectionCursor;
                break;

            case SectionCompareState::removingMergedSection:
                // One section is shifted per round to keep rounds short: removing index 2 of 5
                // takes two copies and a third round that lowers the count. The scan then restarts
                // at 0, since the merged mean may now suit an earlier neighbour.
                if (removeAt + 1 < sectionCount)
                {
                    store[removeAt] = store[removeAt + 1];
                    ++removeAt;
                }
                else
                {
                    --sectionCount;
                    sectionCursor = 0;
                    state = resumeState;
                }
                break;

            case SectionCompareState::comparing:
                compareRow (source, master, store);
                break;

            case SectionCompareState::takingQuantile:
            {
                // Each round pops the largest value left to the end of the live range. With 10
                // values and a quantile of 0.5 the rank is 5, so the sixth pop gives the result.
                // heapCount must stay unchanged meanwhile, as the rank is worked out from it again
                // each round.
                const std::uint64_t rank = nearestRank (heapCount, settings.quantile);
                const std::uint64_t live = heapCount - popped;
                heapPopMax (heap.data(), heap.data() + live);
                const double v = heap[live - 1];
                ++popped;
                // Popping from the top, the (count - rank + 1)-th value is the rank-th smallest.
                if (popped == heapCount - rank + 1)
                {
                    value = v;
                    finish (MeasureReason::none);
                }
                break;
            }

            default:
                finish (MeasureReason::unsupported);
                break;
        }
    }
    return state == SectionCompareState::finished;
}
} // namespace vantrel::session
