/*
 * Runs the takes of a fit, feeds their loudness and damage to a RoundModel and reports the end the
 * model settles on. The first drives are planned ahead: run fills the slots, workers claim takes
 * through runTake, and the worker that finishes the last one goes on alone through next and
 * choose. From there the model names one drive at a time until it asks for no more, is full or the
 * fit is cancelled. Each take reports through a Relay, which feeds the shared bar until that take
 * is chosen.
 */
#include "core/jobs/KneeRounds.h"

#include "core/jobs/DamageFromOdg.h"
#include "core/jobs/FailReason.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageTexts.h"

#include <cmath>
#include <exception>
#include <limits>

namespace tamblet::brimvale
{
namespace
{
using vantrel::session::formatNumberEnglish;
using vantrel::session::MessageUnit;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Wraps the order's ODG in a graded result so that the starting damage comes from damageFromOdg
// and not from a second formula here.
double sourceDamage (const FitOrder& order) noexcept
{
    vantrel::session::GradeResult grade;
    grade.status = vantrel::session::GradeStatus::graded;
    grade.worstOdg = { order.fromOdg, true };
    return damageFromOdg (grade);
}

// Shared by the constructor and planDrives: next compares planned drives with the model's by exact
// equality, so both models must start from the same values.
void startModel (RoundModel& model, const FitOrder& order) noexcept
{
    model.start (order.fromDriveDb, order.fromStartLufs, order.fromIntegratedLufs, sourceDamage (order));
}
} // namespace

// The bar is built from the observer member, since the caller parameter has been moved from by
// then.
KneeRounds::KneeRounds (const FitOrder& fitOrder, std::shared_ptr<MasterObserver> caller, std::shared_ptr<std::atomic<bool>> flag,
                        TakeMaker maker)
    : order (fitOrder), observer (std::move (caller)), cancel (std::move (flag)), makeTake (std::move (maker)),
      bar (std::make_shared<FitBar> (observer))
{
    startModel (model, order);
}

KneeRounds::~KneeRounds() = default;

std::vector<double> KneeRounds::planDrives (const FitOrder& order)
{
    RoundModel scratch;
    startModel (scratch, order);
    const double damage = sourceDamage (order);
    std::vector<double> drives;

    while (scratch.status() == RoundModel::probing && std::isfinite (scratch.result()))
    {
        drives.push_back (scratch.result());
        // The starting master's own loudness and damage stand in for a result not yet known, just
        // to make the scratch model name its next drive.
        scratch.addPoint (order.fromIntegratedLufs, damage);

        // Once the scratch model has fitted, its next drive depends on real results.
        if (drives.size() >= RoundModel::maxPlan || ! std::isnan (scratch.clampedRound (0).threshold))
            break;
    }
    return drives;
}

void KneeRounds::run (Spawner spawn, std::function<void()> whenDone)
{
    // Stored before anything can reach choose, which calls it.
    done = std::move (whenDone);
    const std::vector<double> drives = planDrives (order);

    if (drives.empty() || cancelled())
    {
        choose();
        return;
    }

    for (std::size_t i = 0; i < drives.size(); ++i)
        slots.push_back (makeSlot (drives[i], i));
    // Set, like the slots, before any task is queued: tasks read both without the mutex, so
    // neither may change while the first round runs.
    planned = drives.size();

    if (spawn)
    {
        // Each task holds the fit alive, even one that starts after the end and finds its take
        // claimed.
        const std::shared_ptr<KneeRounds> self = shared_from_this();
        for (std::size_t i = 1; i < planned; ++i)
            spawn ([self, i] { self->runTake (i); });
    }

    // With three drives, tasks are queued for takes 1 and 2 while this worker runs take 0, then
    // whichever of the others is still unclaimed.
    for (std::size_t i = 0; i < planned; ++i)
        runTake (i);
}

std::vector<std::string> KneeRounds::report (const RoundModel& model)
{
    std::vector<std::string> lines;

    for (int i = 0; i < curveFitRank (model); ++i)
    {
        const FitPoint& point = model.clampedRound (i);
        std::string line = point.take != 0 ? "Knee fit, master " + std::to_string (point.take) + ": "
                                           : std::string ("Knee fit, the chosen master: ");
        line += "drive " + formatNumberEnglish (point.driveDb, MessageUnit::db, 2) + ", "
              + formatNumberEnglish (point.lufs, MessageUnit::lufs, 2) + ", damage "
              + formatNumberEnglish (point.damage, MessageUnit::none, 3);

        if (std::isfinite (point.stepUp))
            line += ", the step up " + formatNumberEnglish (point.stepUp, MessageUnit::none, 3) + " a LU (threshold "
                  + formatNumberEnglish (point.threshold, MessageUnit::none, 3) + (point.passed ? ", passed)" : ", too dear)");
        lines.push_back (std::move (line));
    }

    // The verdict names the take number of the knee point, not its index, as points stand in drive
    // order.
    const int knee = model.clampedRound (model.kneeIndex()).take;
    lines.push_back ("Knee fit: stepped back to master " + std::to_string (knee) + ", before the steep break");
    return lines;
}

// A null flag means the fit cannot be cancelled.
bool KneeRounds::cancelled() const noexcept
{
    return cancel != nullptr && cancel->load();
}

std::unique_ptr<KneeRounds::TakeSlot> KneeRounds::makeSlot (double driveDb, std::size_t index)
{
    auto slot = std::make_unique<TakeSlot>();
    slot->driveDb = driveDb;
    slot->relay = std::make_shared<Relay> (bar, observer, index);
    slot->lufs = nan;
    slot->damage = nan;
    return slot;
}

void KneeRounds::runTake (std::size_t index)
{
    // The exchange lets exactly one worker through for each take, so a take is neither run twice
    // nor counted twice in finished.
    if (index >= planned || claimed[index].exchange (true))
        return;

    makeAndRun (*slots[index]);
    bar->done (index);

    bool last = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Counting under the mutex picks one last worker and also makes the slots written by the
        // others visible to it.
        last = ++finished == planned;
    }

    // The other first-round takes have all ended their slots, so from here one thread owns them.
    if (last)
        next();
}

// Fills the slot only when the take was both made and graded; otherwise its take stays null, which
// feed and choose read as failed.
void KneeRounds::makeAndRun (TakeSlot& slot)
{
    if (cancelled())
        return;

    try
    {
        std::unique_ptr<DamageTake> take = makeTake (slot.driveDb, slot.relay);

        if (take != nullptr && take->run() && take->grade())
        {
            slot.lufs = take->integratedLufs();
            slot.damage = take->damage();
            slot.take = std::move (take);
        }
    }
    catch (const std::exception&)
    {
        // A take that throws is one that could not be made: its slot stays empty.
        slot.take.reset();
    }
}

void KneeRounds::feed (const TakeSlot& slot)
{
    // A failed take is still fed, as NaN, so the drive the model asked for gets an answer.
    if (slot.take != nullptr)
        model.addPoint (slot.lufs, slot.damage);
    else
        model.addPoint (nan, nan);
}

void KneeRounds::next()
{
    // Results go in by slot order, whatever order the takes finished in.
    for (const std::unique_ptr<TakeSlot>& slot : slots)
    {
        // Real results may lead the model to another drive than the planned one; the remaining
        // planned takes are then not fed. The negated test also stops on a NaN drive.
        if (! (model.result() == slot->driveDb))
            break;
        feed (*slot);
    }

    // A model that holds its most points has fitted for good, whatever it would still ask.
    while (std::isfinite (model.result()) && curveFitRank (model) < RoundModel::maxPoints && ! cancelled())
    {
        // Later takes continue the numbering, so each has its own entry in the bar.
        const std::size_t index = slots.size();
        std::unique_ptr<TakeSlot> slot = makeSlot (model.result(), index);
        makeAndRun (*slot);
        bar->done (index);
        feed (*slot);
        slots.push_back (std::move (slot));
    }

    choose();
}

void KneeRounds::choose()
{
    // A cancel wins even over a fit that has already found its knee.
    if (cancelled())
    {
        // The takes are destroyed before the observer and the pool hear of the end.
        slots.clear();
        observer->failed (vantrel::session::coreText (failKeys::cancelled), FailReason::other);
        if (done)
            done();
        return;
    }

    FitResult result;
    for (int i = 0; i < curveFitRank (model); ++i)
        result.points.push_back (model.clampedRound (i));
    result.chosen = curveFitRank (model) > 0 ? model.kneeIndex() : -1;

    if (model.status() == RoundModel::kept)
        result.outcome = FitResult::keptStart;
    else if (model.status() == RoundModel::steppedBack)
        result.outcome = FitResult::steppedBack;
    else
        result.outcome = FitResult::otherEnd;

    if (result.outcome == FitResult::steppedBack)
    {
        const int take = model.clampedRound (model.kneeIndex()).take;
        // Take 3 is looked up in slot 2. Take 0 is the starting master and has no slot; its index
        // wraps round, so take >= 1 is tested first.
        const auto at = static_cast<std::size_t> (take - 1);

        if (take >= 1 && at < slots.size() && slots[at]->take != nullptr)
        {
            TakeSlot& slot = *slots[at];
            // The lines go into the log before finish reports the master.
            for (std::string& line : report (model))
                slot.take->addNote (std::move (line));
            // Must come before finish, whose grading stage would otherwise go into the shared bar
            // instead of to the caller.
            slot.relay->choose();
            slot.take->finish();
            slot.take->announce();
        }
        else
        {
            // Without a take to deliver the outcome is changed, so steppedBack is reported only
            // after the chosen take's results.
            result.outcome = FitResult::otherEnd;
        }
    }

    slots.clear();
    observer->fitted (std::move (result));
    if (done)
        done();
}

KneeRounds::Relay::Relay (std::shared_ptr<FitBar> fitBar, std::shared_ptr<MasterObserver> observer, std::size_t take)
    : bar (std::move (fitBar)), caller (std::move (observer)), index (take)
{
}

void KneeRounds::Relay::choose() noexcept
{
    chosen.exchange (true);
}

void KneeRounds::Relay::progress (const MasterProgress& progress)
{
    if (chosen.load())
        caller->progress (progress);
    else
        bar->progress (index, progress);
}

// Forwarded without a look at chosen: choose calls finish and announce on the chosen take alone,
// and those are what report results.
void KneeRounds::Relay::mastered (MasterResult result)
{
    caller->mastered (std::move (result));
}

void KneeRounds::Relay::settled (SettledResult result)
{
    caller->settled (std::move (result));
}

void KneeRounds::Relay::damaged (DamageResult result)
{
    caller->damaged (std::move (result));
}

void KneeRounds::Relay::stopped (StopResult)
{
}

void KneeRounds::Relay::fitted (FitResult)
{
}

// The text is dropped because one failed take does not fail the fit; runTake marks the bar done
// again, which changes nothing.
void KneeRounds::Relay::failed (std::string, FailReason)
{
    bar->done (index);
}
} // namespace tamblet::brimvale
