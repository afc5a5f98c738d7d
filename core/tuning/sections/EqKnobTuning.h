#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
/** One equaliser knob: the chain band it drives and its gain ranges from the tuning, and the
    band's filter shape from the bands document. */
struct EqKnobTuning
{
    std::int32_t band = 0;                ///< the chain's equaliser band, 0 to 23
    std::array<double, 2> domain {};      ///< dB the knob may take; holds 0
    std::array<double, 2> normal {};      ///< dB of the normal range, within hard
    std::array<double, 2> hard {};        ///< dB of the hard range, within domain
    double step = 0.0;                    ///< dB per step; 0 is continuous
    std::uint8_t shape = 0;               ///< the bands document's BandShape: bell 0, highShelf 1
    double hz = 0.0;                      ///< the bands document's centre or corner frequency
    double q = 0.0;                       ///< the bands document's quality factor
};

/** Reads one knob table: band (claimed in usedBands), domain, hard and normal, then step. */
void bindEqKnob (Binder& knob, EqKnobTuning& out, std::vector<std::int32_t>& usedBands);

/** Finds the root's required tilt table and reads it as a knob. */
void bindTilt (Binder& root, EqKnobTuning& out, std::vector<std::int32_t>& usedBands);

/** Finds the root's required low table and reads it as a knob. */
void bindLow (Binder& root, EqKnobTuning& out, std::vector<std::int32_t>& usedBands);
} // namespace vantrel::session::config
