/*
 * Pins the build record compiled into the program: version, commit, build time and the list of
 * components, looked up by name. The last test follows the core's version from that record into
 * the help notes. Version texts are written out here, so they change together with the release;
 * those of JUCE and SQLite are taken from the libraries' own headers.
 */
#include "core/jobs/BuildInfo.h"
#include "core/messages/HelpNotes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <string>

using namespace vantrel::session;

namespace
{
// Accepts exactly count characters, lower case only; a capital "A" fails.
bool hexDigits (std::string_view text, std::size_t count)
{
    return text.size() == count && text.find_first_not_of ("0123456789abcdef") == std::string_view::npos;
}
} // namespace

TEST (BuildInfo, TheRecordAndItsForms)
{
    const BuildInfo& b = buildInfo();
    EXPECT_EQ (b.version, "v1.0.0");
    EXPECT_EQ (b.channel, "release");
    EXPECT_TRUE (hexDigits (b.commit, 7)) << b.commit;

    // YYYYMMDDhhmmss of a plausible time.
    const std::uint64_t t = b.builtAt;
    // Cuts digits out of a 14-digit number, counted from the left. part (4, 2) divides by ten 14 -
    // 4 - 2 = 8 times and keeps two digits: 20240315101530 becomes 202403 and then 3, the month.
    const auto part = [t] (int from, int digits) {
        std::uint64_t v = t;
        for (int i = 0; i < 14 - from - digits; ++i)
            v /= 10;
        std::uint64_t m = 1;
        for (int i = 0; i < digits; ++i)
            m *= 10;
        return static_cast<int> (v % m);
    };
    // These two bounds also guarantee the 14 digits that part counts on.
    EXPECT_GE (t, 20240101000000ull);
    EXPECT_LT (t, 100000000000000ull);
    EXPECT_TRUE (part (4, 2) >= 1 && part (4, 2) <= 12) << t;
    EXPECT_TRUE (part (6, 2) >= 1 && part (6, 2) <= 31) << t;
    EXPECT_LE (part (8, 2), 23) << t;
    EXPECT_LE (part (10, 2), 59) << t;
    // 60 is allowed for a leap second.
    EXPECT_LE (part (12, 2), 60) << t;
}

TEST (BuildInfo, ComponentsByExactName)
{
    const BuildInfo& b = buildInfo();
    const char* const names[] = { "vantrel-mastering-core", "vantrel-core", "vantrel-appkit", "JUCE", "SQLite" };
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ (b.components.size(), std::size (names));
    for (std::size_t i = 0; i < b.components.size(); ++i)
    {
        EXPECT_EQ (b.components[i].name, names[i]);
        EXPECT_EQ (b.components[i].pinning, "pin");
        // The lookup returns the address of the entry inside the record, not of a copy.
        EXPECT_EQ (b.component (names[i]), &b.components[i]);
    }
    // The first three components carry the record's own commit with a "g" in front: "abc1234"
    // appears as "gabc1234".
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::string_view commit = b.components[i].commit;
        EXPECT_EQ (commit.substr (0, 1), "g");
        EXPECT_EQ (commit.substr (1), b.commit);
    }
    EXPECT_EQ (b.component ("vantrel-mastering-core")->version, "v0.25.0");
    EXPECT_EQ (b.component ("vantrel-core")->version, "v0.72.0");
    EXPECT_EQ (b.component ("vantrel-appkit")->version, "v0.36.0");

    // Another case, a trailing blank or an empty name finds nothing and gives null.
    EXPECT_EQ (b.component ("juce"), nullptr);
    EXPECT_EQ (b.component ("JUCE "), nullptr);
    EXPECT_EQ (b.component (""), nullptr);
    ASSERT_NE (b.component ("JUCE"), nullptr);
    // The JUCE this build compiles and links, as its own headers number it.
    EXPECT_EQ (b.component ("JUCE")->version, std::to_string (JUCE_MAJOR_VERSION) + "." + std::to_string (JUCE_MINOR_VERSION) + "."
                                                  + std::to_string (JUCE_BUILDNUMBER));
    EXPECT_EQ (b.component ("JUCE")->commit, "");
    EXPECT_EQ (b.component ("SQLite")->version, SQLITE_VERSION);
}

TEST (BuildInfo, TheCoresVersionTextOfTheHelpNotes)
{
    const BuildComponent* core = buildInfo().component ("vantrel-mastering-core");
    ASSERT_NE (core, nullptr);
    // The leading "v" of the recorded version is dropped for display.
    EXPECT_EQ (coreVersionText (core->version), "vantrel-mastering-core 0.25.0");

    HelpNotes notes;
    // The version goes in with its "v" and comes out without it. The note joins 12 passes and 1
    // check pass as "12 + 1" and shows the time with one decimal and a no-break space.
    notes.coreVersion = std::string (core->version);
    notes.master.passDataPresent = true;
    notes.master.passCount = 12;
    notes.master.block.checkPasses = 1;
    notes.elapsed = 3.0;
    EXPECT_EQ (notes.passesNote().detail, "Passes: 12 + 1\nvantrel-mastering-core 0.25.0 \xC2\xB7 3.0\xC2\xA0s");
}
