#include "core/engine/BandState.h"

#include "core/engine/BandNormalise.h"
#include "core/engine/FilterDesign.h"
#include "core/engine/SvfDesign.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
using SlotStates = std::array<std::array<float, 2>, SectionCascade::capacity>;

/** One sample through the first `count` sections (transposed direct form II): computed in
    doubles, states kept as floats, and each section's output narrowed to a float before the
    next one takes it. */
inline float runCascade (const SectionCascade& cascade, int count, SlotStates& st, float x) noexcept
{
    float v = x;
    for (int i = 0; i < count; ++i)
    {
        const BiquadSection& s = cascade.sections[static_cast<size_t> (i)];
        auto& z = st[static_cast<size_t> (i)];
        const double in = v;
        const double y = s.b0 * in + z[0];
        z[0] = static_cast<float> (s.b1 * in - s.a1 * y + z[1]);
        z[1] = static_cast<float> (s.b2 * in - s.a2 * y);
        v = static_cast<float> (y);
    }
    return v;
}

/** Both states become 0 when either is not finite; with `tiny` a state under 1e-15 in
    magnitude becomes 0 too, so subnormals never build up. */
inline void cleanPair (std::array<float, 2>& z, bool tiny) noexcept
{
    if (! std::isfinite (z[0]) || ! std::isfinite (z[1]))
    {
        z = { 0.0f, 0.0f };
        return;
    }
    if (tiny)
        for (float& v : z)
            if (std::fabs (v) < 1e-15f)
                v = 0.0f;
}

void cleanSvf (SvfSection& s, bool tiny) noexcept
{
    if (tiny)
    {
        flushFilterStates (s);
        return;
    }
    for (int c = 0; c < 16; ++c)
        if (! std::isfinite (s.ic1eq[c]) || ! std::isfinite (s.ic2eq[c]))
            s.ic1eq[c] = s.ic2eq[c] = 0.0f;
}

void clearSvfStates (SvfSection& s, int from) noexcept
{
    for (int c = std::max (from, 0); c < 16; ++c)
        s.ic1eq[c] = s.ic2eq[c] = 0.0f;
}

void clearSlotStates (BandSlotFilter& slot, int fromChannel) noexcept
{
    for (int c = std::max (fromChannel, 0); c < BandSlotFilter::maxChannels; ++c)
        slot.states[static_cast<size_t> (c)] = {};
}

bool moving (const Smoother& r) noexcept { return std::fabs (r.current - r.target) > 1e-7; }
} // namespace

SectionCascade designBandSections (const BandSettings& band, int slot, double hz, double q, double gainDb, bool singleFilter,
                                   double sampleRate) noexcept
{
    FilterSlotParams p;
    p.kind = static_cast<FilterKind> (band.type);
    p.singleSection = singleFilter ? 1 : 0;
    p.frequencyHz = hz;
    p.q = q;
    p.gainDb = gainDb;
    p.slope = band.slots[static_cast<size_t> (std::clamp (slot, 0, bandSlotCount - 1))].slope;
    return designFilter (p, sampleRate);
}

bool BandState::prepare (double rate, int channelCount) noexcept
{
    prepared = 0;
    if (! std::isfinite (rate) || 0.49 * rate < 10.0 || rate > 3000000.0 || channelCount < 1 || channelCount > maxChannels)
        return false;
    sampleRate = rate;
    channels = channelCount;
    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        slot.hz.prepare (rate, rampMs);
        slot.q.prepare (rate, rampMs);
        slot.gainDb.prepare (rate, rampMs);
        slot.dynamicBell.prepare (rate, s == 0 ? channelCount : 1);
        slot.dynamicGainDb = 0.0;
        slot.dynamicHz = slot.dynamicQ = slot.dynamicDb = std::numeric_limits<double>::quiet_NaN();
    }
    single.prepare (rate, channelCount);
    settings = normaliseBandSettings (settings, rate);
    clear();
    jumpRamps();
    redesign();
    redesignPending = 0;
    activeChannels = 0;
    prepared = 1;
    return true;
}

void BandState::clear() noexcept
{
    for (BandSlotFilter& slot : slots)
    {
        clearSlotStates (slot, 0);
        clearSvfStates (slot.dynamicBell, 0);
    }
    clearSvfStates (single, 0);
    phase = 0;
}

void BandState::jumpRamps() noexcept
{
    for (int s = 0; s < bandSlotCount; ++s)
    {
        const BandSlot& from = settings.slots[static_cast<size_t> (s)];
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        slot.hz.settle (from.hz);
        slot.q.settle (from.q);
        slot.gainDb.settle (from.gainDb);
    }
}

void BandState::update (const BandSettings& next) noexcept
{
    const BandSettings n = normaliseBandSettings (next, sampleRate);
    if (initialised == 0)
    {
        settings = n;
        jumpRamps();
        initialised = 1;
        redesignPending = 1;
        return;
    }
    if (bandSettingsEqual (n, settings))
        return;

    bool needed = n.type != settings.type || n.svfOnly != settings.svfOnly || n.on != settings.on || n.suspended != settings.suspended;
    std::array<bool, bandSlotCount> glide {};
    for (int s = 0; s < bandSlotCount; ++s)
    {
        const BandSlot& a = settings.slots[static_cast<size_t> (s)];
        const BandSlot& b = n.slots[static_cast<size_t> (s)];
        const bool before = bandSlotRuns (settings, s);
        const bool now = bandSlotRuns (n, s);
        if (a.on != b.on || a.off != b.off || a.slope != b.slope || ((before || now) && ! bandSlotEqual (a, b)))
            needed = true;
        glide[static_cast<size_t> (s)] = before && now;
    }
    settings = n;
    for (int s = 0; s < bandSlotCount; ++s)
    {
        const BandSlot& to = settings.slots[static_cast<size_t> (s)];
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        if (glide[static_cast<size_t> (s)])
        {
            slot.hz.target = to.hz;
            slot.q.target = to.q;
            slot.gainDb.target = to.gainDb;
        }
        else
        {
            slot.hz.settle (to.hz);
            slot.q.settle (to.q);
            slot.gainDb.settle (to.gainDb);
        }
    }
    if (needed)
        redesignPending = 1;
}

void BandState::advanceRamps (bool apply) noexcept
{
    bool anyMoving = false;
    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        slot.hz.step (grid);
        slot.q.step (grid);
        slot.gainDb.step (grid);
        if (bandSlotRuns (settings, s) && (moving (slot.hz) || moving (slot.q) || moving (slot.gainDb)))
            anyMoving = true;
    }
    if (redesignPending != 0 || anyMoving)
    {
        redesign();
        redesignPending = anyMoving ? 1 : 0;
    }
    const bool dynamic = settings.dynamic != 0 || dynamicRunning != 0;
    if (dynamic)
        redesignDynamic();
    if (! apply)
        return;
    cleanStates (true, dynamic);
}

void BandState::cleanStates (bool tiny, bool dynamic) noexcept
{
    const bool singleFilter = bandRunsSingleFilter (settings) && bandSlotRuns (settings, 0);
    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        // Slot 0 keeps states on every channel in use, the others on channel 0 only.
        const int used = s == 0 ? std::clamp (activeChannels, 0, maxChannels) : 1;
        const int count = std::clamp (slot.cascade.count, 0, SectionCascade::capacity);
        if (! (s == 0 && singleFilter))
            for (int c = 0; c < used; ++c)
                for (int i = 0; i < count; ++i)
                    cleanPair (slot.states[static_cast<size_t> (c)][static_cast<size_t> (i)], tiny);
        if (dynamic)
            cleanSvf (slot.dynamicBell, tiny);
    }
    if (singleFilter)
        cleanSvf (single, tiny);
}

void BandState::redesign() noexcept
{
    ++designs;
    const bool typeChanged = settings.type != designedType;
    const bool singleFilter = bandRunsSingleFilter (settings);
    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandSlotFilter& slot = slots[static_cast<size_t> (s)];
        const bool runs = bandSlotRuns (settings, s);
        const bool thisSingle = s == 0 && singleFilter;
        // A slot that does not run keeps pass-through sections.
        const SectionCascade next = runs ? designBandSections (settings, s, slot.hz.current, slot.q.current, slot.gainDb.current, thisSingle, sampleRate)
                                         : SectionCascade {};
        bool restart = next.count != slot.designedCount || (runs ? 1 : 0) != slot.ranWhenDesigned || typeChanged;
        if (s == 0)
            restart = restart || (singleFilter ? 1 : 0) != designedSingle;
        if (restart)
        {
            clearSlotStates (slot, 0);
            if (s == 0)
                clearSvfStates (single, 0);
        }
        slot.cascade = next;
        slot.designedCount = next.count;
        slot.ranWhenDesigned = runs ? 1 : 0;
        if (thisSingle && runs)
            designSvf (single, settings.type, slot.hz.current, slot.q.current, slot.gainDb.current);
    }
    designedSingle = singleFilter ? 1 : 0;
    designedType = settings.type;
}

void BandState::redesignDynamic() noexcept
{
    for (BandSlotFilter& slot : slots)
    {
        const double g = slot.dynamicGainDb, f = slot.hz.current, q = slot.q.current;
        if (g == slot.dynamicDb && f == slot.dynamicHz && q == slot.dynamicQ)
            continue;
        designSvf (slot.dynamicBell, bandType::bell, f, q, g);
        slot.dynamicDb = g;
        slot.dynamicHz = f;
        slot.dynamicQ = q;
    }
}

void BandState::runSlots (float* const* ch, int channelCount, int start, int frames, const std::array<bool, bandSlotCount>& runs,
                          bool dynamic) noexcept
{
    if (ch == nullptr || channelCount <= 0 || channelCount > maxChannels || start < 0 || frames <= 0)
        return;
    const int end = start + std::min (frames, grid);
    if (runs[0])
    {
        BandSlotFilter& slot = slots[0];
        if (bandRunsSingleFilter (settings))
        {
            for (int c = 0; c < channelCount; ++c)
                for (int i = start; i < end; ++i)
                    ch[c][i] = svfTick (single, c, ch[c][i]);
        }
        else
        {
            const int count = slot.cascade.count;
            for (int c = 0; c < channelCount; ++c)
            {
                SlotStates& st = slot.states[static_cast<size_t> (c)];
                for (int i = start; i < end; ++i)
                {
                    const float y = runCascade (slot.cascade, count, st, ch[c][i]);
                    ch[c][i] = dynamic ? svfTick (slot.dynamicBell, c, y) : y;
                }
            }
        }
    }
    if (channelCount != 2)
        return;

    // One slot's cascade and, in a dynamic band, its bell: channel 0 of the slot's states.
    const auto through = [dynamic] (BandSlotFilter& slot, float x) noexcept
    {
        const float y = runCascade (slot.cascade, slot.cascade.count, slot.states[0], x);
        return dynamic ? svfTick (slot.dynamicBell, 0, y) : y;
    };
    float* left = ch[0];
    float* right = ch[1];
    if (runs[1])
        for (int i = start; i < end; ++i)
            left[i] = through (slots[1], left[i]);
    if (runs[2])
        for (int i = start; i < end; ++i)
            right[i] = through (slots[2], right[i]);
    if (runs[3])
    {
        for (int i = start; i < end; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float midChange = through (slots[3], mid) - mid;
            float t = 0.0f;
            if (runs[4])
            {
                const float side = (left[i] - right[i]) * 0.5f;
                t = through (slots[4], side) - side;
            }
            left[i] += midChange + t;
            right[i] += midChange - t;
        }
    }
    else if (runs[4])
    {
        for (int i = start; i < end; ++i)
        {
            const float side = (left[i] - right[i]) * 0.5f;
            const float change = through (slots[4], side) - side;
            left[i] += change;
            right[i] -= change;
        }
    }
}

std::array<bool, bandSlotCount> BandState::runningSlots (int channelCount) const noexcept
{
    std::array<bool, bandSlotCount> runs {};
    for (int s = 0; s < bandSlotCount; ++s)
        runs[static_cast<size_t> (s)] = bandSlotRuns (settings, s) && (s == 0 || channelCount == 2);
    return runs;
}

bool BandState::process (float* const* ch, int channelCount, int frames, bool dynamic) noexcept
{
    if (channelCount < 0 || frames < 0 || prepared == 0 || channelCount > channels)
        return false;
    if (frames == 0)
        return true;
    if (channelCount > 0 && ch == nullptr)
        return false;
    const auto runs = runningSlots (channelCount);
    const bool any = std::any_of (runs.begin(), runs.end(), [] (bool r) { return r; });
    const bool singleFilter = bandRunsSingleFilter (settings);

    // Channels that drop out, and slots or bells that stop running, start from silence
    // when they come back.
    if (channelCount != activeChannels)
    {
        for (BandSlotFilter& slot : slots)
            clearSlotStates (slot, channelCount);
        clearSvfStates (single, channelCount);
        clearSvfStates (slots[0].dynamicBell, channelCount);
        activeChannels = channelCount;
    }
    for (int s = 1; s < bandSlotCount; ++s)
    {
        if (! runs[static_cast<size_t> (s)] && ranLastBlock[static_cast<size_t> (s)] != 0)
        {
            clearSlotStates (slots[static_cast<size_t> (s)], 0);
            clearSvfStates (slots[static_cast<size_t> (s)].dynamicBell, 0);
        }
        ranLastBlock[static_cast<size_t> (s)] = runs[static_cast<size_t> (s)] ? 1 : 0;
    }
    if (! dynamic && dynamicRunning != 0)
        for (BandSlotFilter& slot : slots)
            clearSvfStates (slot.dynamicBell, 0);
    dynamicRunning = dynamic ? 1 : 0;

    if (redesignPending != 0)
        redesign();
    if (dynamic)
        redesignDynamic();
    const bool withBells = dynamic && ! singleFilter;
    int done = 0;
    while (done < frames)
    {
        if (phase == 0)
            advanceRamps (any);
        const int stretch = std::min (frames - done, grid - phase);
        if (any)
            runSlots (ch, channelCount, done, stretch, runs, withBells);
        done += stretch;
        phase = (phase + stretch) % grid;
    }

    // A band that ran nothing has nothing to clean.
    if (any)
        cleanStates (false, true);
    return true;
}
} // namespace vantrel::session
