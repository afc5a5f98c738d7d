#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/store/ProjectStore.h"

#include <iterator>
#include <utility>

namespace tamblet::brimvale
{
void MasterRunner::progressed (Relay& relay)
{
    const MasterProgress progress = relay.takeProgress();
    Desk::Master* master = desk.find (relay.number());
    if (master == nullptr)
        return;
    // Takes after the first belong to the damage search of a master that is already made.
    if (progress.take > 0)
    {
        if (master->state == MasterState::failed || master->job == 0)
            return;
        master->grading = progress;
    }
    else
    {
        if (master->state != MasterState::making)
            return;
        master->progress = progress;
    }
    desk.notifyMaster (relay.number());
}

void MasterRunner::mastered (std::int32_t number, MasterResult result)
{
    // A made master goes on to its file (written, measured, attached) by the file jobs, which
    // come with the opening of projects; until then its result is not kept.
    juce::ignoreUnused (number, result);
}

void MasterRunner::settled (std::int32_t number, SettledResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr || ! master->result.has_value())
        return;
    master->result->readings = std::move (result.readings);
    master->settled = true;
    auto& lines = master->result->lines;
    lines.insert (lines.end(), std::make_move_iterator (result.lines.begin()), std::make_move_iterator (result.lines.end()));
    if (store != nullptr)
        store->put (*master);
    desk.notifyMaster (number);
}

void MasterRunner::graded (std::int32_t number, DamageResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr)
        return;
    master->grading.reset();
    master->damageGrade = result.grade;
    master->damage = result.score;
    if (! result.reading.label.empty())
        master->damageReading = std::move (result.reading);
    if (master->result.has_value())
    {
        auto& lines = master->result->lines;
        lines.insert (lines.end(), std::make_move_iterator (result.lines.begin()), std::make_move_iterator (result.lines.end()));
    }
    if (store != nullptr)
        store->put (*master);
    desk.notifyMaster (number);
}

void MasterRunner::stopped (std::int32_t number, StopResult result)
{
    // The chosen take replaces the first through the same file jobs as `mastered`.
    juce::ignoreUnused (number, result);
}

void MasterRunner::measureLater (std::int32_t number, juce::File file)
{
    juce::ignoreUnused (number, file);
}
} // namespace tamblet::brimvale
