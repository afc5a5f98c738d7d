/*
 * Runs the update checker against a fake server, a fixed clock and a settings file of the test's
 * own, and checks what it decides, stores and reports. The fixture's config() ties these three
 * together; a test adjusts the copy it gets, builds a checker from it and pumps messages until the
 * outcome reaches a callback. The settings file is the state they share: the checker finds the
 * time of the last check, the newest version seen and the automatic-check switch there, and writes
 * outcomes back. Settings and server are therefore prepared before config() is called and the
 * checker is built.
 */
#include "appkit/UpdateChecker.h"
#include "appkit/VersionStamp.h"

#include "FakeUpdateServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel::appkit;
using namespace updatefixtures;

namespace
{
// A fixed clock: whether a check is due is decided to the millisecond.
constexpr std::int64_t rightNow = 1'800'000'000'000;
// 24 × 60 × 60 × 1000 ms, the same as the program's interval between automatic checks, so rightNow
// - aDay is the latest past time at which a check is due again.
constexpr std::int64_t aDay = 86'400'000;
// The site's form of answer; GitHub's, used further down, carries a "tag_name" instead. The tests
// run as version 1.0.0, so 1.2.0 is newer and 1.0.0 is the same.
const char* const newerReply = R"({"schema":1,"latest":"1.2.0","outdated":true})";
const char* const sameReply = R"({"schema":1,"latest":"1.0.0","outdated":false})";

/** Delivers messages until the condition holds, and what they post then; gives up after a
    minute so a broken checker fails the test instead of hanging it. */
bool deliverUntil (const std::function<bool()>& done)
{
    messagepump::deliverUntil (done);
    // A second round lets a surplus callback or a late notice arrive before the caller counts, so
    // that "exactly one" really is tested. The condition is then evaluated afresh for the result.
    messagepump::runPendingMessages();
    return done();
}

/** The outcomes a callback was handed. */
struct Outcomes
{
    std::vector<UpdateChecker::Result> got;

    UpdateChecker::Callback callback()
    {
        // The callback points at this object, so the Outcomes must stay where it is for as long as
        // the checker may still call back.
        return [this] (const UpdateChecker::Result& result) { got.push_back (result); };
    }
};

/** A settings file of this test only, in the temporary user folder, and a server to ask. */
class Checker : public ::testing::Test
{
protected:
    // The running test's name is part of the file name, so tests do not find each other's
    // settings. The path is declared before the settings because opening them needs it.
    Checker()
        : path (juce::File (tempuser::userFolder().string())
                    .getChildFile (juce::String ("updates-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml")),
          settings (std::make_unique<juce::PropertiesFile> (path, options()))
    {
    }

    ~Checker() override { path.deleteFile(); }

    static juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        // A negative delay turns JUCE's timed saving off. While the settings object lives, a
        // change reaches the disk by an explicit save, so onDisk() shows an outcome only if the
        // checker saved it.
        o.millisecondsBeforeSaving = -1;
        return o;
    }

    /** The program's configuration with this test's settings file, server and clock. */
    UpdateChecker::Config config()
    {
        auto c = updateCheckerConfig (brimvaleCard(), "1.0.0", [this] { return settings.get(); });
        // The factory comes from the server held at this moment. A test that replaces the server
        // has to do so before calling config(), or the checker would ask the old one.
        c.makeRequest = server->factory();
        c.clock = [] { return rightNow; };
        return c;
    }

    /** What the file on disk holds under the key; nullopt when it holds no such key. */
    std::optional<juce::String> onDisk (const juce::String& key) const
    {
        // Opens the file anew instead of asking the settings object in memory, which would also
        // show values that were set but not saved.
        juce::PropertiesFile reread (path, options());
        if (! reread.containsKey (key))
            return std::nullopt;
        return reread.getValue (key);
    }

    /** Runs one check through `start` and hands back its one outcome. */
    UpdateChecker::Result checkOnce (UpdateChecker& checker)
    {
        Outcomes outcomes;
        checker.start (outcomes.callback());
        EXPECT_TRUE (deliverUntil ([&] { return ! outcomes.got.empty(); }));
        EXPECT_EQ (outcomes.got.size(), 1u);
        // EXPECT is used above because ASSERT cannot return from a function with a result; when no
        // outcome came, a default Result avoids reading the front of an empty vector.
        return outcomes.got.empty() ? UpdateChecker::Result {} : outcomes.got.front();
    }

    juce::File path;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
};
} // namespace

TEST_F (Checker, ProgramConfigurationComesFromTheCard)
{
    // With a site product and an empty repo the program asks the site, not GitHub. The request
    // factory stays empty here; config() fills it in for the other tests.
    const auto c = updateCheckerConfig (brimvaleCard(), "1.0.0", {});
    EXPECT_EQ (c.repo, "");
    EXPECT_EQ (c.tagPrefix, "");
    EXPECT_EQ (c.productName, "Brimvale");
    EXPECT_EQ (c.version, "1.0.0");
    EXPECT_EQ (c.lastSeenKey, "updateLastSeenLatest");
    EXPECT_EQ (c.lastCheckKey, "updateLastCheckEpoch");
    EXPECT_EQ (c.autoCheckKey, "updateAutoCheck");
    EXPECT_EQ (c.intervalMs, aDay);
    EXPECT_EQ (c.timeoutMs, 5000);
    EXPECT_EQ (c.siteProduct, "brimvale");
    EXPECT_EQ (c.site, "https://pellory.com");
    EXPECT_EQ (c.productPage, "https://pellory.com/brimvale");
    EXPECT_FALSE (c.makeRequest);
    EXPECT_EQ (updateCheckerConfig (brimvaleCard(), "1.0.0", {}, "https://updates.example").site, "https://updates.example");
}

TEST_F (Checker, TimeOutIsKeptInRangeAndTheThreadIsNamedForTheProduct)
{
    const struct
    {
        // Time-outs are clamped to 1000 .. 30000 ms: 999 becomes 1000, 60000 becomes 30000, and
        // both limits themselves are kept.
        int given, kept;
    } cases[] = { { 200, 1000 }, { 999, 1000 }, { 1000, 1000 }, { 5000, 5000 }, { 30000, 30000 }, { 60000, 30000 } };
    for (const auto& one : cases)
    {
        auto c = config();
        c.timeoutMs = one.given;
        EXPECT_EQ (UpdateChecker (c).config().timeoutMs, one.kept) << one.given;
    }

    server->answer.status = 404;
    auto c = config();
    c.timeoutMs = 200;
    UpdateChecker checker (c);
    (void) checkOnce (checker);
    EXPECT_EQ (server->threadName(), "Brimvale UpdateChecker");
    ASSERT_EQ (server->requests().size(), 1u);
    // The clamped value has to reach the request too: 200 was configured, 1000 arrives.
    EXPECT_EQ (server->requests()[0].timeoutMs, 1000);
}

TEST_F (Checker, AutomaticCheckIsDueADayAfterTheLastOrWhenItsTimeMakesNoSense)
{
    const struct
    {
        // Due when at least a day has passed: exactly 86,400,000 ms starts a check, one
        // millisecond less does not. A time in the future, even by 1 ms, is also due, so a clock
        // that was set back cannot hold checks off. Text that is no number, a negative one or one
        // too large for 64 bits counts as no sensible time. The switch is on when absent, and off
        // it wins even over a check 30 days old.
        std::optional<juce::String> lastCheck;
        std::optional<bool> autoCheck;
        bool starts;
    } cases[] = {
        { juce::String (rightNow - aDay), std::nullopt, true },
        { juce::String (rightNow - aDay + 1), std::nullopt, false },
        { juce::String (rightNow), std::nullopt, false },
        { juce::String (rightNow + 1), std::nullopt, true },
        { juce::String (rightNow + 10 * aDay), std::nullopt, true },
        { std::nullopt, std::nullopt, true },
        { juce::String ("soon"), std::nullopt, true },
        { juce::String ("12abc"), std::nullopt, true },
        { juce::String (""), std::nullopt, true },
        { juce::String ("-5"), std::nullopt, true },
        { juce::String ("99999999999999999999999"), std::nullopt, true },
        { std::nullopt, true, true },
        { std::nullopt, false, false },
        { juce::String (rightNow - 30 * aDay), false, false },
    };
    for (const auto& one : cases)
    {
        settings->clear();
        if (one.lastCheck)
            settings->setValue ("updateLastCheckEpoch", *one.lastCheck);
        if (one.autoCheck)
            settings->setValue ("updateAutoCheck", *one.autoCheck);
        settings->saveIfNeeded();
        // A fresh server for each case starts the request count at zero. The 404 is enough, as
        // this test looks at whether a check starts and not at what it finds.
        server = std::make_shared<FakeServer>();
        server->answer.status = 404;

        Outcomes outcomes;
        {
            UpdateChecker checker (config());
            EXPECT_EQ (checker.maybeAutoCheck (outcomes.callback()), one.starts) << one.lastCheck.value_or ("(none)");
            if (one.starts)
            {
                EXPECT_TRUE (deliverUntil ([&] { return ! outcomes.got.empty(); }));
            }
        }
        EXPECT_EQ (outcomes.got.size(), one.starts ? 1u : 0u);
        EXPECT_EQ (server->requests().size(), one.starts ? 1u : 0u);
        if (one.starts)
        {
            EXPECT_EQ (settings->getValue ("updateLastCheckEpoch"), juce::String (rightNow)) << "the site was reached";
        }
    }

    auto noSettings = config();
    // Here the settings function exists but returns null: nothing tells when the last check was,
    // and no automatic check starts. The server is still that of the last case, which started
    // nothing, so its request list must stay empty.
    noSettings.settings = [] { return nullptr; };
    UpdateChecker without (noSettings);
    EXPECT_FALSE (without.maybeAutoCheck ({}));
    EXPECT_FALSE (without.hasNewerRelease());
    EXPECT_TRUE (server->requests().empty());
}

TEST_F (Checker, StoredNewestVersionIsForgottenOnceItIsNoLongerNewer)
{
    const struct
    {
        const char* stored;
        bool kept;
    } cases[] = { { "1.0.0", false }, { "0.9.0", false }, { "nonsense", false }, { "1.0.1", true }, { "v2.0.0", true } };
    for (const auto& one : cases)
    {
        // Written by another settings object, as the running program finds what it stored before.
        {
            // The fixture's settings object was loaded before this write, so the checker sees the
            // value only by reading the file again.
            juce::PropertiesFile earlier (path, options());
            earlier.setValue ("updateLastSeenLatest", one.stored);
            earlier.saveIfNeeded();
        }
        const UpdateChecker checker (config());
        EXPECT_EQ (checker.hasNewerRelease(), one.kept) << one.stored;
        // Equal, older and unreadable versions are removed from the file, not just ignored. A kept
        // one stays as it was written, "v" included.
        EXPECT_EQ (onDisk ("updateLastSeenLatest"), one.kept ? std::optional<juce::String> (one.stored) : std::nullopt)
            << one.stored;
    }
    EXPECT_TRUE (server->requests().empty()) << "construction starts no check";
}

TEST_F (Checker, OutcomeIsStoredAndHandedToTheCallback)
{
    const struct
    {
        const char* what;
        bool gitHub;
        int status;
        const char* body;
        bool found, newer;
        // Each case begins with 1.0.5 stored, which is newer than the running 1.0.0. A newer
        // release replaces it, an equal one removes it, and a missing or rejected answer leaves it
        // alone. The time is stored after any of the site's answers, but for GitHub only when the
        // answer held a usable release.
        std::optional<juce::String> lastSeen;
        bool timeStored;
    } cases[] = {
        { "newer", false, 200, newerReply, true, true, "1.2.0", true },
        { "same", false, 200, sameReply, true, false, std::nullopt, true },
        { "site missing", false, 404, "", false, false, "1.0.5", true },
        { "site rejected", false, 200, "{}", false, false, "1.0.5", true },
        { "github newer", true, 200, R"({"tag_name":"v1.1.0"})", true, true, "1.1.0", true },
        { "github same", true, 200, R"({"tag_name":"v1.0.0"})", true, false, std::nullopt, true },
        { "github missing", true, 404, "", false, false, "1.0.5", false },
        { "github rejected", true, 200, R"({"tag_name":"next"})", false, false, "1.0.5", false },
    };
    for (const auto& one : cases)
    {
        settings->clear();
        settings->setValue ("updateLastSeenLatest", "1.0.5");
        settings->saveIfNeeded();
        server = std::make_shared<FakeServer>();
        server->answer.status = one.status;
        server->answer.body = one.body;
        auto c = config();
        if (one.gitHub)
        {
            // An empty site product together with a repo makes the checker ask GitHub.
            c.siteProduct = {};
            c.repo = "pellory/brimvale";
        }

        UpdateChecker checker (c);
        const auto result = checkOnce (checker);
        EXPECT_EQ (result.found, one.found) << one.what;
        EXPECT_EQ (result.newer, one.newer) << one.what;
        // A 404 or an unusable body is still an answer, so all eight cases count as reached.
        EXPECT_TRUE (result.reached) << one.what;
        EXPECT_EQ (onDisk ("updateLastSeenLatest"), one.lastSeen) << one.what;
        EXPECT_EQ (onDisk ("updateLastCheckEpoch"),
                   one.timeStored ? std::optional<juce::String> (juce::String (rightNow)) : std::nullopt)
            << one.what;
        // This follows the stored version and not the latest result: after "site missing" the
        // result is not newer, yet the checker still knows of 1.0.5.
        EXPECT_EQ (checker.hasNewerRelease(), one.lastSeen.has_value()) << one.what;
    }
}

// What the checker answers about a newer release changes only with a check's outcome, so its
// listeners are told of a changed answer, once, by the time the callback runs, and of nothing
// else; a stamp of the checker shows the change then, with no timer of its own.
TEST_F (Checker, ListenersAndItsStampHearOfAChangedAnswerOnly)
{
    struct Counting final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++told; }
        int told = 0;
    };
    const struct
    {
        const char* what;
        const char* seenBefore;
        const char* body;
        bool newerAfter;
    } cases[] = {
        { "found newer", "", newerReply, true },
        { "updated past it", "1.0.5", sameReply, false },
        { "still newer", "1.0.5", newerReply, true },
        { "still current", "", sameReply, false },
    };
    for (const auto& one : cases)
    {
        settings->clear();
        if (*one.seenBefore != 0)
            settings->setValue ("updateLastSeenLatest", one.seenBefore);
        settings->saveIfNeeded();
        server = std::make_shared<FakeServer>();
        server->answer.body = one.body;
        UpdateChecker checker (config());
        vantrel::appkit::VersionStamp stamp (checker, "Standalone");
        Counting listener;
        checker.addChangeListener (&listener);
        const bool newerBefore = checker.hasNewerRelease();
        ASSERT_EQ (stamp.hasNewer(), newerBefore) << one.what;

        int toldAtCallback = -1;
        // Starts as the opposite of the expected answer, so the check below fails unless the
        // callback really read the stamp.
        bool stampAtCallback = ! one.newerAfter;
        checker.start ([&] (const UpdateChecker::Result&) {
            // Both values are taken inside the callback; read later, a notice that came too late
            // would look punctual.
            toldAtCallback = listener.told;
            stampAtCallback = stamp.hasNewer();
        });
        ASSERT_TRUE (deliverUntil ([&] { return toldAtCallback >= 0; })) << one.what;
        EXPECT_EQ (checker.hasNewerRelease(), one.newerAfter) << one.what;
        // One notice when the answer flips, as in the first two cases (false to true, true to
        // false), and none in the last two, where it stays the same.
        EXPECT_EQ (toldAtCallback, newerBefore != one.newerAfter ? 1 : 0) << one.what;
        EXPECT_EQ (listener.told, toldAtCallback) << one.what;
        EXPECT_EQ (stampAtCallback, one.newerAfter) << one.what;
        // The listener is destroyed before the checker, which must not be left holding a pointer
        // to it.
        checker.removeChangeListener (&listener);
    }
}

TEST_F (Checker, WithoutASettingsFileTheCallbackIsStillCalled)
{
    server->answer.body = newerReply;
    auto c = config();
    // An empty function, unlike one returning null. A check started by hand still reports what the
    // reply says, but with nowhere to store 1.2.0 the checker knows of no newer release
    // afterwards.
    c.settings = {};
    UpdateChecker checker (c);
    const auto result = checkOnce (checker);
    EXPECT_TRUE (result.found && result.newer);
    EXPECT_FALSE (checker.hasNewerRelease());
}

TEST_F (Checker, SecondStartWhileRunningTakesOverTheCallback)
{
    server->answer.body = newerReply;
    server->answer.holds = true;
    UpdateChecker checker (config());

    Outcomes first, second;
    checker.start (first.callback());
    // Waits until the first request is at the server, which holds its reply, so the second start
    // certainly falls into a running check.
    ASSERT_TRUE (server->waitForConnect());
    checker.start (second.callback());
    server->letGo();
    EXPECT_TRUE (deliverUntil ([&] { return ! second.got.empty(); }));
    messagepump::runPendingMessages();

    EXPECT_TRUE (first.got.empty());
    ASSERT_EQ (second.got.size(), 1u);
    EXPECT_TRUE (second.got[0].found);
    EXPECT_EQ (server->requests().size(), 1u) << "the second start began no check of its own";

    // Once the outcome is handed over, the checker is idle and a start begins a new check.
    const auto again = checkOnce (checker);
    EXPECT_TRUE (again.found);
    EXPECT_EQ (server->requests().size(), 2u);
}

TEST_F (Checker, StartFromTheCallbackBeginsTheNextCheck)
{
    server->answer.body = newerReply;
    UpdateChecker checker (config());
    Outcomes later;
    int calls = 0;
    checker.start ([&] (const UpdateChecker::Result&)
    {
        ++calls;
        // This works because the checker is idle again before it calls back. If it still counted
        // as running, this start would only swap the callback and the server would see one request
        // instead of two.
        checker.start (later.callback());
    });
    EXPECT_TRUE (deliverUntil ([&] { return ! later.got.empty(); }));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (server->requests().size(), 2u);
}

TEST_F (Checker, DestroyedDuringAHungRequestItCancelsItAndCallsNoCallback)
{
    server->answer.body = newerReply;
    // The reply is never let go in this test, so the request can end only by being cancelled or
    // timing out.
    server->answer.holds = true;
    auto c = config();
    c.timeoutMs = 1000;
    Outcomes outcomes;
    auto checker = std::make_unique<UpdateChecker> (c);
    checker->start (outcomes.callback());
    ASSERT_TRUE (server->waitForConnect());

    const auto before = juce::Time::getMillisecondCounter();
    checker.reset();
    const auto took = juce::Time::getMillisecondCounter() - before;
    // The bound is the checker's promise, time-out plus 3 s; a cancelled request returns at once.
    EXPECT_LT (took, 1000u + 3000u);
    EXPECT_TRUE (server->cancelled);

    messagepump::runPendingMessages();
    EXPECT_TRUE (outcomes.got.empty());
    // No answer arrived, so no check time is stored and the next automatic check remains due.
    EXPECT_EQ (onDisk ("updateLastCheckEpoch"), std::nullopt);
}
