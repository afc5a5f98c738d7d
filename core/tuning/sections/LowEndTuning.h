#pragma once

#include "core/tuning/AnalyzerSettings.h"
#include "core/tuning/Binder.h"

#include <cstdint>

namespace vantrel::session::config
{
/** The run of the low-note analyser: its crossover, its note band and its spectrum. */
struct LowEndRunTuning
{
    double crossoverHz = 0.0;
    double lowNoteHz = 0.0;       ///< lowest frequency of the note band
    double highNoteHz = 0.0;      ///< highest frequency of the note band
    double noteTopHz = 0.0;
    std::int32_t fftOrder = 0;    ///< the spectrum holds 2^fftOrder samples up to fftOrderUpToHz
    double fftOrderUpToHz = 0.0;  ///< above this rate the order grows with the rate
    double dutyThresholdDb = 0.0;
    std::int32_t skipBlocks = 0;  ///< leading blocks left out of the statistics
};

/** The low-end analysis: thresholds of the note readings, the lowest trusted note, the
    infra-low crossover and the low-note analyser's run. */
struct LowEndTuning
{
    double occupiedFromDuty = 0.0;
    double occupiedMarginWhenOnDb = 0.0;
    double noteRangeShareAtLeastDb = 0.0;
    double lowestNoteFromHz = 0.0;    ///< the low-note findings of the mix check compare with it
    double infraLowCrossoverHz = 0.0; ///< below run.crossoverHz
    LowEndRunTuning run;
};

/** Reads the lowEnd table and proves the low-note analyser plannable with the bound run at every
    probe rate, once with run.crossoverHz (else AnalyzerRefuses at lowEnd.run) and once with
    infraLowCrossoverHz as its crossover (else AnalyzerRefuses there). A run that did not bind
    whole is not planned, and then infraLowCrossoverHz is not held against it either. */
void bindLowEnd (Binder& section, LowEndTuning& out);

/** Reads lowEnd.run; true when all eight keys bound without a problem (an unknown key beside
    them does not count). */
bool bindLowEndRun (Binder& run, LowEndRunTuning& out);

/** The low-note analyser's settings for one sample rate: the run with the given crossover and
    lowest trusted note, notes counted from 440 Hz as MIDI note 69, a hop of half the window and
    65536 blocks. Above fftOrderUpToHz the FFT order grows by the smallest n (at most 32) for
    which fftOrderUpToHz x 2^n reaches the rate. */
LowEndSettings lowNoteSettings (const LowEndRunTuning& run, double crossoverHz, double lowestNoteFromHz, double sampleRate) noexcept;

/** True when the low-note analyser plans with these settings for two channels at 8000, 44100,
    48000 and 96000 Hz; false at the first rate that refuses. */
bool lowNoteAnalyserAccepts (const LowEndRunTuning& run, double crossoverHz, double lowestNoteFromHz) noexcept;
} // namespace vantrel::session::config
