#pragma once

// Scripted takes for the searches: each reports to its observer the way a master job does (its
// failure from `run`, `mastered` and `settled` from `finish`, `damaged` from `announce`, `stopped`
// from `stop`) with the loudness and damage its script gives, and records what the search asked
// of it. A recording observer keeps every event a search sends to its caller.
#include "core/jobs/DamageTake.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/MasterObserver.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace faketakes
{
using namespace tamblet::brimvale;

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

/** What one take does. */
struct Script
{
    bool runs = true;
    bool grades = true;
    bool asIs = false;
    bool throws = false;
    double startLufs = missing;
    double deliveredLufs = missing;
    double integratedLufs = missing;
    double damage = missing;
    /** Sent to the take's observer when `run` fails (nothing when empty). */
    std::string failure = "No target is named x";
    std::vector<MasterProgress> runProgress;
    std::vector<MasterProgress> gradeProgress;
    /** Called at the start of `run` and of `grade` (to set a cancel flag midway, say). */
    std::function<void()> onRun;
    std::function<void()> onGrade;
};

/** What the takes of one search saw, shared by all of them. */
struct Takes
{
    std::mutex mutex;
    /** The value each take was made with (ceiling or drive), in making order. */
    std::vector<double> asked;
    /** The takes alive (by making number) when each take was made, and at each `stop`. */
    std::vector<std::set<int>> aliveAtMake;
    std::set<int> alive;
    std::set<int> aliveAtStop;
    /** Each take's notes, then its calls by name ("finish", "announce", "stop 2"). */
    std::vector<std::vector<std::string>> notes;
    std::vector<std::vector<std::string>> calls;
};

/** A scripted take. */
class FakeTake final : public DamageTake
{
public:
    FakeTake (Script script, std::shared_ptr<MasterObserver> observer, std::shared_ptr<Takes> takes, int number);
    ~FakeTake() override;

    bool run() override;
    bool grade() override;
    bool asIs() const override { return script.asIs; }
    double startLufs() const override { return script.startLufs; }
    double deliveredLufs() const override { return script.deliveredLufs; }
    double integratedLufs() const override { return script.integratedLufs; }
    double damage() const override { return script.damage; }
    void addNote (std::string line) override;
    void finish() override;
    void announce() override;
    void stop (int choice, std::vector<std::string> lines) override;

private:
    void call (std::string name);

    Script script;
    std::shared_ptr<MasterObserver> observer;
    std::shared_ptr<Takes> takes;
    int number = 0;
};

/** A take maker over `takes` whose scripts come from `scriptFor` (the value asked, the making
    number). */
std::function<std::unique_ptr<DamageTake> (double, std::shared_ptr<MasterObserver>)>
maker (std::shared_ptr<Takes> takes, std::function<Script (double asked, int number)> scriptFor);

/** Every event a caller received, in order, by name; thread-safe. */
struct Recorder final : MasterObserver
{
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::string> events;
    std::vector<MasterProgress> progresses;
    std::vector<MasterResult> masters;
    std::vector<StopResult> stops;
    std::vector<FitResult> fits;
    std::vector<std::pair<std::string, FailReason>> failures;
    std::vector<DamageResult> damages;

    void progress (const MasterProgress& p) override;
    void mastered (MasterResult result) override;
    void settled (SettledResult result) override;
    void damaged (DamageResult result) override;
    void stopped (StopResult result) override;
    void fitted (FitResult result) override;
    void failed (std::string text, FailReason reason) override;

    /** Waits until a `stopped`, `fitted` or `failed` has come. */
    void waitForEnd();

    /** The events but `progress`. */
    std::vector<std::string> results();
    /** The number of `stopped`, `fitted` and `failed` events. */
    int terminals();
};

/** A progress report of a stage at a fraction. */
MasterProgress progressAt (MasterStage stage, double fraction, double gradeFraction = 0.0);
} // namespace faketakes
