#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>

namespace vantrel::session::config
{
/** The relative work of each analysis item of a source, by the item's name. */
struct AnalysisWeights
{
    double loudness = 0.0;
    double report = 0.0;
    double lowEnd120 = 0.0;
    double lowEnd150 = 0.0;
    double forensics = 0.0;
    double stereo = 0.0;
    double lowEndSweep = 0.0;
    double stereoBursts = 0.0;
    double crest = 0.0;
    double hum = 0.0;
    double tempo = 0.0;
    double waveformIndex = 0.0;
    double excursionsIndex = 0.0;
};

/** The progress of a source's analysis. */
struct AnalysisProgressTuning
{
    double referenceSeconds = 0.0;
    double estimateFromSeconds = 0.0;
    AnalysisWeights weights;
};

/** The weights and counts of the steps of a master landed by rule 4. */
struct Rule4ProgressTuning
{
    double convertWeight = 0.0;
    double saturationPassWeight = 0.0;
    double statisticsWeight = 0.0;
    double wholePassWeight = 0.0;
    double replayPassWeight = 0.0;
    double tailWeight = 0.0;
    double passRenderShare = 0.0;
    double deliveryRenderWeight = 0.0;
    double deliveryCheckWeight = 0.0;
    std::int32_t saturationPasses = 0;
    std::int32_t landingPasses = 0;
    double deliveryReserve = 0.0;
    double impactReadShare = 0.0;
    double approachProbes = 0.0;
};

/** The progress of a master: the weight of a pass and of the measurement, and the passes a
    master is expected to take without a loudness mode and in each max mode. */
struct MasterProgressTuning
{
    double passWeight = 0.0;
    double measureWeight = 0.0;
    std::int32_t expectedPasses = 0;
    std::int32_t expectedPassesMaxClean = 0;
    std::int32_t expectedPassesMaxDense = 0;
    std::int32_t expectedPassesMaxExtreme = 0;
    std::int32_t expectedPassesMaxNuke = 0;
    Rule4ProgressTuning rule4;
};

/** The weights from which the core's progress figures are made. */
struct ProgressTuning
{
    AnalysisProgressTuning analysis;
    MasterProgressTuning master;
};

/** Reads the progress table: its required tables analysis and master, in this order. */
void bindProgress (Binder& section, ProgressTuning& out);

/** Reads progress.analysis; the weights must not all be 0 (OutOfRange at its weights, counting
    weights that failed with the value their fields held). */
void bindAnalysisProgress (Binder& analysis, AnalysisProgressTuning& out);

/** Reads progress.analysis.weights, each 0 to 10000000. */
void bindAnalysisWeights (Binder& weights, AnalysisWeights& out);

/** Reads progress.master; a master's expected work, expectedPasses × passWeight + measureWeight
    from the fields as they stand, must be above 0 (else OutOfRange at its passWeight). */
void bindMasterProgress (Binder& master, MasterProgressTuning& out);

/** Reads progress.master.rule4. */
void bindRule4Progress (Binder& rule4, Rule4ProgressTuning& out);
} // namespace vantrel::session::config
