#pragma once

#include "core/jobs/DamageTake.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/RoundRecord.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamblet::brimvale
{
/** The Damage-stop search: when a master's damage is above the target's limit, further takes of
    the same master at lower curve-4 ceilings, bisecting between the curve's start loudness and
    the loudness the first take reached, and the loudest take kept whose damage stays within the
    limit. The caller sees one master: the first take as soon as it is made, then one `stopped`
    naming the take kept (or one `failed` when the search could not end so).

    `start` runs on the worker that took the request; `step` (grading, tries and choice) later,
    as one search step on one worker, one take after the other. */
class DamageRounds
{
public:
    /** Makes a take at a curve-4 ceiling loudness (NaN: the plan's own) reporting to the observer. */
    using TakeMaker = std::function<std::unique_ptr<DamageTake> (double ceilingLufs, std::shared_ptr<MasterObserver> observer)>;

    /** A search whose takes' damage must stay within `damageLimit`, reporting to `observer`
        (not null); `makeTake` makes every take. No take is made yet. */
    DamageRounds (double damageLimit, std::shared_ptr<MasterObserver> observer, std::shared_ptr<std::atomic<bool>> cancel,
                  TakeMaker makeTake);
    ~DamageRounds();

    DamageRounds (const DamageRounds&) = delete;
    DamageRounds& operator= (const DamageRounds&) = delete;

    /** Makes and announces the first take (`mastered`, `settled`): true when it was made and the
        search step is to follow; false when the search ended with its one `failed`. */
    bool start();

    /** Grades the first take, makes the bisection tries and ends the search with one `stopped`,
        or one `failed` ("cancelled") when it is cancelled. Runs once, after a `start` that
        returned true. */
    void step();

    /** The search step was dropped before it ran (the job was cancelled, or the pool is
        stopping): ends the search with one `failed` ("cancelled"). Nothing after an end. */
    void dropped();

    /** The search's log lines: one per try, then the verdict naming the try delivered. */
    static std::vector<std::string> report (const RoundRecord& record, double damageLimit);

    /** Starts the record from the first take: the interval runs from `startLufs` up to the
        loudness it reached. */
    static void open (RoundRecord& record, double damageLimit, double startLufs, double askedLufs, double madeLufs,
                      double damage) noexcept;
    /** Records the try asked at `nextDrive` (NaN loudness: it was not made, and counts as too
        loud) and narrows the interval; notices a floor at the second try. */
    static void addTry (RoundRecord& record, double madeLufs, double damage) noexcept;
    /** The ceiling loudness of the next try, LUFS; NaN when the search is over. */
    static double nextDrive (const RoundRecord& record) noexcept;
    /** The index of the try to keep. */
    static int chooseTry (const RoundRecord& record) noexcept;
    /** 0 nothing tried, 1 within the limit at once, 2 not graded, 3 lowered, 4 over the limit at
        every try (the least damage kept), 5 a floor. */
    static int verdict (const RoundRecord& record) noexcept;
    /** The number of tries recorded. */
    static int tries (const RoundRecord& record) noexcept;
    /** The try at `index` clamped to those recorded. */
    static const RoundTry& tryAt (const RoundRecord& record, int index) noexcept;

    /** The observer one take reports to: passes its progress on with the take's index, holds
        its failure (a try's failure never reaches the caller), and passes the rest on. */
    class Relay final : public MasterObserver
    {
    public:
        /** A relay of take `take` to `caller`. */
        Relay (std::shared_ptr<MasterObserver> caller, int take);

        void progress (const MasterProgress& progress) override;
        void mastered (MasterResult result) override;
        void settled (SettledResult result) override;
        void damaged (DamageResult result) override;
        void stopped (StopResult result) override;
        void fitted (FitResult result) override;
        void failed (std::string text, FailReason reason) override;

        /** Passes the failure held, or the cancellation text when none is held, to the caller. */
        void reportFailure();

    private:
        std::shared_ptr<MasterObserver> caller;
        int take = 0;
        std::mutex mutex;
        std::optional<std::pair<std::string, FailReason>> held;
    };

private:
    void cancelled();
    void stopOn (DamageTake& take, int choice, std::vector<std::string> lines);

    double damageLimit;
    std::shared_ptr<MasterObserver> observer;
    std::shared_ptr<std::atomic<bool>> cancel;
    TakeMaker makeTake;
    std::unique_ptr<DamageTake> current;
    std::atomic<bool> ended { false };
};
} // namespace tamblet::brimvale
