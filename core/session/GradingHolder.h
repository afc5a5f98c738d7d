#pragma once

#include "core/chain/StageSettings.h"
#include "core/engine/ProcessingChain.h"
#include "core/grading/DamagePlan.h"
#include "core/grading/grader/DamageGrader.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** What the active delivery grades with: the master's damage plan and stage settings, the chain
    lent to the grader for the master's render, the grader and how far it has got. Made when a
    delivery starts, freed when it ends or is suspended. */
struct GradingHolder
{
    std::uint32_t masterId = 0;
    DamagePlan damage;
    StageSettings referenceStages;
    ProcessingChain chain;
    DamageGrader grader;
    std::array<const float*, 2> source {};
    std::uint8_t prepared = 0;
    std::uint8_t prepareFailed = 0;
    std::uint8_t keepsOutputCopy = 0;
    std::uint8_t batchesRenders = 0;       ///< the renders are held in batches instead of whole
    std::uint32_t steps = 0;
};

/** The memory of grading a master with `damage`: the plan's work bytes, which already hold the
    grader's own record, and the holder around the grader (the chain it lends the grader and the
    copies of the plan and the stages). */
constexpr std::uint64_t gradingBytes (const DamagePlan& damage) noexcept
{
    return damage.workBytes + (sizeof (GradingHolder) - sizeof (DamageGrader));
}
} // namespace vantrel::session
