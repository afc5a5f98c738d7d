#pragma once

#include "ChainTuning.h"
#include "DeEsserTuning.h"
#include "DitherTuning.h"
#include "EqBandsTuning.h"
#include "EqCurveTuning.h"
#include "EqKnobTuning.h"
#include "HpfTuning.h"
#include "MasteredDeliveryTuning.h"
#include "MonoBassTuning.h"
#include "SaturationTuning.h"
#include "StagesTuning.h"

#include <string>

namespace vantrel::session::config
{
/** The bound tuning document: one member per root key, in the document's order. */
struct TuningSections
{
    std::string defaults; ///< the version of the built-in tuning, year and month
    HpfTuning hpf;
    MonoBassTuning monoBass;
    SaturationTuning saturation;
    EqKnobTuning tilt;
    EqKnobTuning low;
    EqBandsTuning bands;
    EqCurveTuning eq;
    ChainTuning chain;
    StagesTuning stages;
    DitherTuning dither;
    MasteredDeliveryTuning masteredDelivery;
    DeEsserTuning deEsser;
};
} // namespace vantrel::session::config
