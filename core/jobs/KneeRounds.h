#pragma once

#include "core/jobs/DamageTake.h"
#include "core/jobs/FitBar.h"
#include "core/jobs/FitOrder.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/RoundModel.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
/** The Knee fit: gentler takes of a curve-4 master the caller already has, at lower drives, each
    measured and graded; the damage fitted against the loudness with a two-segment line, and the
    loudest take kept before the damage starts to climb steeply per LU gained. The caller gets
    one `fitted` (after the chosen take's `mastered`, `settled` and `damaged` when the fit steps
    back), or one `failed` ("cancelled").

    The first round's takes (up to three) run at once, one on the calling worker and the others
    as tasks of the pool; the later ones run one after the other on the worker that ends the
    first round. */
class KneeRounds final : public std::enable_shared_from_this<KneeRounds>
{
public:
    /** Makes a take at a curve-4 drive in dB reporting to the observer. */
    using TakeMaker = std::function<std::unique_ptr<DamageTake> (double driveDb, std::shared_ptr<MasterObserver> observer)>;
    /** Queues a task on another worker. */
    using Spawner = std::function<void (std::function<void()> task)>;

    /** A fit from the master `order` describes, reporting to `observer` (not null); `makeTake`
        makes every take. Create it through a shared pointer: its tasks hold one. */
    KneeRounds (const FitOrder& order, std::shared_ptr<MasterObserver> observer, std::shared_ptr<std::atomic<bool>> cancel,
                TakeMaker makeTake);
    ~KneeRounds();

    KneeRounds (const KneeRounds&) = delete;
    KneeRounds& operator= (const KneeRounds&) = delete;

    /** Runs the fit: `spawn` queues the first round's other takes, `done` (called exactly once,
        after the fit's last event) tells the pool it has ended. Returns once the takes it runs
        itself are over; the fit ends on whichever worker finishes the first round last. */
    void run (Spawner spawn, std::function<void()> done);

    /** The drives of the first round: those the model asks for before it has any result. */
    static std::vector<double> planDrives (const FitOrder& order);

    /** The lines a stepped-back fit writes into its chosen take's log: one per point of `model`
        in drive order, then the verdict naming the take stepped back to. */
    static std::vector<std::string> report (const RoundModel& model);

    /** The observer one take reports to: its progress goes into the fit's one bar until the
        take is chosen, its failure only ends its part of the bar, and a chosen take's results
        reach the caller. */
    class Relay final : public MasterObserver
    {
    public:
        /** A relay of take `index` into `bar` and to `caller`. */
        Relay (std::shared_ptr<FitBar> bar, std::shared_ptr<MasterObserver> caller, std::size_t index);

        /** From now on the take's progress reaches the caller directly. */
        void choose() noexcept;

        void progress (const MasterProgress& progress) override;
        void mastered (MasterResult result) override;
        void settled (SettledResult result) override;
        void damaged (DamageResult result) override;
        void stopped (StopResult result) override;
        void fitted (FitResult result) override;
        void failed (std::string text, FailReason reason) override;

    private:
        std::atomic<bool> chosen { false };
        std::shared_ptr<FitBar> bar;
        std::shared_ptr<MasterObserver> caller;
        std::size_t index = 0;
    };

private:
    struct TakeSlot
    {
        double driveDb = 0.0;
        std::shared_ptr<Relay> relay;
        std::unique_ptr<DamageTake> take;
        double lufs = 0.0;
        double damage = 0.0;
    };

    bool cancelled() const noexcept;
    std::unique_ptr<TakeSlot> makeSlot (double driveDb, std::size_t index);
    void runTake (std::size_t index);
    void makeAndRun (TakeSlot& slot);
    void feed (const TakeSlot& slot);
    void next();
    void choose();

    FitOrder order;
    std::shared_ptr<MasterObserver> observer;
    std::shared_ptr<std::atomic<bool>> cancel;
    TakeMaker makeTake;
    RoundModel model;
    std::shared_ptr<FitBar> bar;
    std::function<void()> done;
    std::mutex mutex;
    std::vector<std::unique_ptr<TakeSlot>> slots;
    // Which first-round takes a worker has taken up: the calling worker runs any that no pool
    // task has, so a task the pool never runs (it was stopping) cannot leave the fit unended.
    std::array<std::atomic<bool>, RoundModel::maxPlan> claimed {};
    std::size_t planned = 0;
    std::size_t finished = 0;
};
} // namespace tamblet::brimvale
