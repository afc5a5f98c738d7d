#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/MasterResult.h"
#include "core/measure/Measurer.h"
#include "core/messages/HelpNote.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tamblet::brimvale
{
/** Where a lane's traces are drawn: nowhere, inside the blocks, or in a lane of their own. */
enum class LanePlace : std::int32_t
{
    off = 0,
    inBlocks = 1,
    lane = 2
};

/** The open track as the desktop program holds it: its masters. */
class Desk
{
public:
    /** The own target of an "own" master: its loudness and ceiling. */
    struct OwnTarget
    {
        double lufs = -14.0;  ///< LUFS
        double dbtp = -1.0;   ///< dBTP
    };

    /** One master of the open track. A project keeps every member here from one run to the next. */
    struct Master
    {
        Master();
        ~Master();
        Master (const Master&);
        Master (Master&&) noexcept;
        Master& operator= (const Master&);
        Master& operator= (Master&&) noexcept;

        /** 1 upward; the "#n" of its file's name. */
        std::int32_t number = 0;
        /** A catalogue key, a mode key or "own". */
        std::string targetKey;
        std::string targetName;
        /** Present once the job's result is in. */
        std::optional<MasterResult> result;
        /** 0 none, else 1 (very annoying) to 5 (imperceptible). */
        std::uint8_t damageGrade = 0;
        /** The damage grading's figures, with a grade. */
        std::optional<DamageScore> damage;
        /** The damage row: label, value and help. */
        std::optional<vantrel::session::HelpNote> damageReading;
        /** The job reported that the master settled. */
        bool settled = false;
        /** The measurement of the written master file. */
        std::optional<Measured> measured;
        /** The master file, in the project folder. */
        juce::File file;
        /** The block is hidden. */
        bool hidden = false;
        /** The block shows its waveform. */
        bool wave = true;
        /** Made with the warm character. */
        bool warm = false;
        /** The own target an "own" master was made for. */
        std::optional<OwnTarget> own;
        /** For a precise master, the master it was fitted from; 0 for none. */
        std::int32_t fitOf = 0;
    };
};
} // namespace tamblet::brimvale
