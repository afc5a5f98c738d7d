/*
 * Flattens the state of a hum analyser into named readings and numeric arrays in an observation
 * store. humVerdict condenses one channel into a verdict, and recordHumReadings writes that
 * verdict for each channel, fills the candidate and harmonic rows and sets up the stretch array.
 * exportHumRows fills the stretch rows afterwards, in batches steered by the caller's cursor, so
 * it has to run after recordHumReadings on the same store and with the analyser's stretches
 * unchanged. The column order used here is a contract with the code that grades hum, which reads
 * candidate rows by fixed offsets.
 */
#include "core/analysis/HumReadings.h"

#include <algorithm>
#include <string_view>

namespace vantrel::session
{
// Each channel's "reason" records these numbers, and the hum findings read them back.
static_assert (static_cast<int> (HumStatus::decided) == 0 && static_cast<int> (HumStatus::noSuchChannel) == 1
               && static_cast<int> (HumStatus::noWindow) == 4 && static_cast<int> (HumStatus::unstable) == 9
               && static_cast<int> (HumStatus::unconfirmed) == 11);

namespace
{
// A candidate row is 18 fields plus two peaks of 9 numbers, 36 in all; a harmonic row is 4 fields
// plus one peak, 13. A new peak field changes both widths and moves the second peak of a candidate
// row.
constexpr std::uint32_t candidateColumns = 36;
constexpr std::uint32_t harmonicColumns = 13;
constexpr std::uint32_t stretchColumns = 5;

bool holds (const HumAnalyzer& a, std::int32_t channel) noexcept
{
    // The range test guards the indexing of tracks that humVerdict does next, and it also turns
    // away a negative channel.
    return a.prepared != 0 && channel >= 0 && channel < a.channels && a.tracks != nullptr;
}

void putPeak (double* out, const HumPeak& p) noexcept
{
    // The position in this list fixes the column. Power is at index 5, so for an accepted peak
    // starting at column 18 it lands in column 23, where gradeHum looks for the tone.
    const double values[9] { static_cast<double> (p.found), static_cast<double> (p.prominent),
                             static_cast<double> (p.accepted), static_cast<double> (p.bin), p.frequencyHz, p.power,
                             p.peakValue, p.floor, p.prominenceDb };
    std::copy_n (values, 9, out);
}

void putCandidate (double* row, std::int32_t channel, const HumCandidate& k) noexcept
{
    const double values[18] { static_cast<double> (channel), k.nominalHz, static_cast<double> (k.found),
                              static_cast<double> (k.foundAtHarmonic), k.fundamentalHz,
                              static_cast<double> (k.fundamentalObserved), static_cast<double> (k.harmonicsObserved),
                              static_cast<double> (k.baseHarmonic), static_cast<double> (k.derived), k.derivedHz,
                              static_cast<double> (k.stretchDetections), static_cast<double> (k.nearMisses),
                              static_cast<double> (k.windowDetections), k.stretchSpreadHz, k.windowSpreadHz,
                              k.largestStretchSpreadHz, static_cast<double> (k.stable), static_cast<double> (k.confirmed) };
    std::copy_n (values, 18, row);
    putPeak (row + 18, k.accepted);
    putPeak (row + 27, k.strongest);
}

std::int64_t storedStretches (const HumAnalyzer& a, std::int32_t c) noexcept
{
    // A channel can count more stretches than it keeps: 300 counted with a capacity of 256 gives
    // 256 stored rows.
    return std::min<std::int64_t> (a.tracks[c].stretches, a.settings.stretchCapacity);
}
} // namespace

HumVerdict humVerdict (const HumAnalyzer& a, std::int32_t channel) noexcept
{
    HumVerdict v;
    if (! holds (a, channel))
    {
        v.status = HumStatus::noSuchChannel;
        return v;
    }
    const HumChannel& h = a.tracks[channel];
    v.frames = static_cast<std::int64_t> (h.windows);
    v.finiteFrames = static_cast<std::int64_t> (h.usableWindows);
    v.holedFrames = static_cast<std::int64_t> (h.holedWindows);
    v.quietFrames = static_cast<std::int64_t> (h.quietWindows);
    v.silentFrames = static_cast<std::int64_t> (h.silentWindows);
    v.quietStretches = h.stretches;
    v.eligibleStretches = h.eligibleStretches;
    v.storedStretches = storedStretches (a, channel);
    v.stretchesComplete = a.settings.stretchCapacity >= h.stretches ? 1 : 0;
    v.totalSamples = a.spectrum.pushed;
    // Samples after the end of the last window: 100000 pushed with a window end of 98304 leaves
    // 1696 uncovered.
    v.tailUncoveredSamples = a.spectrum.pushed - a.spectrum.windowEnd;
    // Tested after the counters are copied, so an unfinished analyser still reports how far it
    // got, while its mains and candidate values stay at their defaults.
    if (a.finished == 0)
    {
        v.status = HumStatus::notFinished;
        return v;
    }
    v.status = h.reason;
    v.valid = v.status == HumStatus::decided ? 1 : 0;
    if (v.valid == 0)
        return v;
    v.mains = h.mains;
    // A decided channel need not have a chosen candidate. The verdict then stays valid, with the
    // peak and fundamental at their defaults, and the test also keeps the index within the two
    // candidates.
    if (h.chosen < 0 || h.chosen > 1)
        return v;
    const HumCandidate& k = h.candidates[h.chosen];
    v.peak = k.accepted;
    v.fundamentalHz = k.fundamentalHz;
    v.fundamentalObserved = k.fundamentalObserved;
    v.fundamentalDerived = k.found != 0 && k.fundamentalObserved == 0 ? 1 : 0;
    v.baseHarmonic = k.foundAtHarmonic;
    v.harmonicsObserved = k.harmonicsObserved;
    return v;
}

void recordHumReadings (ObservationStore& store, const HumAnalyzer& a) noexcept
{
    recordObservation (store, "sampleRate", a.sampleRate, -1, MeasureReason::none, 0);
    recordObservation (store, "windowSamples", static_cast<double> (a.spectrum.windowLength), -1, MeasureReason::none, 0);
    recordObservation (store, "hopSamples", static_cast<double> (a.spectrum.hop), -1, MeasureReason::none, 0);
    recordObservation (store, "binHz", a.geometry.binHz, -1, MeasureReason::none, 0);

    // An analyser that was not prepared counts as having no channels, so the loops below leave its
    // tracks alone and the arrays are requested with zero rows.
    const std::int32_t channels = a.prepared != 0 ? a.channels : 0;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const HumVerdict v = humVerdict (a, c);
        const auto record = [&] (std::string_view name, double value)
        {
            recordObservation (store, name, value, c, MeasureReason::none, 0);
        };
        record ("valid", v.valid);
        record ("reason", static_cast<double> (v.status));
        record ("mains", v.mains);
        record ("fundamentalObserved", v.fundamentalObserved);
        record ("fundamentalDerived", v.fundamentalDerived);
        record ("baseHarmonic", v.baseHarmonic);
        record ("harmonicsObserved", v.harmonicsObserved);
        record ("frames", static_cast<double> (v.frames));
        record ("finiteFrames", static_cast<double> (v.finiteFrames));
        record ("holedFrames", static_cast<double> (v.holedFrames));
        record ("quietFrames", static_cast<double> (v.quietFrames));
        record ("silentFrames", static_cast<double> (v.silentFrames));
        record ("quietStretches", static_cast<double> (v.quietStretches));
        record ("eligibleStretches", static_cast<double> (v.eligibleStretches));
        record ("storedStretches", static_cast<double> (v.storedStretches));
        record ("stretchesComplete", v.stretchesComplete);
        record ("totalSamples", static_cast<double> (v.totalSamples));
        record ("tailUncoveredSamples", static_cast<double> (v.tailUncoveredSamples));
        // The three tone readings carry a reason whenever the verdict is not decided, so a reader
        // can tell their default values from measured ones. The exact status travels along as the
        // detail.
        const MeasureReason reason = v.valid != 0 ? MeasureReason::none
                                                  : (v.status == HumStatus::noWindow ? MeasureReason::tooShort : MeasureReason::noSignal);
        const auto detail = static_cast<std::int32_t> (v.status);
        recordObservation (store, "fundamentalHz", v.fundamentalHz, c, reason, detail);
        recordObservation (store, "prominenceDb", v.peak.prominenceDb, c, reason, detail);
        recordObservation (store, "tonePower", v.peak.power, c, reason, detail);
    }

    // The sample count is clamped at zero first, because a negative one would turn into a huge
    // unsigned number.
    const std::uint64_t axis[4] { 0, 0, static_cast<std::uint64_t> (std::max<std::int64_t> (a.spectrum.pushed, 0)),
                                  static_cast<std::uint32_t> (a.sampleRate) };
    const auto rows = static_cast<std::uint64_t> (2 * channels);
    // Each channel owns two neighbouring rows, so candidate 0 of channel 1 is row 2 and starts at
    // offset 72. Nothing is written when the store returns no memory.
    if (double* out = recordArray (store, "candidates", candidateColumns, rows, rows, 1, axis); out != nullptr)
        for (std::int32_t c = 0; c < channels; ++c)
            for (std::int32_t i = 0; i < 2; ++i)
                putCandidate (out + candidateColumns * (2 * c + i), c, a.tracks[c].candidates[i]);

    // A negative harmonics setting becomes zero; otherwise the unsigned product below would ask
    // for an enormous array.
    const std::int32_t perCandidate = channels > 0 ? std::max (a.settings.harmonics, 0) : 0;
    const auto harmonicRows = rows * static_cast<std::uint64_t> (perCandidate);
    if (double* out = recordArray (store, "harmonics", harmonicColumns, harmonicRows, harmonicRows, 1, axis); out != nullptr)
        for (std::int32_t c = 0; c < channels; ++c)
            for (std::int32_t i = 0; i < 2; ++i)
            {
                const HumHarmonic* slots = a.harmonicsOf (c, i);
                for (std::int32_t n = 0; n < perCandidate; ++n)
                {
                    // Rows run by channel, then candidate, then harmonic slot. With 8 slots,
                    // channel 1, candidate 0, slot 3 is row (2 * 8) + 3 = 19, at offset 247.
                    double* row = out + harmonicColumns * ((2 * c + i) * perCandidate + n);
                    row[0] = c;
                    row[1] = i;
                    row[2] = slots[n].k;
                    row[3] = slots[n].searched;
                    putPeak (row + 4, slots[n].peak);
                }
            }

    std::uint64_t total = 0, stored = 0;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        total += static_cast<std::uint64_t> (a.tracks[c].stretches);
        stored += static_cast<std::uint64_t> (storedStretches (a, c));
    }
    // The array announces every stretch counted but has rows only for those stored, and is marked
    // complete when the two agree. It has to be recorded third, since exportHumRows looks for it
    // at index 2.
    recordArray (store, "stretches", stretchColumns, total, stored, total == stored ? 1 : 0, axis);
}

bool exportHumRows (const HumAnalyzer& a, ObservationStore& store, std::uint64_t& cursor) noexcept
{
    // True here means there is nothing to write, which ends a caller that repeats until done. The
    // width test checks that the third array has the shape of stretch rows.
    if (store.arrayCount <= 2 || store.arrays[2].columns != stretchColumns || store.arrays[2].values == nullptr
        || a.prepared == 0)
        return true;
    // The array's numbers live in the store's pool, which the store lends out writable.
    double* out = store.pool + (store.arrays[2].values - store.pool);
    const std::uint64_t rows = store.arrays[2].rows;
    // With 300 rows and a cursor starting at 0, successive calls stop at 128, 256 and 300, and the
    // third returns true.
    const std::uint64_t end = std::min (rows, cursor + 128);
    // Counts rows from the first channel again on each call and skips those below the cursor, so
    // the cursor alone carries the position between calls.
    std::uint64_t r = 0;
    for (std::int32_t c = 0; c < a.channels && r < end; ++c)
    {
        const HumStretch* s = a.stretchesOf (c);
        const std::int64_t n = storedStretches (a, c);
        for (std::int64_t i = 0; i < n && r < end; ++i, ++r)
            if (r >= cursor)
            {
                const double row[stretchColumns] { static_cast<double> (c), static_cast<double> (s[i].index),
                                                   static_cast<double> (s[i].start), static_cast<double> (s[i].end),
                                                   static_cast<double> (s[i].windows) };
                std::copy_n (row, stretchColumns, out + stretchColumns * r);
            }
    }
    // The larger value is kept so that a cursor already past the last row doesn't move backwards.
    cursor = std::max (cursor, end);
    return cursor >= rows;
}
} // namespace vantrel::session
