#include "core/messages/EngineMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
bool isUnused (const MessageArg& a)
{
    return a.kind == ArgKind::none && a.unit == MessageUnit::none && a.decimals == 0
           && a.signStyle == SignStyle::plain && a.bound == NumberBound::none && a.termId == 0
           && a.number == 0.0 && ! std::signbit (a.number) && a.integer == 0 && a.text.data() == nullptr
           && a.text.empty();
}

// Distinct arguments, so a slot taken from the wrong place shows.
std::vector<MessageArg> sampleArgs()
{
    return { integerArg (-7), termArg (26), numberArg (-14.5, MessageUnit::lufs, 1), noteArg (60),
             integerArg (123456789012LL) };
}

bool sameArg (const MessageArg& a, const MessageArg& b)
{
    return a.kind == b.kind && a.unit == b.unit && a.decimals == b.decimals && a.signStyle == b.signStyle
           && a.bound == b.bound && a.termId == b.termId && a.number == b.number && a.integer == b.integer;
}

constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST (EngineMessage, MakeMessageHasNoArgumentsAndZeroedSlots)
{
    const EngineMessage m = makeMessage (203);
    EXPECT_EQ (m.id, 203);
    EXPECT_EQ (m.count, 0);
    for (const MessageArg& a : m.arguments)
        EXPECT_TRUE (isUnused (a));
}

TEST (EngineMessage, BuildersFillSlotsInOrderAndZeroTheRest)
{
    const auto args = sampleArgs();
    const std::vector<std::function<EngineMessage()>> builders {
        [&] { return makeMessage1 (413, args[0]); },
        [&] { return makeMessage2 (413, args[0], args[1]); },
        [&] { return makeMessage3 (413, args[0], args[1], args[2]); },
        [&] { return makeMessage4 (413, args[0], args[1], args[2], args[3]); },
        [&] { return makeMessage5 (413, args[0], args[1], args[2], args[3], args[4]); },
    };
    for (size_t n = 1; n <= builders.size(); ++n)
    {
        SCOPED_TRACE (n);
        const EngineMessage m = builders[n - 1]();
        EXPECT_EQ (m.id, 413);
        ASSERT_EQ (m.count, n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_TRUE (sameArg (m.arguments[i], args[i])) << "slot " << i;
        for (size_t i = n; i < m.arguments.size(); ++i)
            EXPECT_TRUE (isUnused (m.arguments[i])) << "slot " << i;
    }
}

TEST (EngineMessage, MessagesCopyAsPlainBytes)
{
    const EngineMessage a = makeMessage2 (180, termArg (4), numberArg (0.25, MessageUnit::db, 2));
    EngineMessage b;
    std::memcpy (&b, &a, sizeof a);
    EXPECT_EQ (b.id, 180);
    EXPECT_EQ (b.count, 2);
    EXPECT_TRUE (sameArg (b.arguments[1], a.arguments[1]));
}

TEST (MessageArg, NumberArgKeepsItsFieldsAndNothingElse)
{
    const MessageArg a = numberArg (-0.5, MessageUnit::dbtp, 9, SignStyle::explicitSign, NumberBound::atMost);
    EXPECT_EQ (a.kind, ArgKind::number);
    EXPECT_EQ (a.unit, MessageUnit::dbtp);
    EXPECT_EQ (a.decimals, 9);
    EXPECT_EQ (a.signStyle, SignStyle::explicitSign);
    EXPECT_EQ (a.bound, NumberBound::atMost);
    EXPECT_EQ (a.number, -0.5);
    EXPECT_EQ (a.termId, 0);
    EXPECT_EQ (a.integer, 0);
    EXPECT_TRUE (a.text.empty());

    const MessageArg plain = numberArg (3.0, MessageUnit::bpm, 0);
    EXPECT_EQ (plain.signStyle, SignStyle::plain);
    EXPECT_EQ (plain.bound, NumberBound::none);
}

TEST (MessageArg, IntegerTermAndNoteArgsUseTheirOwnFields)
{
    const MessageArg i = integerArg (std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ (i.kind, ArgKind::integer);
    EXPECT_EQ (i.integer, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ (i.unit, MessageUnit::none);
    EXPECT_EQ (i.decimals, 0);
    EXPECT_EQ (i.number, 0.0);

    const MessageArg t = termArg (65535);
    EXPECT_EQ (t.kind, ArgKind::term);
    EXPECT_EQ (t.termId, 65535);
    EXPECT_EQ (t.integer, 0);

    for (std::uint64_t key : { std::uint64_t { 60 }, std::uint64_t { 128 }, std::numeric_limits<std::uint64_t>::max() })
    {
        const MessageArg n = noteArg (key);
        EXPECT_EQ (n.kind, ArgKind::note);
        EXPECT_EQ (static_cast<std::uint64_t> (n.integer), key);
    }
}

TEST (ExactDecimals, FindsTheSmallestDecimalCount)
{
    struct Case
    {
        double value;
        std::int64_t mantissa;
        int decimals;
        bool negativeZero;
    };
    const Case cases[] = {
        { 3.0, 30, 1, false },
        { 0.1, 1, 1, false },
        { 0.125, 125, 3, false },
        { 0.25, 25, 2, false },
        { -14.5, -145, 1, false },
        { -0.04, -4, 2, false },
        { 1e-9, 1, 9, false },
        { 0.0, 0, 1, false },
        { -0.0, 0, 1, true },
        { 900719925474099.0, 9007199254740990, 1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.value);
        const ExactDecimal e = exactDecimals (c.value);
        EXPECT_TRUE (e.ok);
        EXPECT_EQ (e.mantissa, c.mantissa);
        EXPECT_EQ (e.decimals, c.decimals);
        EXPECT_EQ (e.negativeZero, c.negativeZero);
    }
}

TEST (ExactDecimals, RefusesValuesNoNineDecimalsGiveBack)
{
    for (double v : { quietNan, infinity, -infinity, 1e300, 1e16, 0.1 + 0.2, 1e-10, 1.0 / 3.0 })
    {
        SCOPED_TRACE (v);
        const ExactDecimal e = exactDecimals (v);
        EXPECT_FALSE (e.ok);
        EXPECT_FALSE (e.negativeZero);
    }
}

TEST (ExactDecimals, EveryOkResultReadsBackAsTheValue)
{
    for (double v : { 0.7, -2.675, 123.456789, 1e-3, 44.1, -70.0, 0.000000001 })
    {
        SCOPED_TRACE (v);
        const ExactDecimal e = exactDecimals (v);
        ASSERT_TRUE (e.ok);
        EXPECT_EQ (static_cast<double> (e.mantissa) / std::pow (10.0, e.decimals), v);
        EXPECT_EQ (e.mantissa < 0, v < 0);
    }
}

TEST (ExactNumberArg, ShowsJustTheDecimalsTheValueNeeds)
{
    struct Case
    {
        double value;
        int decimals;
    };
    const Case cases[] = {
        { 3.0, 0 },   { 0.1, 1 },  { 0.125, 3 }, { -0.0, 0 },    { 0.0, 0 },  { 0.25, 2 },
        { -14.5, 1 }, { 100.0, 0 }, { 1.10, 1 }, { 1e-9, 9 },    { quietNan, 9 },  { infinity, 9 },
        { 1e300, 9 }, { 0.1 + 0.2, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.value);
        const MessageArg a = exactNumberArg (MessageUnit::lufs, c.value);
        EXPECT_EQ (a.kind, ArgKind::number);
        EXPECT_EQ (a.unit, MessageUnit::lufs);
        EXPECT_EQ (a.decimals, c.decimals);
        EXPECT_EQ (a.signStyle, SignStyle::plain);
        EXPECT_EQ (a.bound, NumberBound::none);
        EXPECT_EQ (std::signbit (a.number), std::signbit (c.value));
        EXPECT_TRUE (a.number == c.value || (std::isnan (a.number) && std::isnan (c.value)));
    }
}
