#pragma once

#include "core/analysis/Finding.h"
#include "core/analysis/FindingContext.h"

#include <string_view>

namespace vantrel::session
{
// The findings of the source's spectrum, its low end and its stereo image. A done analysis that
// saw no suitable low-end signal makes the low-note, wide-bass and polarity findings absent, not
// unmeasured: without low end there is no low-end problem.

/** The top of the spectrum cut off, as lossy coding leaves it: `value1` the cutoff in Hz,
    `value2` the drop in dB, `value3` the share of the band below Nyquist above the cutoff. The
    confidence rises with the drop from 24 dB to "fullAtDropDb". */
Finding gradeSpectralWall (const FindingContext& context) noexcept;

/** A low-end fact from the lowEnd item, always found when its readings exist: `value1` the MIDI
    key and `value2` the frequency of the readings named. For "loudestLowNote" `value3` is 1 when
    the frequency lies below "lowEnd.lowestNoteFromHz"; a "lowestLowBand" that the analysis was
    unsure of is doubtful. */
Finding gradeLowNote (const FindingContext& context, std::string_view kindName, std::string_view midiReading,
                      std::string_view hzReading) noexcept;

/** Energy below the infra-low crossover: `value1` its share, `value2` the crossover in Hz. Raised
    to warning from "warningFrom". */
Finding gradeInfraLow (const FindingContext& context) noexcept;

/** Bass that is wide in stereo: `value1` the side share of the low end, `value2` the crossover. */
Finding gradeWideBass (const FindingContext& context) noexcept;

/** Opposite polarity in the low frequencies: `value1` the correlation, `value2` the raw side share
    of the low end, `value3` the low-end correlation its side share implies. */
Finding gradePolarity (const FindingContext& context) noexcept;
} // namespace vantrel::session
