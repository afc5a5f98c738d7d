/*
 * Plays scripted takes to a search and records both sides of the exchange. The maker numbers each
 * take and opens its rows in the shared Takes; the take then logs its notes and calls there and
 * sends its scripted results to its observer. Recorder stores what reaches the search's caller and
 * wakes a waiting test once an ending event arrives. Takes and Recorder each guard their data with
 * their own mutex.
 */
#include "FakeTakes.h"

#include "core/messages/CoreTexts.h"

#include <stdexcept>

namespace faketakes
{
namespace
{
// The score is the damage negated: 1.5 gives grade 3 and a score of -1.5. NaN, the script's
// default, is the one value unequal to itself, so it leaves the result as constructed.
DamageResult damageOf (double damage)
{
    DamageResult result;
    if (damage == damage)
    {
        result.grade = 3;
        result.score = DamageScore { -damage, std::nullopt };
    }
    return result;
}
} // namespace

FakeTake::FakeTake (Script s, std::shared_ptr<MasterObserver> o, std::shared_ptr<Takes> t, int n)
    : script (std::move (s)), observer (std::move (o)), takes (std::move (t)), number (n)
{
    const std::lock_guard<std::mutex> lock (takes->mutex);
    takes->alive.insert (number);
}

FakeTake::~FakeTake()
{
    // Erasing the number here lets the snapshots of `alive` show which takes the search still held
    // at that moment.
    const std::lock_guard<std::mutex> lock (takes->mutex);
    takes->alive.erase (number);
}

// The hook runs first, so it can act before any event is sent. A throwing script sends neither
// progress nor a failure, and a failing one with an empty text returns false silently.
bool FakeTake::run()
{
    if (script.onRun)
        script.onRun();
    if (script.throws)
        throw std::runtime_error ("the take threw");
    for (const MasterProgress& p : script.runProgress)
        observer->progress (p);
    if (! script.runs && ! script.failure.empty())
        observer->failed (script.failure, FailReason::other);
    return script.runs;
}

bool FakeTake::grade()
{
    if (script.onGrade)
        script.onGrade();
    for (const MasterProgress& p : script.gradeProgress)
        observer->progress (p);
    // Unlike `run`, a failed grade always reports, and with the cancel text instead of the
    // script's.
    if (! script.grades)
        observer->failed (vantrel::session::coreText ("failCancelled"), FailReason::other);
    return script.grades;
}

void FakeTake::addNote (std::string line)
{
    const std::lock_guard<std::mutex> lock (takes->mutex);
    // The row exists because the maker added it before building the take; a take built directly
    // needs its rows added first.
    takes->notes[static_cast<std::size_t> (number)].push_back (std::move (line));
}

// Takes the mutex itself, so a caller must not already hold it.
void FakeTake::call (std::string name)
{
    const std::lock_guard<std::mutex> lock (takes->mutex);
    takes->calls[static_cast<std::size_t> (number)].push_back (std::move (name));
}

void FakeTake::finish()
{
    call ("finish");
    MasterResult result;
    result.integratedLufs = script.integratedLufs;
    observer->mastered (std::move (result));
    observer->settled ({});
}

void FakeTake::announce()
{
    call ("announce");
    observer->damaged (damageOf (script.damage));
}

void FakeTake::stop (int choice, std::vector<std::string> lines)
{
    call ("stop " + std::to_string (choice));
    {
        // The lock covers only the snapshot and is released before the observer is called. A later
        // stop overwrites the set.
        const std::lock_guard<std::mutex> lock (takes->mutex);
        takes->aliveAtStop = takes->alive;
    }

    StopResult result;
    result.choice = choice;
    // A positive choice delivers a master that carries the lines and the damage; 0 or less
    // delivers the lines alone, with no master.
    if (choice > 0)
    {
        MasterResult master;
        master.integratedLufs = script.integratedLufs;
        for (std::string& line : lines)
            master.lines.push_back ({ 0.0, std::move (line) });
        result.master = std::move (master);
        result.damage = damageOf (script.damage);
    }
    else
    {
        for (std::string& line : lines)
            result.lines.push_back ({ 0.0, std::move (line) });
    }
    observer->stopped (std::move (result));
}

std::function<std::unique_ptr<DamageTake> (double, std::shared_ptr<MasterObserver>)>
maker (std::shared_ptr<Takes> takes, std::function<Script (double asked, int number)> scriptFor)
{
    return [takes, scriptFor] (double asked, std::shared_ptr<MasterObserver> observer) -> std::unique_ptr<DamageTake>
    {
        int number = 0;
        {
            const std::lock_guard<std::mutex> lock (takes->mutex);
            // The count before the push is the number, so the first take is 0. The new take is not
            // yet in `alive`: if take 0 is still held, take 1 records {0}.
            number = static_cast<int> (takes->asked.size());
            takes->asked.push_back (asked);
            takes->aliveAtMake.push_back (takes->alive);
            takes->notes.emplace_back();
            takes->calls.emplace_back();
        }
        // Built outside the lock, because the constructor locks the same mutex.
        return std::make_unique<FakeTake> (scriptFor (asked, number), std::move (observer), takes, number);
    };
}

void Recorder::progress (const MasterProgress& p)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("progress");
    progresses.push_back (p);
}

void Recorder::mastered (MasterResult result)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("mastered");
    masters.push_back (std::move (result));
}

void Recorder::settled (SettledResult)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("settled");
}

void Recorder::damaged (DamageResult result)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("damaged");
    damages.push_back (std::move (result));
}

void Recorder::stopped (StopResult result)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("stopped");
    stops.push_back (std::move (result));
    ended.notify_all();
}

void Recorder::fitted (FitResult result)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("fitted");
    fits.push_back (std::move (result));
    ended.notify_all();
}

void Recorder::failed (std::string text, FailReason reason)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back ("failed");
    failures.emplace_back (std::move (text), reason);
    ended.notify_all();
}

void Recorder::waitForEnd()
{
    std::unique_lock<std::mutex> lock (mutex);
    // The condition is tested before sleeping, so an end that came earlier returns at once. There
    // is no time limit: a search that never ends blocks the test.
    ended.wait (lock, [this] { return ! stops.empty() || ! fits.empty() || ! failures.empty(); });
}

std::vector<std::string> Recorder::results()
{
    const std::lock_guard<std::mutex> lock (mutex);
    std::vector<std::string> out;
    for (const std::string& e : events)
        if (e != "progress")
            out.push_back (e);
    return out;
}

// Counts instead of stopping at the first, so a search that ended twice shows as 2.
int Recorder::terminals()
{
    const std::lock_guard<std::mutex> lock (mutex);
    int n = 0;
    for (const std::string& e : events)
        n += e == "stopped" || e == "fitted" || e == "failed" ? 1 : 0;
    return n;
}

MasterProgress progressAt (MasterStage stage, double fraction, double gradeFraction)
{
    MasterProgress p;
    p.stage = stage;
    p.fraction = fraction;
    p.gradeFraction = gradeFraction;
    return p;
}
} // namespace faketakes
