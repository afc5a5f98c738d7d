#pragma once

#include "BlindTestTuning.h"
#include "ChainTuning.h"
#include "CompressorTuning.h"
#include "CostTuning.h"
#include "CrestTuning.h"
#include "DeEsserTuning.h"
#include "DitherTuning.h"
#include "EqBandsTuning.h"
#include "EqCurveTuning.h"
#include "EqKnobTuning.h"
#include "GlueTuning.h"
#include "HpfTuning.h"
#include "InputTuning.h"
#include "LandingTuning.h"
#include "LimiterTuning.h"
#include "LowEndTuning.h"
#include "MasteredDeliveryTuning.h"
#include "MonoBassTuning.h"
#include "ObservationsTuning.h"
#include "ProgressTuning.h"
#include "SaturationTuning.h"
#include "StagesTuning.h"
#include "StereoBurstsTuning.h"

#include <string>

namespace vantrel::session::config
{
/** The bound tuning document: one member per root key, in the document's order. */
struct TuningSections
{
    std::string defaults; ///< the version of the built-in tuning, year and month
    InputTuning input;
    LandingTuning landing;
    LimiterTuning limiter;
    LowEndTuning lowEnd;
    HpfTuning hpf;
    MonoBassTuning monoBass;
    CompressorTuning compressor;
    GlueTuning glue;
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
    StereoBurstsTuning stereoBursts;
    ObservationsTuning observations;
    CrestTuning crest;
    CostTuning cost;
    ProgressTuning progress;
    BlindTestTuning blindTest;
};
} // namespace vantrel::session::config
