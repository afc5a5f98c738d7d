#pragma once

#include "core/messages/MasterStage.h"

#include <cstdint>

namespace tamblet::brimvale
{
using vantrel::session::MasterStage;

/** How far one master (or one fit's takes together) has got. */
struct MasterProgress
{
    /** Overall fraction 0..1; never decreases; below 1 until the master is made, then exactly 1. */
    double fraction = 0.0;
    /** Fraction within the current stage; 0 after a change of stage that brings none. */
    double stageFraction = 0.0;
    /** 1 or 2 while the damage is graded, else 0. */
    int step = 0;
    /** 2 while the damage is graded, else 0. */
    int steps = 0;
    /** The largest pass number seen. */
    int pass = 0;
    /** Passes the key's mode expects; 0 for the curve-4 mode keys. */
    int expectedPasses = 0;
    MasterStage stage = MasterStage::none;
    /** The take's index within a Damage-stop search; 0 everywhere else. */
    int take = 0;
    /** True once the master is made (and for every later take of a Damage-stop search). */
    bool complete = false;
    /** Fraction of the damage grading done, never decreasing. */
    double gradeFraction = 0.0;
};
} // namespace tamblet::brimvale
