#pragma once

#include "core/tuning/ConfigProblem.h"
#include "core/tuning/ConfigTree.h"
#include "core/tuning/Decimal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
/** The kinds of problem the binder records; each becomes the public ProblemKind one above it. */
enum class BinderProblemKind : std::uint8_t { Missing = 0, WrongType = 1, OutOfRange = 2, UnknownKey = 3, Refused = 4 };

/** One problem as the binder records it. */
struct BinderProblem
{
    BinderProblemKind kind = BinderProblemKind::Missing;
    std::string path;        ///< dotted key path from the document's root
    Position position;
    std::int32_t reason = 0; ///< a RefusalReason for Refused, else 0
};

/** Inclusive bounds on a floating-point value; each end applies only when its flag is set. */
struct NumberBounds
{
    double min = 0.0;
    bool hasMin = false;
    double max = 0.0;
    bool hasMax = false;
};

/** Inclusive bounds on a 32-bit integer; each end applies only when its flag is set. */
struct IntBounds
{
    std::int32_t min = 0;
    bool hasMin = false;
    std::int32_t max = 0;
    bool hasMax = false;
};

/** Inclusive bounds on an exact decimal; each end applies only when its flag is set. */
struct DecimalBounds
{
    Decimal min;
    bool hasMin = false;
    Decimal max;
    bool hasMax = false;
};

/** One name a choice key may hold, and the code it stands for. */
struct Choice
{
    std::string_view name;
    std::int32_t code = 0;
};

/** A comfort zone: the band a value should stay in, and the wider band past which it warns. */
struct Comfort
{
    double low = 0.0;
    double high = 0.0;
    double warningLow = 0.0;
    double warningHigh = 0.0;
};

/** A decimal read from a value, or the problem that kept it from being read. */
struct DecimalReading
{
    Decimal value;
    std::optional<BinderProblemKind> problem;
};

/** A number read from a value, or the problem that kept it from being read. */
struct NumberReading
{
    double value = 0.0;
    std::optional<BinderProblemKind> problem;
};

/** Reads one table of a document tree into typed fields. Every fault becomes a BinderProblem in
    a list shared with the sub-binders, and reading goes on, so one pass reports all it can see.

    Every simple reader returns true when it stored a value, and leaves its output as it was when
    it returns false. Make a binder per table, call readers in any order, then call finish. */
class Binder
{
public:
    /** A binder over a table whose dotted path is prefix (empty at a document's root). Neither
        the table nor the problem list is owned; both must outlive the binder. */
    Binder (const Tree& table, std::vector<BinderProblem>& problems, std::string prefix);

    /** The value of a key, marked as taken; null when absent, and then Missing unless optional. */
    const Value* take (std::string_view key, bool optional);

    /** Appends one problem to the shared list. */
    void report (BinderProblemKind kind, std::string path, Position position, std::int32_t reason = 0);

    /** The dotted path of a key of this table; a key that is not a bare key is quoted. */
    std::string pathOf (std::string_view key) const;

    /** Reports Refused for a key, at its value (marking it taken) or at the table when absent. */
    void refuse (std::string_view key, RefusalReason reason);

    /** refuse with a reason value of the caller's own numbering (a reader whose refusals are
        its own status codes): Refused at the key's value, marked taken, or at the table. */
    void takeEntry (std::string_view key, std::int32_t reason);

    /** Reports OutOfRange for a key at its value, or at the table when absent. The key is put in
        the path as it is, and is not marked. */
    void outOfRange (std::string_view key);

    /** Reports Refused for element index of an array key, at that element when there is one.
        The path is the key as it is followed by "[index]"; the key is not marked. */
    void refuseElement (std::string_view key, std::size_t index, RefusalReason reason);

    /** Reports UnknownKey for every key no reader took; later calls do nothing. */
    void finish();

    /** An Integer or exact Decimal within bounds, as a double. */
    bool readNumber (std::string_view key, double& out, const NumberBounds& bounds = {}, bool optional = false);

    /** readNumber of a key that may be absent. */
    bool readOptionalNumber (std::string_view key, double& out, const NumberBounds& bounds = {});

    /** An Integer that fits 32 bits and the bounds; a Decimal is the wrong type. */
    bool readInt (std::string_view key, std::int32_t& out, const IntBounds& bounds = {});

    /** A required Boolean. */
    bool readBool (std::string_view key, bool& out);

    /** A Boolean that may be absent. */
    bool readOptionalBool (std::string_view key, bool& out);

    /** A String, copied. */
    bool readString (std::string_view key, std::string& out, bool optional = false);

    /** An Array of Integers, each read as readInt does; the first bad element is reported at its
        own path ("key[i]") and nothing is stored. */
    bool readIntArray (std::string_view key, std::vector<std::int32_t>& out, const IntBounds& bounds = {}, bool optional = false);

    /** An Array of numbers, each read as readNumber does; the first bad element is reported at
        its own path and nothing is stored. */
    bool readNumberArray (std::string_view key, std::vector<double>& out, const NumberBounds& bounds = {}, bool optional = false);

    /** An Array of exactly two numbers within bounds, the first below the second. */
    bool readPair (std::string_view key, std::array<double, 2>& out, const NumberBounds& bounds = {});

    /** A String equal to one of the names of choices; stores that name's code. */
    bool readChoice (std::string_view key, std::int32_t& out, std::span<const Choice> choices);

    /** The key band, 0 to 23, which no other table of the document may use: stores it, then
        refuses it as Duplicate (returning false) when it is already in usedBands, else adds it. */
    bool readBand (std::int32_t& out, std::vector<std::int32_t>& usedBands);

    /** A required sub-table of warningLow, low, high and warningHigh, each within bounds and in
        that order (low below high). Each value is stored as it is read; true when the table was
        there, whatever its keys held. */
    bool readComfort (std::string_view key, Comfort& out, const NumberBounds& bounds);

    /** A sub-table read by body through a sub-binder whose paths start at this key's path, then
        finished. True when the table was there, whatever problems its keys had. */
    bool readSection (std::string_view key, bool optional, const std::function<void (Binder&)>& body);

    /** The table being read. */
    const Tree& table() const noexcept { return tree; }

    /** The problem list shared by this binder and its sub-binders. */
    std::vector<BinderProblem>& problems() const noexcept { return problemList; }

    /** The dotted path of this table. */
    const std::string& prefix() const noexcept { return tablePath; }

private:
    const Tree& tree;
    std::vector<BinderProblem>& problemList;
    std::string tablePath;
    std::vector<bool> taken;
    bool finished = false;

    /** take, reporting WrongType (and giving null) for a value of another kind. */
    const Value* takeOfKind (std::string_view key, bool optional, ValueKind kind);
    const Value* markAndGet (std::string_view key);
    const Value* valueOf (std::string_view key) const noexcept;
    std::string rawPathOf (std::string_view key) const;
    bool readBoolean (std::string_view key, bool& out, bool optional);
};

/** Reads the equaliser ranges of a knob table: domain (within -6..6, holding 0), hard (within the
    domain) and normal (within hard). Each pair is stored as it is read; true when all three were
    stored and the domain holds 0. */
bool readEqRanges (Binder& binder, std::array<double, 2>& normal, std::array<double, 2>& hard, std::array<double, 2>& domain);

/** An Integer (up to ±900719925474099) or exact Decimal, checked against exact bounds. */
DecimalReading decimalOf (const Value& value, const DecimalBounds& bounds = {});

/** An Integer or exact Decimal converted to a double, checked against bounds. */
NumberReading numberOf (const Value& value, const NumberBounds& bounds = {});

/** The value as an exact Decimal; nothing for another kind or an inexact number. */
std::optional<Decimal> optionalDecimalOf (const Value& value);

/** The public kind of a binder problem: one above it; Syntax for a kind outside the list. */
ProblemKind publicKindOf (BinderProblemKind kind) noexcept;

/** A binder problem as a public problem of the given document. */
Problem toProblem (const BinderProblem& problem, std::uint8_t document);

/** Appends an unsigned integer in decimal, without leading zeros. */
void appendDecimalDigits (std::string& text, std::uint64_t value);
} // namespace vantrel::session::config
