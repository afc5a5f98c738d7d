#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::session::config
{
/** The blind listening test. */
struct BlindTestTuning
{
    /** What a listener must do before an answer counts. */
    struct Listened
    {
        std::int32_t minSwitches = 0; ///< the least number of switches between the fragments
    };

    std::vector<std::string> targets; ///< the target keys compared, no repeats
    double fragmentSeconds = 0.0;
    std::int32_t repeats = 0;
    double matchToleranceLu = 0.0;    ///< how closely the fragments' loudness is matched
    Listened listened;
};

/** Reads the blindTest table. When targetKeys is given, every element of targets that is not one
    of them is refused as NotATarget; repeated elements are refused as Duplicate either way. */
void bindBlindTest (Binder& section, BlindTestTuning& out, const std::vector<std::string>* targetKeys);
} // namespace vantrel::session::config
