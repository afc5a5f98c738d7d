/*
 * Gathers the section structs into one plain aggregate that bindTuning fills from the root table.
 * Nothing is checked here: bindTuning hands the sections by reference to their own bind functions,
 * then reads some of them again to prove that the chain and the analysers can be planned.
 */
#pragma once

#include "core/tuning/sections/BlindTestTuning.h"
#include "core/tuning/sections/ChainTuning.h"
#include "core/tuning/sections/CompressorTuning.h"
#include "core/tuning/sections/CostTuning.h"
#include "core/tuning/sections/CrestTuning.h"
#include "core/tuning/sections/DeEsserTuning.h"
#include "core/tuning/sections/DitherTuning.h"
#include "core/tuning/sections/EqBandsTuning.h"
#include "core/tuning/sections/EqCurveTuning.h"
#include "core/tuning/sections/EqKnobTuning.h"
#include "core/tuning/sections/GlueTuning.h"
#include "core/tuning/sections/HpfTuning.h"
#include "core/tuning/sections/InputTuning.h"
#include "core/tuning/sections/LandingTuning.h"
#include "core/tuning/sections/LimiterTuning.h"
#include "core/tuning/sections/LowEndTuning.h"
#include "core/tuning/sections/MasteredDeliveryTuning.h"
#include "core/tuning/sections/MonoBassTuning.h"
#include "core/tuning/sections/ObservationsTuning.h"
#include "core/tuning/sections/ProgressTuning.h"
#include "core/tuning/sections/SaturationTuning.h"
#include "core/tuning/sections/StagesTuning.h"
#include "core/tuning/sections/StereoBurstsTuning.h"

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
    // Claims its equaliser bands before tilt, low, bands and deEsser, through one shared list, so
    // a clash with one of those is reported at the other knob.
    HpfTuning hpf;
    MonoBassTuning monoBass;
    CompressorTuning compressor;
    GlueTuning glue;
    SaturationTuning saturation;
    EqKnobTuning tilt;
    EqKnobTuning low;
    EqBandsTuning bands;
    EqCurveTuning eq;
    // Bound after compressor and limiter, because its plan is checked against their look-aheads
    // and the compressor's key high-pass.
    ChainTuning chain;
    StagesTuning stages;
    DitherTuning dither;
    MasteredDeliveryTuning masteredDelivery;
    DeEsserTuning deEsser;
    StereoBurstsTuning stereoBursts;
    // Bound right after lowEnd and before hpf: the place of a member here does not set the binding
    // order.
    ObservationsTuning observations;
    CrestTuning crest;
    CostTuning cost;
    ProgressTuning progress;
    BlindTestTuning blindTest;
};
} // namespace vantrel::session::config
