#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/HzComfort.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::session::config
{
/** A named frequency shown on the high-pass stage's scale. */
struct HpfMark
{
    std::string key;
    double hz = 0.0;
};

/** The high-pass stage. */
struct HpfTuning
{
    /** How long a note must sound to count. */
    struct Note
    {
        double soundingAtLeastS = 0.0;
    };

    std::string frequencyDomain;           ///< always "sourceNyquist"
    std::array<double, 2> slopeDomain {};  ///< dB per octave; always 6 to 96
    std::int32_t slopeMultiple = 0;        ///< always 6
    double hzStep = 0.0;                   ///< 0 is continuous
    std::int32_t band = 0;                 ///< the chain's equaliser band, 0 to 23
    double hzMin = 0.0;
    double hzMax = 0.0;
    double machineTopHz = 0.0;             ///< above hzMin, at most hzMax
    std::vector<std::int32_t> slopes;      ///< rising multiples of 6
    std::vector<std::int32_t> slopesNormal; ///< a rising subset of slopes
    std::int32_t slopeDefault = 0;
    Note note;
    HzComfort comfort;
    double curveTopDb = 0.0;
    double curveBottomDb = 0.0;
    double curveStepDb = 0.0;
    double curveHeadroomDb = 0.0;
    std::vector<HpfMark> marks;
};

/** Reads the hpf table, claiming its band in usedBands. */
void bindHpf (Binder& section, HpfTuning& out, std::vector<std::int32_t>& usedBands);

/** Reads the required marks array of tables; every element becomes a mark, also one whose keys
    failed, and a key already used by an earlier mark is refused as Duplicate. */
void bindHpfMarks (Binder& section, HpfTuning& out);
} // namespace vantrel::session::config
