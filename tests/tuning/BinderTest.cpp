/*
 * Tests how a parsed TOML tree is read into typed values through Binder, and what problems are
 * recorded when a value is missing, malformed or refused. The helpers build trees by hand with
 * invented line and column numbers, and describe turns each recorded problem into one line of
 * text. Most Binder tests then read some keys, call finish to report the keys nobody took, and
 * compare the whole list, so both the order and the position of the problems are part of what is
 * checked. The remaining tests cover the functions beneath and around the readers: TOML escaping,
 * exact decimal arithmetic, and the conversion and naming of problems.
 */
#include "core/tuning/Binder.h"
#include "core/tuning/TomlEscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace vantrel::session::config;

namespace
{
// Two to the power 53, up to which a double holds every whole number exactly. The tables use it as
// the largest accepted mantissa and its neighbour as the first refused one.
constexpr std::int64_t twoTo53 = 9007199254740992;

// The third field is the same for every position made here. describe does not print it, so only
// direct Position comparisons check that it is carried along.
Position at (std::int32_t line, std::int32_t column) { return { line, column, 2 }; }

// One scalar of a case table; made into a Value where the table needs it.
struct Scalar
{
    // Which fields count depends on the kind: scale and negativeZero matter to decimals only, text
    // to strings only, and a boolean travels in number as 0 or 1.
    ValueKind kind = ValueKind::Integer;
    std::int64_t number = 0;
    std::uint8_t scale = 0;
    bool negativeZero = false;
    const char* text = "";
};

Scalar anInt (std::int64_t v) { return { ValueKind::Integer, v }; }
// The value is the mantissa divided by ten to the scale, so aDec (25, 1) is 2.5 and aDec (-125, 2)
// is -1.25. The flag carries the sign of a zero, which an integer mantissa cannot.
Scalar aDec (std::int64_t mantissa, std::uint8_t scale, bool negativeZero = false) { return { ValueKind::Decimal, mantissa, scale, negativeZero }; }
Scalar aText (const char* text) { return { ValueKind::String, 0, 0, false, text }; }
Scalar aBool (bool b) { return { ValueKind::Boolean, b ? 1 : 0 }; }

Value make (const Scalar& s, Position p)
{
    // Integer has no case of its own and is handled by the default, so a new kind added to Scalar
    // needs a case here or it would turn into an integer.
    switch (s.kind)
    {
        case ValueKind::Decimal: return Value::ofDecimal ({ s.number, s.scale, s.negativeZero }, p);
        case ValueKind::String:  return Value::ofString (s.text, p);
        case ValueKind::Boolean: return Value::ofBoolean (s.number != 0, p);
        default:                 return Value::ofInteger (s.number, p);
    }
}

// An array written on a line: the array at column 5, element i at column 10 + i.
Value list (std::int32_t line, const std::vector<Scalar>& elements)
{
    std::vector<Value> values;
    for (std::size_t i = 0; i < elements.size(); ++i)
        values.push_back (make (elements[i], at (line, 10 + static_cast<std::int32_t> (i))));
    return Value::ofArray (std::move (values), at (line, 5));
}

// A table whose header stands at column 1 of a line.
Tree table (std::int32_t line)
{
    Tree t;
    t.position = at (line, 1);
    return t;
}

// Adds key = value on a line: the key at column 1, the value at column 5 (for a table value,
// the table itself keeps its own position).
void add (Tree& tree, std::int32_t line, std::string key, Value value)
{
    // Overwrites whatever position the value came with, which is why the scalar overload can pass
    // an empty one. The insert is expected to succeed, so a key repeated by mistake in a test's
    // own tree fails that test.
    value.position = at (line, 5);
    EXPECT_TRUE (tree.insert ({ std::move (key), std::move (value), at (line, 1) }));
}

void add (Tree& tree, std::int32_t line, std::string key, const Scalar& s) { add (tree, line, std::move (key), make (s, {})); }

// Only the wrapping value moves to column 5. Problems tied to the table as a whole, such as a
// missing key, are placed by the tree's own position at column 1.
void add (Tree& tree, std::int32_t line, std::string key, Tree sub) { add (tree, line, std::move (key), Value::ofTable (std::move (sub))); }

// "Kind(Reason) path @line:column": the record the readers must leave, in one line.
std::string describe (const BinderProblem& p)
{
    // Both lists are indexed by the numeric code, so their order must follow the enums. Reason 4,
    // for example, prints as OutOfOrder, and reason 0 prints nothing at all.
    static const char* const kinds[] = { "Missing", "WrongType", "OutOfRange", "UnknownKey", "Refused" };
    static const char* const reasons[] = { "", "NotOneOf", "NotATarget", "NotAPair", "OutOfOrder", "Duplicate", "Fixed",
                                           "NotOnStep", "Mismatch", "WrittenDefault", "NotApplicable", "OutsideLaw",
                                           "AboveNyquist", "AnalyzerRefuses", "EmptyKey" };
    // Codes beyond the lists print as a question mark instead of indexing past their end, so an
    // unexpected code shows up as a readable mismatch.
    const auto k = static_cast<std::size_t> (p.kind);
    std::string s = k < 5 ? kinds[k] : "?";
    if (p.reason != 0)
        s += std::string ("(") + (p.reason > 0 && p.reason < 15 ? reasons[p.reason] : "?") + ")";
    return s + " " + p.path + " @" + std::to_string (p.position.line) + ":" + std::to_string (p.position.column);
}

std::vector<std::string> describe (const std::vector<BinderProblem>& problems)
{
    std::vector<std::string> lines;
    for (const auto& p : problems)
        lines.push_back (describe (p));
    return lines;
}

using Lines = std::vector<std::string>;
} // namespace

TEST (Binder, PathsQuoteEveryKeyThatIsNotBare)
{
    struct Case { const char* prefix; std::string key; const char* path; };
    // A key stays bare only if it consists of letters, digits, hyphens and underscores; the empty
    // key and one with a dot need quotes, or the path would be ambiguous. The prefix is taken as a
    // finished path and not quoted again. A tab and UTF-8 bytes stay raw inside the quotes, while
    // other control characters and DEL are escaped. The key holding a zero byte is built with its
    // length, since a plain literal would end at that byte.
    const Case cases[] = {
        { "", "gain", "gain" },
        { "x", "A-z_09", "x.A-z_09" },
        { "x", "a b", "x.\"a b\"" },
        { "", "a.b", "\"a.b\"" },
        { "", "", "\"\"" },
        { "limiter", "", "limiter.\"\"" },
        { "", "q\"b\\", "\"q\\\"b\\\\\"" },
        { "", "\b\n\f\r", "\"\\b\\n\\f\\r\"" },
        { "", "\t", "\"\t\"" },
        { "", std::string ("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001F\\u007F\"" },
        { "", "\xC3\xA9", "\"\xC3\xA9\"" },
        { "a.\"b c\"", "d", "a.\"b c\".d" },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        std::vector<BinderProblem> problems;
        EXPECT_EQ (Binder (t, problems, c.prefix).pathOf (c.key), c.path) << c.path;
    }
}

TEST (TomlText, AppendsEscapesAndDigitsToWhatIsThere)
{
    std::string text = "k=";
    appendTomlString (text, "x\"y");
    EXPECT_EQ (text, "k=\"x\\\"y\"");

    text = "<";
    // A control character becomes a four-digit escape with capital hex digits, whereas the byte
    // 0x80 and an ordinary letter are appended unchanged.
    appendTomlEscape (text, 0x1B);
    appendTomlEscape (text, 0x80);
    appendTomlEscape (text, 'a');
    // The literal is split before the last letter because a hex escape takes in every hex digit
    // that follows, and the letter a is one.
    EXPECT_EQ (text, "<\\u001B\x80" "a");

    struct Case { std::uint64_t value; const char* digits; };
    // The last case is the largest 64-bit value and the longest possible output, 20 digits.
    const Case cases[] = { { 0, "0" }, { 7, "7" }, { 10, "10" }, { 1234567890, "1234567890" },
                           { std::numeric_limits<std::uint64_t>::max(), "18446744073709551615" } };
    for (const auto& c : cases)
    {
        // Starting from a non-empty string shows that the digits are appended and do not replace
        // what was there.
        std::string digits = "#";
        appendDecimalDigits (digits, c.value);
        EXPECT_EQ (digits, std::string ("#") + c.digits);
    }
}

TEST (Binder, FinishReportsEachUntakenKeyOnceAtTheKey)
{
    Tree t = table (1);
    add (t, 2, "read", anInt (1));
    add (t, 3, "a b", anInt (2));
    add (t, 4, "wrongType", aText ("x"));
    add (t, 5, "refused", anInt (3));
    add (t, 6, "zeta", anInt (4));
    add (t, 7, "a.b", anInt (5));

    std::vector<BinderProblem> problems;
    Binder b (t, problems, "x");
    std::int32_t v = 0;
    // Each of these three calls takes its key in a different way: a successful read, a read that
    // fails on the type, and a refusal. None of the three keys may show up as unknown later.
    EXPECT_TRUE (b.readInt ("read", v));
    EXPECT_FALSE (b.readInt ("wrongType", v));
    b.refuse ("refused", RefusalReason::Fixed);
    b.finish();
    // The second call must add nothing, as the expected list names each unknown key once.
    b.finish();
    // A key a reader took is never unknown, whatever became of its value.
    EXPECT_EQ (describe (problems), (Lines { "WrongType x.wrongType @4:5", "Refused(Fixed) x.refused @5:5",
                                             "UnknownKey x.\"a b\" @3:1", "UnknownKey x.zeta @6:1",
                                             "UnknownKey x.\"a.b\" @7:1" }));
    // Compares the whole position, including the third field that describe leaves out.
    EXPECT_EQ (problems[2].position, (Position { 3, 1, 2 }));

    // With both an empty prefix and an empty key the path is just a pair of quotes, with no
    // leading dot.
    Tree root = table (1);
    add (root, 2, "", anInt (1));
    std::vector<BinderProblem> rootProblems;
    Binder (root, rootProblems, "").finish();
    EXPECT_EQ (describe (rootProblems), (Lines { "UnknownKey \"\" @2:1" }));
}

TEST (Binder, TakeMarksPresentKeysAndReportsMissingOnesAtTheTable)
{
    Tree t = table (1);
    add (t, 2, "here", anInt (1));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "x");

    const Value* v = b.take ("here", false);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->integer, 1);
    EXPECT_EQ (v->position, at (2, 5));
    // An optional key that is absent gives null and leaves no problem; the same call with false,
    // two lines on, gives null and records one.
    EXPECT_EQ (b.take ("gone", true), nullptr);
    EXPECT_TRUE (problems.empty());
    EXPECT_EQ (b.take ("gone", false), nullptr);
    b.finish();
    // An absent key has no position of its own, so Missing points at the header of the table that
    // should have held it.
    EXPECT_EQ (describe (problems), (Lines { "Missing x.gone @1:1" }));
}

TEST (Binder, ReadNumberTakesIntegersAndExactDecimalsOnly)
{
    struct Case { Scalar value; std::optional<double> number; const char* problem; };
    // An integer is held as a decimal with one fractional digit, so ten times its value must stay
    // within two to the 53. 900719925474099 gives the mantissa 9007199254740990 and passes;
    // 900719925474100 gives 9007199254741000 and is out of range. The scale must lie in 1 to 9,
    // which is why aDec (5, 0) and aDec (1, 10) fail, and the negative zero flag is accepted only
    // with a zero mantissa.
    const Case cases[] = {
        { anInt (24), 24.0, "" },
        { anInt (900719925474099), 900719925474099.0, "" },
        { anInt (900719925474100), {}, "OutOfRange" },
        { anInt (-900719925474100), {}, "OutOfRange" },
        { aDec (25, 1), 2.5, "" },
        { aDec (-1, 9), -1e-9, "" },
        { aDec (1, 10), {}, "OutOfRange" },
        { aDec (5, 0), {}, "OutOfRange" },
        { aDec (twoTo53, 1), 900719925474099.2, "" },
        { aDec (twoTo53 + 1, 1), {}, "OutOfRange" },
        { aDec (-twoTo53 - 1, 3), {}, "OutOfRange" },
        { aDec (0, 1, true), -0.0, "" },
        { aDec (5, 1, true), {}, "OutOfRange" },
        { aBool (true), {}, "WrongType" },
        { aText ("1"), {}, "WrongType" },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        add (t, 3, "k", c.value);
        std::vector<BinderProblem> problems;
        Binder b (t, problems, "");
        // A value no case produces, so the check below can tell that a failed read left the output
        // alone.
        double out = 99.0;
        const bool read = b.readNumber ("k", out);
        EXPECT_EQ (read, c.number.has_value()) << c.value.number;
        if (c.number)
        {
            EXPECT_EQ (out, *c.number);
            // Equality alone would let 0.0 pass for -0.0, so the sign is compared separately.
            EXPECT_EQ (std::signbit (out), std::signbit (*c.number));
            EXPECT_TRUE (problems.empty());
        }
        else
        {
            EXPECT_EQ (out, 99.0);
            EXPECT_EQ (describe (problems), (Lines { std::string (c.problem) + " k @3:5" })) << c.value.number;
        }
    }

    Tree empty = table (1);
    std::vector<BinderProblem> problems;
    Binder b (empty, problems, "s");
    double out = 0.0;
    // The optional reader returns false for the absent key without recording anything; the single
    // Missing expected below comes from the required read that follows.
    EXPECT_FALSE (b.readOptionalNumber ("k", out));
    EXPECT_FALSE (b.readNumber ("k", out));
    EXPECT_EQ (describe (problems), (Lines { "Missing s.k @1:1" }));
}

TEST (Binder, InexactDecimalsAreOutOfRangeForEveryNumberReader)
{
    // The two values fail for different reasons: the first has ten fractional digits, the second a
    // mantissa one above two to the 53.
    for (const Scalar bad : { aDec (1, 10), aDec (twoTo53 + 1, 1) })
    {
        Tree t = table (1);
        add (t, 2, "n", bad);
        add (t, 3, "opt", bad);
        // The bad value stands second here and first in the pair below, so the expected columns
        // differ: 4:11 for list[1] and 5:10 for pair[0].
        add (t, 4, "list", list (4, { anInt (1), bad }));
        add (t, 5, "pair", list (5, { bad, anInt (2) }));
        Tree comfort = table (6);
        add (comfort, 7, "warningLow", bad);
        add (comfort, 8, "low", anInt (1));
        add (comfort, 9, "high", anInt (2));
        add (comfort, 10, "warningHigh", anInt (3));
        add (t, 6, "comfort", std::move (comfort));

        std::vector<BinderProblem> problems;
        Binder b (t, problems, "");
        double number = 0.0;
        std::vector<double> numbers;
        std::array<double, 2> pair {};
        Comfort zone;
        EXPECT_FALSE (b.readNumber ("n", number));
        EXPECT_FALSE (b.readOptionalNumber ("opt", number));
        EXPECT_FALSE (b.readNumberArray ("list", numbers));
        EXPECT_FALSE (b.readPair ("pair", pair));
        // The result says that the section was there and was read, not that all its values were
        // good: warningLow is refused inside it and the call still returns true.
        EXPECT_TRUE (b.readComfort ("comfort", zone, {}));
        b.finish();
        EXPECT_EQ (describe (problems), (Lines { "OutOfRange n @2:5", "OutOfRange opt @3:5", "OutOfRange list[1] @4:11",
                                                 "OutOfRange pair[0] @5:10", "OutOfRange comfort.warningLow @7:5" }));

        // The free functions beneath the readers must reach the same verdict. optionalDecimalOf
        // drops the reason and just comes back empty.
        const Value v = make (bad, at (1, 1));
        EXPECT_EQ (decimalOf (v).problem, BinderProblemKind::OutOfRange);
        EXPECT_EQ (numberOf (v).problem, BinderProblemKind::OutOfRange);
        EXPECT_FALSE (optionalDecimalOf (v).has_value());
    }
}

TEST (Binder, ReadIntTakesOnlyIntegersThatFit32Bits)
{
    struct Case { Scalar value; std::optional<std::int32_t> number; const char* problem; };
    // The kind is judged before the value: 24.0, written as aDec (240, 1), is whole but still the
    // wrong type. Integers are kept as 64 bits in the tree, so the cases one past either 32-bit
    // limit can be expressed and must be refused, not wrapped.
    const Case cases[] = {
        { anInt (24), 24, "" },
        { aDec (240, 1), {}, "WrongType" },
        { anInt (2147483647), 2147483647, "" },
        { anInt (-2147483648LL), std::numeric_limits<std::int32_t>::min(), "" },
        { anInt (2147483648LL), {}, "OutOfRange" },
        { anInt (-2147483649LL), {}, "OutOfRange" },
        { aText ("1"), {}, "WrongType" },
        { aBool (false), {}, "WrongType" },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        add (t, 2, "n", c.value);
        std::vector<BinderProblem> problems;
        std::int32_t out = 7;
        EXPECT_EQ (Binder (t, problems, "lim").readInt ("n", out), c.number.has_value());
        // On refusal the output must still hold the 7 it started with.
        EXPECT_EQ (out, c.number.value_or (7));
        EXPECT_EQ (describe (problems), c.number ? Lines {} : Lines { std::string (c.problem) + " lim.n @2:5" });
    }
}

TEST (Binder, BoundsAreInclusiveAtBothEnds)
{
    struct NumberCase { NumberBounds bounds; Scalar value; bool accepted; };
    // The fields are the lower limit, whether it applies, the upper limit, and whether that
    // applies. Here both ends count, so -1.5 and 2.5 themselves are accepted and 2.6 is not.
    const NumberBounds closed { -1.5, true, 2.5, true };
    // Limits are compared by value, so 2500 thousandths equals the upper limit of 2.5. When a flag
    // is false the number beside it is ignored: with a lower limit of 0 and no upper one, 1000000
    // passes although the unused limit reads 0.
    const NumberCase numbers[] = {
        { closed, aDec (-15, 1), true },  { closed, aDec (2500, 3), true }, { closed, anInt (2), true },
        { closed, aDec (26, 1), false },  { closed, aDec (-16, 1), false },
        { { 0.0, true, 0.0, false }, anInt (1000000), true }, { { 0.0, true, 0.0, false }, aDec (-1, 1), false },
        { { 0.0, false, 0.0, true }, anInt (-1000000), true }, { { 0.0, false, 0.0, true }, aDec (1, 3), false },
        { { 1.0, true, 1.0, true }, anInt (1), true },
    };
    for (const auto& c : numbers)
    {
        Tree t = table (1);
        add (t, 2, "n", c.value);
        std::vector<BinderProblem> problems;
        double out = 0.0;
        EXPECT_EQ (Binder (t, problems, "").readNumber ("n", out, c.bounds), c.accepted) << c.value.number;
        EXPECT_EQ (describe (problems), c.accepted ? Lines {} : Lines { "OutOfRange n @2:5" });
    }

    // Checks both edges of the range 0 to 23 from either side, this time through the integer
    // reader.
    for (const auto& [n, accepted] : { std::pair { 0, true }, { 23, true }, { 24, false }, { -1, false } })
    {
        Tree t = table (1);
        add (t, 2, "band", anInt (n));
        std::vector<BinderProblem> problems;
        std::int32_t out = 0;
        EXPECT_EQ (Binder (t, problems, "").readInt ("band", out, { 0, true, 23, true }), accepted) << n;
    }

    // These limits are decimals themselves, 0.5 and 1.25, so the comparison needs no rounding:
    // 1.250 is accepted and 1.251 refused, whatever scale each is written with.
    const DecimalBounds exact { { 5, 1 }, true, { 125, 2 }, true };
    struct DecimalCase { Scalar value; bool accepted; };
    const DecimalCase decimals[] = { { aDec (50, 2), true },  { aDec (1250, 3), true }, { anInt (1), true },
                                     { aDec (1251, 3), false }, { aDec (4, 1), false } };
    for (const auto& c : decimals)
    {
        const DecimalReading r = decimalOf (make (c.value, {}), exact);
        EXPECT_EQ (! r.problem, c.accepted) << c.value.number;
        if (! c.accepted)
        {
            EXPECT_EQ (r.problem, BinderProblemKind::OutOfRange);
        }
    }
    // A bound that is not an exact decimal admits nothing.
    EXPECT_EQ (decimalOf (make (anInt (1), {}), { { 0, 0 }, true, {}, false }).problem, BinderProblemKind::OutOfRange);
    // The same rule for the upper end: a limit with ten fractional digits is not an exact decimal,
    // so even 1 is refused.
    EXPECT_EQ (decimalOf (make (anInt (1), {}), { {}, false, { 1, 10 }, true }).problem, BinderProblemKind::OutOfRange);
}

TEST (Binder, NumberValuesBecomeExactDecimals)
{
    // An integer is given one fractional digit, so 7 becomes the mantissa 70 at scale 1.
    const DecimalReading seven = decimalOf (make (anInt (7), {}));
    ASSERT_FALSE (seven.problem);
    EXPECT_EQ (seven.value.mantissa, 70);
    EXPECT_EQ (seven.value.scale, 1);
    EXPECT_EQ (decimalOf (make (aText ("7"), {})).problem, BinderProblemKind::WrongType);
    EXPECT_EQ (numberOf (make (aBool (true), {})).problem, BinderProblemKind::WrongType);
    EXPECT_EQ (numberOf (make (aDec (-125, 2), {})).value, -1.25);

    const auto three = optionalDecimalOf (make (anInt (3), {}));
    ASSERT_TRUE (three.has_value());
    EXPECT_EQ (three->mantissa, 30);
    EXPECT_FALSE (optionalDecimalOf (make (aText ("3"), {})).has_value());
    EXPECT_FALSE (optionalDecimalOf (make (anInt (900719925474100), {})).has_value());
    // The sign of a zero has to survive the conversion, since the mantissa alone cannot show it.
    EXPECT_TRUE (optionalDecimalOf (make (aDec (0, 2, true), {}))->negativeZero);
}

TEST (Binder, BooleanAndStringReaders)
{
    Tree t = table (1);
    add (t, 2, "on", aBool (true));
    add (t, 3, "name", aText ("Brim vale"));
    add (t, 4, "count", anInt (3));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "");

    bool flag = false;
    EXPECT_TRUE (b.readBool ("on", flag));
    EXPECT_TRUE (flag);
    EXPECT_FALSE (b.readOptionalBool ("absent", flag));
    // Optional excuses absence only. The key is present with the wrong type, so this is reported
    // just as a required read would report it.
    EXPECT_FALSE (b.readOptionalBool ("count", flag));
    EXPECT_FALSE (b.readBool ("absent", flag));
    EXPECT_FALSE (b.readBool ("name", flag));
    // Four reads have failed since the flag was set, and none of them may have changed it.
    EXPECT_TRUE (flag);

    std::string text = "keep";
    EXPECT_FALSE (b.readString ("count", text));
    // The last argument marks the key as optional, so this absent key adds nothing to the list,
    // unlike the next one.
    EXPECT_FALSE (b.readString ("absent", text, true));
    EXPECT_FALSE (b.readString ("other", text));
    EXPECT_EQ (text, "keep");
    EXPECT_TRUE (b.readString ("name", text));
    EXPECT_EQ (text, "Brim vale");
    b.finish();
    // The count key appears twice because two readers tried it; each failed read leaves its own
    // record.
    EXPECT_EQ (describe (problems), (Lines { "WrongType count @4:5", "Missing absent @1:1", "WrongType name @3:5",
                                             "WrongType count @4:5", "Missing other @1:1" }));
}

TEST (Binder, ArrayReadersReportOnlyTheFirstBadElementAndStoreNothing)
{
    Tree t = table (1);
    // Element 1 is a decimal and element 2 a string, both wrong for integers, but only ints[1] is
    // expected in the list: reading stops at the first bad element.
    add (t, 2, "ints", list (2, { anInt (1), aDec (25, 1), aText ("x") }));
    add (t, 3, "wide", list (3, { anInt (1), anInt (3000000000LL) }));
    add (t, 4, "bounded", list (4, { anInt (5), anInt (30) }));
    add (t, 5, "empty", list (5, {}));
    add (t, 6, "scalar", anInt (1));
    // Element 0 is fine, element 1 has too many fractional digits and element 2 is a string. The
    // first failure decides the kind, so this is reported as OutOfRange and not as WrongType.
    add (t, 7, "my list", list (7, { aDec (5, 1), aDec (1, 10), aText ("x") }));
    add (t, 8, "nums", list (8, { anInt (1), aDec (-25, 1) }));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "eq");

    std::vector<std::int32_t> ints { 7 };
    EXPECT_FALSE (b.readIntArray ("ints", ints));
    EXPECT_FALSE (b.readIntArray ("wide", ints));
    EXPECT_FALSE (b.readIntArray ("bounded", ints, { 0, true, 23, true }));
    EXPECT_FALSE (b.readIntArray ("scalar", ints));
    EXPECT_FALSE (b.readIntArray ("absent", ints, {}, true));
    // After five failed reads the vector still holds its first content, so no partly read array is
    // ever stored.
    EXPECT_EQ (ints, std::vector<std::int32_t> { 7 });
    // An empty array is a valid value, not a failure: it replaces the 7 with nothing.
    EXPECT_TRUE (b.readIntArray ("empty", ints));
    EXPECT_TRUE (ints.empty());

    std::vector<double> numbers { 9.0 };
    EXPECT_FALSE (b.readNumberArray ("my list", numbers));
    EXPECT_FALSE (b.readNumberArray ("absent", numbers));
    EXPECT_EQ (numbers, std::vector<double> { 9.0 });
    EXPECT_TRUE (b.readNumberArray ("nums", numbers));
    EXPECT_EQ (numbers, (std::vector<double> { 1.0, -2.5 }));
    b.finish();
    // The index stands outside the quotes of a quoted key, as in eq."my list"[1]. The optional
    // absent read leaves no trace; the Missing comes from the required one after it.
    EXPECT_EQ (describe (problems), (Lines { "WrongType eq.ints[1] @2:11", "OutOfRange eq.wide[1] @3:11",
                                             "OutOfRange eq.bounded[1] @4:11", "WrongType eq.scalar @6:5",
                                             "OutOfRange eq.\"my list\"[1] @7:11", "Missing eq.absent @1:1" }));
}

TEST (Binder, ReadPairWantsTwoRisingNumbers)
{
    struct Case { std::vector<Scalar> elements; std::optional<std::array<double, 2>> pair; const char* problem; };
    // A fault of the pair as a whole, its length or its order, is placed at the array in column 5,
    // while a bad element is named with its index at its own column. Equal numbers such as 3 and 3
    // do not count as rising.
    const Case cases[] = {
        { { anInt (3), anInt (3) }, {}, "Refused(OutOfOrder) p @2:5" },
        { { anInt (2), anInt (1) }, {}, "Refused(OutOfOrder) p @2:5" },
        { { anInt (1), anInt (2), anInt (3) }, {}, "Refused(NotAPair) p @2:5" },
        { {}, {}, "Refused(NotAPair) p @2:5" },
        { { anInt (1), aText ("x") }, {}, "WrongType p[1] @2:11" },
        { { anInt (1), anInt (7) }, {}, "OutOfRange p[1] @2:11" },
        { { aDec (-15, 1), anInt (2) }, std::array { -1.5, 2.0 }, "" },
        { { anInt (-6), aDec (60, 1) }, std::array { -6.0, 6.0 }, "" },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        add (t, 2, "p", list (2, c.elements));
        std::vector<BinderProblem> problems;
        Binder b (t, problems, "");
        std::array<double, 2> out { 8.0, 9.0 };
        // The limits of -6 and 6 apply to each element and are inclusive, so the pair -6 and 6.0
        // is read while the 7 is refused as p[1].
        EXPECT_EQ (b.readPair ("p", out, { -6.0, true, 6.0, true }), c.pair.has_value()) << c.problem;
        EXPECT_EQ (out, c.pair.value_or (std::array { 8.0, 9.0 }));
        b.finish();
        EXPECT_EQ (describe (problems), c.pair ? Lines {} : Lines { c.problem });
    }

    Tree t = table (1);
    add (t, 2, "p", anInt (1));
    std::vector<BinderProblem> problems;
    std::array<double, 2> out {};
    // A lone number is the wrong type; NotAPair is kept for arrays of the wrong length.
    EXPECT_FALSE (Binder (t, problems, "").readPair ("p", out));
    EXPECT_EQ (describe (problems), (Lines { "WrongType p @2:5" }));
}

TEST (Binder, ReadChoiceMatchesWholeNames)
{
    const Choice choices[] = { { "soft", 1 }, { "hard", 2 } };
    struct Case { Scalar value; std::optional<std::int32_t> code; const char* problem; };
    // A name has to match completely: a shortened one, one with a trailing space and one with
    // another capital are all refused. The integer 2 is the wrong type although it equals the code
    // of a choice, because the names are what may be written.
    const Case cases[] = {
        { aText ("hard"), 2, "" },
        { aText ("soft"), 1, "" },
        { aText ("har"), {}, "Refused(NotOneOf) knee @2:5" },
        { aText ("hard "), {}, "Refused(NotOneOf) knee @2:5" },
        { aText ("Hard"), {}, "Refused(NotOneOf) knee @2:5" },
        { anInt (2), {}, "WrongType knee @2:5" },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        add (t, 2, "knee", c.value);
        std::vector<BinderProblem> problems;
        Binder b (t, problems, "");
        // No choice has the code -1, so the check after the read can tell whether anything was
        // stored.
        std::int32_t code = -1;
        EXPECT_EQ (b.readChoice ("knee", code, choices), c.code.has_value()) << c.value.text;
        EXPECT_EQ (code, c.code.value_or (-1));
        b.finish();
        EXPECT_EQ (describe (problems), c.code ? Lines {} : Lines { c.problem });
    }
}

TEST (Binder, OutOfRangeAndRefuseElementNameTheKeyAsWrittenAndLeaveItUntaken)
{
    Tree t = table (1);
    add (t, 2, "a b", list (2, { anInt (1), anInt (2) }));
    add (t, 3, "plain", anInt (7));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "x");
    // outOfRange and refuseElement put the key into the path as it stands, so a key with a space
    // gets no quotes, whereas refuse quotes it. The expected list shows both forms: x.a b and
    // x."a.b".
    b.outOfRange ("a b");
    b.outOfRange ("gone");
    b.refuseElement ("a b", 1, RefusalReason::NotOnStep);
    // The list has two elements, so index 2 has no position of its own and the problem falls back
    // to the array at 2:5. A value that is not an array is handled the same way, and an absent key
    // falls back to the table header.
    b.refuseElement ("a b", 2, RefusalReason::NotOnStep);
    b.refuseElement ("plain", 0, RefusalReason::Fixed);
    b.refuseElement ("gone", 3, RefusalReason::EmptyKey);
    b.refuse ("a.b", RefusalReason::Mismatch);
    // Reporting through outOfRange or refuseElement does not take the key, so both present keys
    // are still unknown here. The caller is expected to have read them already.
    b.finish();
    EXPECT_EQ (describe (problems), (Lines { "OutOfRange x.a b @2:5", "OutOfRange x.gone @1:1",
                                             "Refused(NotOnStep) x.a b[1] @2:11", "Refused(NotOnStep) x.a b[2] @2:5",
                                             "Refused(Fixed) x.plain[0] @3:5", "Refused(EmptyKey) x.gone[3] @1:1",
                                             "Refused(Mismatch) x.\"a.b\" @1:1", "UnknownKey x.\"a b\" @2:1",
                                             "UnknownKey x.plain @3:1" }));

    // The same calls without a prefix, where the paths must begin with the key itself and not with
    // a dot.
    std::vector<BinderProblem> rootProblems;
    Binder root (t, rootProblems, "");
    root.outOfRange ("plain");
    root.refuseElement ("a b", 0, RefusalReason::Duplicate);
    root.refuse ("plain", RefusalReason::WrittenDefault);
    EXPECT_EQ (describe (rootProblems), (Lines { "OutOfRange plain @3:5", "Refused(Duplicate) a b[0] @2:10",
                                                 "Refused(WrittenDefault) plain @3:5" }));
}

TEST (Binder, TakeEntryRefusesWithTheCallersOwnReasonAndMarksTheKey)
{
    Tree t = table (1);
    add (t, 2, "hand", aText ("atan"));
    add (t, 3, "a b", anInt (7));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "saturation.type");
    b.takeEntry ("hand", 13);
    // The reason is a plain number chosen by the caller and may lie beyond the 15 known ones, as
    // 24 does.
    b.takeEntry ("a b", 24);
    b.takeEntry ("gone", 14);
    b.finish();
    // describe would print 24 as a question mark, so the lines are built here from the raw
    // numbers.
    Lines seen;
    for (const auto& p : problems)
        seen.push_back (std::to_string (static_cast<int> (p.kind)) + "/" + std::to_string (p.reason) + " " + p.path + " @"
                        + std::to_string (p.position.line) + ":" + std::to_string (p.position.column));
    // The reasons stay as given, and an absent key is refused at the table and left for nobody.
    EXPECT_EQ (seen, (Lines { "4/13 saturation.type.hand @2:5", "4/24 saturation.type.\"a b\" @3:5", "4/14 saturation.type.gone @1:1" }));
}

TEST (Binder, AKeyReadTwiceIsReportedTwiceInReadingOrder)
{
    Tree t = table (1);
    add (t, 2, "s", aText ("x"));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "");
    std::int32_t v = 0;
    // The binder does not remember that a key has already failed, so reading it again two lines on
    // records the same problem a second time, after the Missing in between.
    EXPECT_FALSE (b.readInt ("s", v));
    EXPECT_FALSE (b.readInt ("missing", v));
    EXPECT_FALSE (b.readInt ("s", v));
    b.finish();
    EXPECT_EQ (describe (problems), (Lines { "WrongType s @2:5", "Missing missing @1:1", "WrongType s @2:5" }));
}

TEST (Binder, SectionsReportWithTheFullPathFromTheRoot)
{
    Tree root = table (1);
    add (root, 2, "gain", anInt (3));
    Tree limiter = table (3);
    add (limiter, 4, "ceiling", aDec (-10, 1));
    add (limiter, 5, "someKey", aBool (true));
    Tree inner = table (6);
    add (inner, 7, "other", anInt (1));
    add (limiter, 6, "inner", std::move (inner));
    add (root, 3, "limiter", std::move (limiter));
    Tree odd = table (8);
    add (odd, 9, "k", anInt (1));
    add (root, 8, "my section", std::move (odd));
    add (root, 10, "notATable", anInt (5));

    std::vector<BinderProblem> problems;
    Binder b (root, problems, "");
    double gain = 0.0, ceiling = 0.0;
    EXPECT_TRUE (b.readNumber ("gain", gain));
    // The section runs the callback with a binder for the inner table, whose prefix already holds
    // the full path. It also finishes that binder itself: no callback here calls finish, yet their
    // unread keys are reported. Inner sections close first, so limiter.inner.other comes before
    // limiter.someKey.
    EXPECT_TRUE (b.readSection ("limiter", false, [&] (Binder& l) {
        EXPECT_EQ (l.prefix(), "limiter");
        EXPECT_TRUE (l.readNumber ("ceiling", ceiling));
        EXPECT_TRUE (l.readSection ("inner", false, [] (Binder& i) {
            std::int32_t need = 0;
            // A failed read inside a callback does not make the section fail; both enclosing calls
            // still return true.
            EXPECT_FALSE (i.readInt ("need", need));
        }));
    }));
    EXPECT_EQ (ceiling, -1.0);
    // Reading nothing in the callback leaves k unknown, and the section name is quoted within the
    // longer path.
    EXPECT_TRUE (b.readSection ("my section", false, [] (Binder&) {}));
    bool ran = false;
    // These three calls must not run their callback. The first section is optional and absent, so
    // it is silent; the second is required and absent; the third is present but not a table.
    EXPECT_FALSE (b.readSection ("compressor", true, [&] (Binder&) { ran = true; }));
    EXPECT_FALSE (b.readSection ("glue", false, [&] (Binder&) { ran = true; }));
    EXPECT_FALSE (b.readSection ("notATable", false, [&] (Binder&) { ran = true; }));
    EXPECT_FALSE (ran);
    b.finish();
    EXPECT_EQ (describe (problems), (Lines { "Missing limiter.inner.need @6:1", "UnknownKey limiter.inner.other @7:1",
                                             "UnknownKey limiter.someKey @5:1", "UnknownKey \"my section\".k @9:1",
                                             "Missing glue @1:1", "WrongType notATable @10:5" }));
}

TEST (Binder, KnobTablesRefuseASecondUseOfABand)
{
    Tree bands = table (1);
    const std::pair<const char*, std::int64_t> knobs[] = { { "mud", 5 }, { "air", 5 }, { "high", 24 }, { "low", 0 } };
    std::int32_t line = 2;
    for (const auto& [name, band] : knobs)
    {
        Tree knob = table (line);
        add (knob, line + 1, "band", anInt (band));
        add (bands, line, name, std::move (knob));
        line += 2;
    }

    std::vector<BinderProblem> problems;
    std::vector<std::int32_t> used;
    std::int32_t stored[4] = { -1, -1, -1, -1 };
    bool read[4] = {};
    Binder b (bands, problems, "bands");
    // One list of used bands is shared by all four sections; that is what lets the second knob be
    // recognised as a duplicate of the first.
    for (int i = 0; i < 4; ++i)
        b.readSection (knobs[i].first, false, [&] (Binder& k) { read[i] = k.readBand (stored[i], used); });
    b.finish();

    EXPECT_EQ (describe (problems), (Lines { "Refused(Duplicate) bands.air.band @5:5", "OutOfRange bands.high.band @7:5" }));
    // The refused band 24 never enters the list, and 5 is entered only once.
    EXPECT_EQ (used, (std::vector<std::int32_t> { 5, 0 }));
    // The duplicate is still stored: a later refusal does not undo what was read.
    EXPECT_EQ ((std::vector<std::int32_t> (stored, stored + 4)), (std::vector<std::int32_t> { 5, 5, -1, 0 }));
    // The second knob counts as a failed read although its band was stored, so a caller must go by
    // the result and not by the stored value.
    EXPECT_EQ ((std::vector<bool> (read, read + 4)), (std::vector<bool> { true, false, false, true }));
}

TEST (Binder, EqualiserRangesNestWithinEachOther)
{
    using Pair = std::array<double, 2>;
    struct Case
    {
        // A range left empty is not written into the table at all, which is different from an
        // empty array.
        std::optional<std::vector<Scalar>> domain, hard, normal;
        Lines problems;
        Pair storedDomain, storedHard, storedNormal;
    };
    // Each row gives the three ranges as written, the expected problems, and what must be stored.
    // In the second row the domain 1 to 3 is refused for not holding 0 and stored all the same, so
    // the hard range is still checked against it.
    const Case cases[] = {
        { { { anInt (-3), anInt (3) } }, { { anInt (-2), anInt (2) } }, { { anInt (-1), anInt (1) } },
          {}, { -3, 3 }, { -2, 2 }, { -1, 1 } },
        // The domain must hold 0; the hard range still lives within it.
        { { { anInt (1), anInt (3) } }, { { aDec (15, 1), aDec (25, 1) } }, { { anInt (2), aDec (25, 1) } },
          { "OutOfRange tilt.domain @2:5" }, { 1, 3 }, { 1.5, 2.5 }, { 2, 2.5 } },
        // Without a domain the hard range has the widest bounds; the normal range still nests in hard.
        { {}, { { anInt (-5), anInt (5) } }, { { anInt (-5), anInt (6) } },
          { "Missing tilt.domain @1:1", "OutOfRange tilt.normal[1] @4:11" }, { 0, 0 }, { -5, 5 }, { 0, 0 } },
        // Without a hard range the normal range may go to ±24.
        { { { anInt (-3), anInt (3) } }, { { anInt (-4), anInt (4) } }, { { anInt (-20), anInt (20) } },
          { "OutOfRange tilt.hard[0] @3:10" }, { -3, 3 }, { 0, 0 }, { -20, 20 } },
        // A domain that failed to read says nothing about 0.
        { { { anInt (-7), anInt (3) } }, { { anInt (-6), anInt (6) } }, { { anInt (-1), anInt (1) } },
          { "OutOfRange tilt.domain[0] @2:10" }, { 0, 0 }, { -6, 6 }, { -1, 1 } },
    };
    for (const auto& c : cases)
    {
        Tree t = table (1);
        // The line numbers are fixed per key and not counted up, so the expected positions stay
        // the same when a range is left out.
        if (c.domain)
            add (t, 2, "domain", list (2, *c.domain));
        if (c.hard)
            add (t, 3, "hard", list (3, *c.hard));
        if (c.normal)
            add (t, 4, "normal", list (4, *c.normal));
        std::vector<BinderProblem> problems;
        Binder b (t, problems, "tilt");
        // Zeros are what a range that failed to read must still hold, as the third row expects for
        // both domain and normal.
        Pair normal {}, hard {}, domain {};
        // The result is true only when no problem at all was found, including a missing range.
        EXPECT_EQ (readEqRanges (b, normal, hard, domain), c.problems.empty());
        b.finish();
        EXPECT_EQ (describe (problems), c.problems);
        EXPECT_EQ (domain, c.storedDomain);
        EXPECT_EQ (hard, c.storedHard);
        EXPECT_EQ (normal, c.storedNormal);
    }
}

TEST (Binder, ComfortValuesMustRiseInOrder)
{
    struct Case { std::optional<std::int64_t> warningLow, low, high, warningHigh; Lines problems; };
    // The rule is warningLow <= low < high <= warningHigh: 30, 30, 32, 32 passes, while 30 for
    // both low and high does not. A break is reported at the later value of the two. Only
    // neighbours are compared, so 50, nothing, 20, 40 gives no order problem: the missing low
    // stands between 50 and 20. Likewise the out-of-range 120 is not held against 40.
    const Case cases[] = {
        { 10, 30, 32, 40, {} },
        { 30, 30, 32, 32, {} },
        { 10, 30, 30, 40, { "Refused(OutOfOrder) comfort.high @5:5" } },
        { 35, 30, 32, 40, { "Refused(OutOfOrder) comfort.low @4:5" } },
        { 10, 30, 45, 40, { "Refused(OutOfOrder) comfort.warningHigh @6:5" } },
        { 40, 30, 30, 20, { "Refused(OutOfOrder) comfort.low @4:5", "Refused(OutOfOrder) comfort.high @5:5",
                            "Refused(OutOfOrder) comfort.warningHigh @6:5" } },
        // Only values that were read are compared.
        { 50, {}, 20, 40, { "Missing comfort.low @2:1" } },
        { 10, 30, 120, 40, { "OutOfRange comfort.high @5:5" } },
    };
    for (const auto& c : cases)
    {
        Tree zone = table (2);
        const std::pair<const char*, std::optional<std::int64_t>> rows[] = {
            { "warningLow", c.warningLow }, { "low", c.low }, { "high", c.high }, { "warningHigh", c.warningHigh } };
        std::int32_t line = 3;
        for (const auto& [key, v] : rows)
        {
            if (v)
                add (zone, line, key, anInt (*v));
            ++line;
        }
        Tree t = table (1);
        add (t, 2, "comfort", std::move (zone));
        std::vector<BinderProblem> problems;
        Binder b (t, problems, "");
        // No case has -1, so a value that was not read can be told from one that was.
        Comfort out { -1, -1, -1, -1 };
        EXPECT_TRUE (b.readComfort ("comfort", out, { 0.0, true, 100.0, true }));
        b.finish();
        EXPECT_EQ (describe (problems), c.problems);
        // Each value is stored as it is read, refused order or not.
        EXPECT_EQ (out.low, static_cast<double> (c.low.value_or (-1)));
        // In the 35, 30 row both values must be stored although their order is refused, so callers
        // cannot rely on the order without looking at the problems.
        EXPECT_EQ (out.warningLow, static_cast<double> (c.warningLow.value_or (-1)));
    }

    Tree t = table (1);
    add (t, 2, "comfort", anInt (1));
    Tree extra = table (3);
    // The values come from the number of entries so far, so the four known keys get 1, 2, 3 and 4
    // and their order is correct. That leaves the fifth key as the only problem.
    for (const char* key : { "warningLow", "low", "high", "warningHigh", "extra" })
        add (extra, 4, key, anInt (1 + static_cast<std::int64_t> (extra.entries.size())));
    add (t, 3, "zone", std::move (extra));
    std::vector<BinderProblem> problems;
    Binder b (t, problems, "loudness");
    Comfort out;
    EXPECT_FALSE (b.readComfort ("comfort", out, {}));
    EXPECT_FALSE (b.readComfort ("absent", out, {}));
    // The unknown key is reported although finish is not called on the outer binder, as the
    // comfort section closes its own table. It does not make the read fail.
    EXPECT_TRUE (b.readComfort ("zone", out, {}));
    EXPECT_EQ (describe (problems), (Lines { "WrongType loudness.comfort @2:5", "Missing loudness.absent @1:1",
                                             "UnknownKey loudness.zone.extra @4:1" }));
}

TEST (Decimal, CompareIsExactAcrossScales)
{
    struct Case { Decimal a, b; int order; };
    // Numbers are compared by value, so 0.5 equals 0.50 and the two signed zeros are equal. In the
    // last two rows the mantissas sit at the limit of 53 bits, and the final one sets a tiny
    // negative number against a huge one, where the tiny one is greater.
    const Case cases[] = {
        { { 5, 1 }, { 50, 2 }, 0 },
        { { 5, 1 }, { 51, 2 }, -1 },
        { { 105, 2 }, { 10, 1 }, 1 },      // equal once truncated; the remainder decides
        { { -105, 2 }, { -10, 1 }, -1 },
        { { 120, 3 }, { 12, 2 }, 0 },
        { { 123, 3 }, { 13, 2 }, -1 },
        { { -5, 1 }, { 4, 1 }, -1 },
        { { 0, 1 }, { 0, 1, true }, 0 },
        { { 0, 1 }, { -1, 3 }, 1 },
        { { twoTo53, 1 }, { twoTo53 - 1, 1 }, 1 },
        { { -twoTo53, 9 }, { -twoTo53, 1 }, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Decimal::compare (c.a, c.b), c.order) << c.a.mantissa << "e-" << int (c.a.scale);
        // Swapping the operands must flip the sign of the result, which covers the case where the
        // other number is the one to be rescaled.
        EXPECT_EQ (Decimal::compare (c.b, c.a), -c.order) << c.a.mantissa << "e-" << int (c.a.scale);
    }
}

TEST (Decimal, IsOnStepCountsWholeSteps)
{
    struct Case { Decimal value, origin, step; bool onStep; };
    // The distance from the origin must be a whole number of steps: 0.75 is three steps of 0.25
    // from 0, 0.7 is 2.8 steps and fails, and 1.3 is three steps of 0.4 from 0.1. The value may
    // lie below the origin and the step may be negative, but a zero step matches nothing. At the
    // common scale each magnitude must stay below 4611686018427387904, two to the 62, which keeps
    // the difference of two such numbers within 64 bits.
    const Case cases[] = {
        { { 75, 2 }, { 0, 1 }, { 25, 2 }, true },
        { { 7, 1 }, { 0, 1 }, { 25, 2 }, false },
        { { 7, 1 }, { 0, 1 }, { 0, 2 }, false },
        { { 0, 1 }, { 0, 1 }, { 0, 1 }, false },
        { { 13, 1 }, { 1, 1 }, { 4, 1 }, true },
        { { -5, 1 }, { 0, 1 }, { 25, 2 }, true },
        { { 5, 1 }, { 10, 1 }, { 25, 2 }, true },
        { { 75, 2 }, { 0, 1 }, { -25, 2 }, true },
        { { 461168601842738790, 1 }, { 0, 1 }, { 1, 2 }, true },
        { { 461168601842738791, 1 }, { 0, 1 }, { 1, 2 }, false },   // too large once brought to scale 2
        { { 922337203685477581, 1 }, { 0, 1 }, { 1, 2 }, false },   // would overflow when brought to scale 2
        { { 1, 1 }, { 0, 1 }, { 1, 200 }, false },                  // far too many digits to rescale
        { { 4611686018427387903, 1 }, { 0, 1 }, { 1, 1 }, true },
        { { 4611686018427387904, 1 }, { 0, 1 }, { 1, 1 }, false },
        { { 0, 1 }, { -4611686018427387904, 1 }, { 1, 1 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Decimal::isOnStep (c.value, c.origin, c.step), c.onStep) << c.value.mantissa << "e-" << int (c.value.scale);
}

TEST (Problem, NamesFollowKindAndReason)
{
    struct Case { ProblemKind kind; RefusalReason reason; const char* name; };
    // A refusal is named after its reason and any other kind after itself, so Missing keeps its
    // name even with a reason set. A reason past the known ones falls back to Refused, and a kind
    // past the known ones gives Unknown.
    const Case cases[] = {
        { ProblemKind::Syntax, RefusalReason::None, "Syntax" },       { ProblemKind::Missing, RefusalReason::None, "Missing" },
        { ProblemKind::WrongType, RefusalReason::None, "WrongType" }, { ProblemKind::OutOfRange, RefusalReason::None, "OutOfRange" },
        { ProblemKind::UnknownKey, RefusalReason::None, "UnknownKey" }, { ProblemKind::Refused, RefusalReason::None, "Refused" },
        { ProblemKind::Refused, RefusalReason::NotOneOf, "NotOneOf" },    { ProblemKind::Refused, RefusalReason::NotATarget, "NotATarget" },
        { ProblemKind::Refused, RefusalReason::NotAPair, "NotAPair" },    { ProblemKind::Refused, RefusalReason::OutOfOrder, "OutOfOrder" },
        { ProblemKind::Refused, RefusalReason::Duplicate, "Duplicate" },   { ProblemKind::Refused, RefusalReason::Fixed, "Fixed" },
        { ProblemKind::Refused, RefusalReason::NotOnStep, "NotOnStep" },   { ProblemKind::Refused, RefusalReason::Mismatch, "Mismatch" },
        { ProblemKind::Refused, RefusalReason::WrittenDefault, "WrittenDefault" }, { ProblemKind::Refused, RefusalReason::NotApplicable, "NotApplicable" },
        { ProblemKind::Refused, RefusalReason::OutsideLaw, "OutsideLaw" }, { ProblemKind::Refused, RefusalReason::AboveNyquist, "AboveNyquist" },
        { ProblemKind::Refused, RefusalReason::AnalyzerRefuses, "AnalyzerRefuses" }, { ProblemKind::Refused, RefusalReason::EmptyKey, "EmptyKey" },
        { ProblemKind::Refused, static_cast<RefusalReason> (15), "Refused" },    { ProblemKind::Missing, RefusalReason::OutOfOrder, "Missing" },
        { static_cast<ProblemKind> (6), RefusalReason::None, "Unknown" }, { static_cast<ProblemKind> (255), RefusalReason::OutOfOrder, "Unknown" },
    };
    // Kind and reason are cast to int for the message, as a byte-sized enum would not print as a
    // number by itself.
    for (const auto& c : cases)
        EXPECT_STREQ (problemName (c.kind, c.reason), c.name) << int (c.kind) << "/" << int (c.reason);
}

TEST (Problem, BinderProblemsBecomePublicOnesAKindHigher)
{
    // The public kinds begin with Syntax at 0, which no reader reports, so every binder kind moves
    // up by one: Missing goes from 0 to 1 and Refused from 4 to 5.
    for (std::uint8_t k = 0; k <= 4; ++k)
        EXPECT_EQ (static_cast<int> (publicKindOf (static_cast<BinderProblemKind> (k))), k + 1);
    // Kinds beyond the five known ones are not shifted but all become Syntax, here tried just past
    // the end and far beyond it.
    EXPECT_EQ (publicKindOf (static_cast<BinderProblemKind> (5)), ProblemKind::Syntax);
    EXPECT_EQ (publicKindOf (static_cast<BinderProblemKind> (200)), ProblemKind::Syntax);

    // The document number comes from the second argument, and reason 4 turns into OutOfOrder,
    // which also supplies the name.
    const Problem refused = toProblem ({ BinderProblemKind::Refused, "x.y", { 3, 7, 2 }, 4 }, 1);
    EXPECT_EQ (refused.document, 1);
    EXPECT_EQ (refused.kind, ProblemKind::Refused);
    EXPECT_EQ (refused.reason, RefusalReason::OutOfOrder);
    EXPECT_EQ (refused.line, 3);
    EXPECT_EQ (refused.column, 7);
    EXPECT_EQ (refused.path, "x.y");
    EXPECT_STREQ (refused.name, "OutOfOrder");

    // The reason 9 given here must be dropped, because only a refusal carries one.
    const Problem wrong = toProblem ({ BinderProblemKind::WrongType, "k", { 1, 2, 0 }, 9 }, 2);
    EXPECT_EQ (wrong.kind, ProblemKind::WrongType);
    EXPECT_EQ (wrong.reason, RefusalReason::None);
    EXPECT_STREQ (wrong.name, "WrongType");
    // A refusal with reason 0 has nothing more precise to say, so it takes the name of its kind.
    EXPECT_STREQ (toProblem ({ BinderProblemKind::Refused, "k", {}, 0 }, 0).name, "Refused");
}
