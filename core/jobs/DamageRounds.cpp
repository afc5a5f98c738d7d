/*
 * Runs a bisection over ceiling loudness: the static functions read or advance a RoundRecord,
 * while the members own the takes and the callbacks. start makes take 0 and leaves it in current;
 * step grades it, opens the record and repeats nextDrive, makeTake and addTry until nextDrive
 * gives NaN, then stops on the try chooseTry names. Index i in step's takes vector and in
 * record.tries mean the same try. Each path to an end first claims the atomic ended flag by
 * exchange, so the caller gets a single stopped or failed.
 */
#include "core/jobs/DamageRounds.h"

#include "core/jobs/FailReason.h"
#include "core/jobs/MasterJob.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageTexts.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace tamblet::brimvale
{
namespace
{
using vantrel::session::MessageUnit;

// Stands for "no value" throughout: no further ceiling, no damage, no loudness. Comparisons with
// it are false, which several conditions below rely on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Bisecting stops once the interval is this narrow: a finer ceiling is not heard.
constexpr double narrowestInterval = 0.15;
// Damages this close to the least seen count as equally good, so the louder take is kept.
constexpr double nearLeast = 0.02;

std::string loudnessText (double lufs)
{
    return vantrel::session::formatNumberEnglish (lufs, MessageUnit::lufs, 1);
}

std::string damageText (double damage)
{
    return vantrel::session::formatNumberEnglish (damage, MessageUnit::none, 2);
}

// A try that could not be made is recorded with a NaN loudness, so a finite loudness marks one
// that exists.
bool counted (const RoundTry& roundTry) noexcept
{
    return std::isfinite (roundTry.madeLufs);
}

// Whether any made try passed, and the least finite damage among the made tries.
std::pair<bool, double> passedAndLeast (const RoundRecord& record) noexcept
{
    bool anyPassed = false;
    double least = nan;

    for (int i = 0; i < record.count; ++i)
    {
        const RoundTry& t = record.tries[static_cast<std::size_t> (i)];

        if (! counted (t))
            continue;
        anyPassed = anyPassed || t.passed;
        // The negated comparison also holds while least is still NaN, so the first finite damage
        // is taken; a plain less-than would leave least NaN for good.
        if (std::isfinite (t.damage) && ! (t.damage >= least))
            least = t.damage;
    }
    return { anyPassed, least };
}
} // namespace

DamageRounds::DamageRounds (double limit, std::shared_ptr<MasterObserver> caller, std::shared_ptr<std::atomic<bool>> flag,
                            TakeMaker maker)
    : damageLimit (limit), observer (std::move (caller)), cancel (std::move (flag)), makeTake (std::move (maker))
{
}

DamageRounds::~DamageRounds() = default;

bool DamageRounds::start()
{
    auto relay = std::make_shared<Relay> (observer, 0);
    current = makeTake (nan, relay);

    if (current != nullptr && current->run())
    {
        current->finish();
        return true;
    }

    // The relay has only held what the take reported, so the failure must be passed on here. If
    // nothing was held, for instance because makeTake returned null without reporting, the caller
    // gets the cancellation text.
    current.reset();
    if (! ended.exchange (true))
        relay->reportFailure();
    return false;
}

void DamageRounds::step()
{
    // Moving the take out leaves current null, so a second call returns at once.
    std::unique_ptr<DamageTake> first = std::move (current);

    if (first == nullptr || ended)
        return;

    // A null flag means the search cannot be cancelled.
    const auto isCancelled = [this] { return cancel != nullptr && cancel->load(); };
    std::vector<std::unique_ptr<DamageTake>> takes;

    try
    {
        const bool graded = first->grade();

        if (! graded && isCancelled())
        {
            first.reset();
            cancelled();
            return;
        }

        if (graded && first->asIs())
        {
            first->announce();
            stopOn (*first, 0, {});
            return;
        }

        // A first take whose grading failed is delivered as it is, ungraded, rather than left
        // without an end: the caller counts a search done only at its `stopped` or `failed`.
        RoundRecord record;
        open (record, damageLimit, first->startLufs(), first->deliveredLufs(), first->integratedLufs(),
              graded ? first->damage() : nan);

        // NaN this early means no second take is worth making: the first passed, has no finite
        // damage, or leaves too narrow an interval. The report then travels as the take's notes,
        // so the stop gets an empty list.
        if (std::isnan (nextDrive (record)))
        {
            for (std::string& line : report (record, damageLimit))
                first->addNote (std::move (line));
            first->announce();
            stopOn (*first, 0, {});
            return;
        }

        first->announce();
        takes.push_back (std::move (first));

        while (std::isfinite (nextDrive (record)))
        {
            if (isCancelled())
            {
                takes.clear();
                cancelled();
                return;
            }

            // The count before addTry is the index the new try will have, so progress carries the
            // right take number.
            auto relay = std::make_shared<Relay> (observer, tries (record));
            std::unique_ptr<DamageTake> take;
            bool made = false;

            try
            {
                // The record stays unchanged until addTry, which calls nextDrive again and so
                // stores exactly the ceiling asked for here.
                take = makeTake (nextDrive (record), relay);
                made = take != nullptr && take->run() && take->grade();
            }
            catch (const std::exception&)
            {
                // A try that throws is one that could not be made; the first take still stands.
                made = false;
            }

            if (made)
            {
                addTry (record, take->integratedLufs(), take->damage());
                takes.push_back (std::move (take));
            }
            else
            {
                take.reset();
                if (isCancelled())
                {
                    takes.clear();
                    cancelled();
                    return;
                }
                // The NaN loudness moves the upper bound down to this ceiling, so the next try is
                // asked lower. The null entry after it keeps takes and record.tries aligned.
                addTry (record, nan, nan);
                takes.push_back (nullptr);
            }

            // Only the current choice and, while nothing passed, the takes near the least damage
            // can still be kept: the others' audio is let go at once.
            const auto [anyPassed, least] = passedAndLeast (record);
            const int choice = chooseTry (record);

            // Letting a take go is final. That holds because least can only fall, so a take
            // outside the band cannot re-enter it, and after a pass only passing tries are chosen.
            // With limit 1.0 and damages 2.0, 1.51 and 1.50, take 0 goes after the second try and
            // the other two both stay.
            for (std::size_t i = 0; i < takes.size(); ++i)
            {
                const RoundTry& t = tryAt (record, static_cast<int> (i));
                const bool nearBest = ! anyPassed && counted (t) && std::isfinite (t.damage) && t.damage <= least + nearLeast;

                if (static_cast<int> (i) != choice && ! nearBest)
                    takes[i].reset();
            }
        }

        if (isCancelled())
        {
            takes.clear();
            cancelled();
            return;
        }

        const int choice = chooseTry (record);
        const auto at = static_cast<std::size_t> (choice);

        if (at < takes.size() && takes[at] != nullptr)
        {
            stopOn (*takes[at], choice, report (record, damageLimit));
        }
        else if (! ended.exchange (true))
        {
            // The choice always keeps its take; should it not, the caller still sees the end.
            StopResult result;
            result.choice = choice;
            observer->stopped (std::move (result));
        }
        // Cleared only after the stop, which still uses the chosen take.
        takes.clear();
    }
    catch (const std::exception& error)
    {
        takes.clear();
        first.reset();
        if (! ended.exchange (true))
            observer->failed (failureText (error), FailReason::other);
    }
}

// Leaves both current null and ended set, so a later step would do nothing.
void DamageRounds::dropped()
{
    current.reset();
    cancelled();
}

void DamageRounds::cancelled()
{
    if (! ended.exchange (true))
        observer->failed (vantrel::session::coreText (failKeys::cancelled), FailReason::other);
}

// Claims the end before stopping the take; if an end was already reported, the lines are discarded
// and the take is left alone.
void DamageRounds::stopOn (DamageTake& take, int choice, std::vector<std::string> lines)
{
    if (! ended.exchange (true))
        take.stop (choice, std::move (lines));
}

std::vector<std::string> DamageRounds::report (const RoundRecord& record, double limit)
{
    std::vector<std::string> lines;

    for (int i = 0; i < record.count; ++i)
    {
        const RoundTry& t = record.tries[static_cast<std::size_t> (i)];
        std::string line = "Damage stop, try " + std::to_string (i) + ": ";

        if (std::isnan (t.madeLufs))
        {
            line += "not made";
        }
        else
        {
            line += loudnessText (t.madeLufs);
            if (std::isfinite (t.askedLufs))
                line += " under a " + loudnessText (t.askedLufs) + " ceiling";
            line += ", damage " + damageText (t.damage) + " (max " + damageText (limit) + ")";
        }
        lines.push_back (std::move (line));
    }

    // Indexed by verdict, so the order and number of entries must follow its return values 0 to 5.
    static constexpr const char* phrases[] = {
        "Damage stop: within the max,",
        "Damage stop: within the max,",
        "Damage stop: not graded,",
        "Damage stop: lowered,",
        "Damage stop: over the max at every try, the least damage,",
        "Damage stop: a floor, the damage hardly fell,",
    };
    lines.push_back (std::string (phrases[verdict (record)]) + " try " + std::to_string (chooseTry (record)) + " delivered");
    return lines;
}

void DamageRounds::open (RoundRecord& record, double limit, double startLufs, double askedLufs, double madeLufs,
                         double damage) noexcept
{
    // Starts from a blank record, so nothing from an earlier search survives. With limit 1.0,
    // start -16, reached -10 and damage 2.0, the interval is -16 to -10 and the first try is asked
    // at -13.
    record = RoundRecord {};
    record.damageLimit = limit;
    record.low = startLufs;
    record.high = madeLufs;
    record.tries[0] = { askedLufs, madeLufs, damage, std::isfinite (damage) && limit >= damage };
    record.count = 1;
    record.floor = false;
}

// Moves one end of the interval to the asked ceiling, not to the loudness made. From -16 to -10, a
// pass at -13 raises low to -13 and the next ceiling is -11.5; a failure lowers high to -13 and
// the next is -14.5.
void DamageRounds::addTry (RoundRecord& record, double madeLufs, double damage) noexcept
{
    const double asked = nextDrive (record);

    // Also protects the array: nextDrive gives NaN once the record is full, so the write below
    // stays within maxTries.
    if (std::isnan (asked))
        return;

    const bool passed = std::isfinite (damage) && damage <= record.damageLimit;
    record.tries[static_cast<std::size_t> (record.count)] = { asked, madeLufs, damage, passed };
    ++record.count;

    // A take that could not be made counts as too loud.
    if (passed)
        record.low = asked;
    else
        record.high = asked;

    // Only the second entry can reveal a floor, and only with a finite damage. Lowering must
    // remove at least a fifth of the excess over the limit, and no less than 0.05. With limit 1.0
    // and first damage 2.0 the threshold is 0.2, so 1.9 sets the floor and 1.7 does not; a damage
    // that rose sets it too.
    if (record.count == 2 && ! passed && std::isfinite (damage))
    {
        const double first = record.tries[0].damage;
        double hardly = 0.2 * (first - record.damageLimit);

        if (std::isnan (hardly))
            hardly = 0.05;
        if (std::max (0.05, hardly) > first - damage)
            record.floor = true;
    }
}

double DamageRounds::nextDrive (const RoundRecord& record) noexcept
{
    const RoundTry& first = record.tries[0];

    // A floor ends the search here, as does a full record.
    if (record.count < 1 || record.count > RoundRecord::maxTries - 1 || record.floor)
        return nan;
    if (! std::isfinite (record.damageLimit) || ! std::isfinite (first.damage) || first.passed)
        return nan;
    // Written as a negated greater-than so that a reversed interval, where the first take came out
    // below the start loudness, ends the search too.
    if (! std::isfinite (record.low) || ! std::isfinite (record.high) || ! (record.high - record.low > narrowestInterval))
        return nan;
    return record.low + (record.high - record.low) * 0.5;
}

int DamageRounds::chooseTry (const RoundRecord& record) noexcept
{
    // Lowering hardly helped, so the first and louder take is kept although it is over the limit.
    if (record.floor)
        return 0;

    int loudestPassed = -1;
    bool anyDamage = false;

    for (int i = 0; i < record.count; ++i)
    {
        const RoundTry& t = record.tries[static_cast<std::size_t> (i)];

        if (! counted (t))
            continue;
        anyDamage = anyDamage || std::isfinite (t.damage);
        // Compares the loudness reached, not the ceiling asked. The strict comparison keeps the
        // earlier try on a tie.
        if (t.passed && (loudestPassed < 0 || t.madeLufs > record.tries[static_cast<std::size_t> (loudestPassed)].madeLufs))
            loudestPassed = i;
    }

    if (loudestPassed >= 0)
        return loudestPassed;
    if (! anyDamage)
        return 0;

    // Nothing passed, so the loudest try within nearLeast of the smallest damage wins. With
    // damages 2.00, 1.51 and 1.50 the bound is 1.52, and try 1 is kept over try 2 if it is louder.
    const double least = passedAndLeast (record).second;
    int loudestNear = -1;

    for (int i = 0; i < record.count; ++i)
    {
        const RoundTry& t = record.tries[static_cast<std::size_t> (i)];

        if (! counted (t) || ! std::isfinite (t.damage) || ! (t.damage <= least + nearLeast))
            continue;
        if (loudestNear < 0 || t.madeLufs > record.tries[static_cast<std::size_t> (loudestNear)].madeLufs)
            loudestNear = i;
    }
    return std::max (loudestNear, 0);
}

// The order of the tests matters: an ungraded first take also counts as not passed, so it must be
// recognised before the later cases.
int DamageRounds::verdict (const RoundRecord& record) noexcept
{
    if (record.count < 1 || ! std::isfinite (record.damageLimit))
        return 0;
    if (std::isnan (record.tries[0].damage))
        return 2;
    if (record.tries[0].passed)
        return 1;
    if (record.floor)
        return 5;
    // Starts at 1 because the first try is already known to have failed.
    for (int i = 1; i < record.count; ++i)
        if (record.tries[static_cast<std::size_t> (i)].passed)
            return 3;
    return 4;
}

int DamageRounds::tries (const RoundRecord& record) noexcept
{
    return record.count;
}

const RoundTry& DamageRounds::tryAt (const RoundRecord& record, int index) noexcept
{
    // An empty record gives last 0, so the result is the default first entry and not an index of
    // -1.
    const int last = std::clamp (record.count - 1, 0, RoundRecord::maxTries - 1);
    return record.tries[static_cast<std::size_t> (std::clamp (index, 0, last))];
}

DamageRounds::Relay::Relay (std::shared_ptr<MasterObserver> observer, int index)
    : caller (std::move (observer)), take (index)
{
}

// Works on a copy because the message arrives const; the take's own index is replaced by the one
// this relay was given.
void DamageRounds::Relay::progress (const MasterProgress& progress)
{
    MasterProgress copy = progress;
    copy.take = take;
    // Every take after the first belongs to a master the caller already has.
    copy.complete = progress.complete || take > 0;
    caller->progress (copy);
}

void DamageRounds::Relay::mastered (MasterResult result)
{
    caller->mastered (std::move (result));
}

void DamageRounds::Relay::settled (SettledResult result)
{
    caller->settled (std::move (result));
}

void DamageRounds::Relay::damaged (DamageResult result)
{
    caller->damaged (std::move (result));
}

void DamageRounds::Relay::stopped (StopResult result)
{
    caller->stopped (std::move (result));
}

void DamageRounds::Relay::fitted (FitResult)
{
}

// Keeps only the latest failure. step does not ask a later try's relay to report, so that failure
// ends with the relay.
void DamageRounds::Relay::failed (std::string text, FailReason reason)
{
    const std::lock_guard<std::mutex> lock (mutex);
    held = std::make_pair (std::move (text), reason);
}

void DamageRounds::Relay::reportFailure()
{
    // Takes the failure out under the lock but calls the caller after releasing it, so a callback
    // that reaches failed again cannot deadlock on the mutex.
    std::optional<std::pair<std::string, FailReason>> failure;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        failure.swap (held);
    }

    if (failure.has_value())
        caller->failed (std::move (failure->first), failure->second);
    else
        caller->failed (vantrel::session::coreText (failKeys::cancelled), FailReason::other);
}
} // namespace tamblet::brimvale
