#pragma once

#include "ScriptedPool.h"

#include "cli/MasterBoard.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/jobs/TargetKeys.h"

#include <string>

namespace clitests
{
/** A made master as a job would report it for the order: the source's samples at 0.3 of their
    level, the target's name, a devices note with the dither off, and readings for the report;
    a mode master carries a planned rule-4 drive. */
inline tamblet::brimvale::MasterResult madeMaster (const ScriptedJob& job)
{
    tamblet::brimvale::MasterResult master;
    master.targetKey = job.order.targetKey;
    const auto entry = vantrel::session::TargetCatalogue::instance().entryFor (job.order.targetKey);
    master.targetName = entry.has_value() ? entry->name : job.order.targetKey;
    master.bitDepth = entry.has_value() && entry->bitDepth > 0 ? static_cast<std::uint32_t> (entry->bitDepth) : 24;
    master.channels = job.source->channels;
    for (auto& channel : master.channels)
        for (float& sample : channel)
            sample *= 0.3f;
    master.sampleRate = job.source->sampleRate;
    master.integratedLufs = -14.0;
    master.truePeakDbtp = -1.2;
    master.devicesUsed = 2;
    master.devicesOffered = 3;
    master.readings = {
        { "Target", master.targetName, "", 1 },
        { "Ceiling", "-1.0 dBTP", "", 2 },
        { "Devices", "2/3", "Glue: 2 dB\nLimiter: -1.0 dBTP\nDither: off", 3 },
        { "Integrated", "-14.0 LUFS", "", 5 },
        { "True peak", "-1.2 dBTP", "", 6 },
    };
    if (vantrel::session::isModeKey (job.order.targetKey))
        master.rule4 = tamblet::brimvale::Rule4Facts { 4.0, -12.0, std::nullopt, false };
    return master;
}

inline tamblet::brimvale::DamageResult gradedDamage (double odg)
{
    tamblet::brimvale::DamageResult damage;
    damage.grade = 4;
    damage.gradeWords = "perceptible but not annoying";
    damage.score = tamblet::brimvale::DamageScore { odg, std::nullopt };
    damage.reading = { "Damage", damage.gradeWords, "", 13 };
    return damage;
}

/** The settled readings of the master `madeMaster` makes for the job: the same ones. */
inline tamblet::brimvale::SettledResult settledAsMade (const ScriptedJob& job)
{
    return { madeMaster (job).readings, {} };
}

/** Plays a whole job as the pool would: made, settled, graded when the order grades, and a
    Damage-stop search's end keeping the first try. */
inline void masterAsThePoolWould (ScriptedJob& job)
{
    job.observer->progress ({});
    job.observer->mastered (madeMaster (job));
    job.observer->settled (settledAsMade (job));
    if (job.order.gradeDamage)
        job.observer->damaged (gradedDamage (-0.5));
    if (tamblet::cli::endsWithStop (job.order))
        job.observer->stopped ({});
    job.ended = true;
}
} // namespace clitests
