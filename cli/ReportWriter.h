#pragma once

#include "core/measure/Measurer.h"

#include <memory>
#include <ostream>
#include <string_view>

namespace tamblet::cli
{
/** Writes one measured file's report in one text format. Numbers are written in the C locale,
    whatever locale the stream or the program has. */
class ReportWriter
{
public:
    virtual ~ReportWriter() = default;

    /** Writes the whole report of one file. */
    virtual void write (std::ostream& out, const Measured& measured) const = 0;
};

/** The report as a table for people: the file's head line, six reading rows, a warning for each
    kind of damage (non-finite samples, a broken stream), then each service's verdict or why there
    is none, and the unmastered hint with the product's page. The
    file's name is escaped as `escapeForLine` does, so a line break in it cannot split the head. */
class TableWriter final : public ReportWriter
{
public:
    void write (std::ostream& out, const Measured& measured) const override;
};

/** The report as key=value lines for scripts, in a fixed key order, then six service.<key>.*
    lines a verdict. Values are not quoted; each is escaped as `escapeForLine` does, so a file's
    name cannot end its line or add a key, and a reader undoes the escapes to get it back. */
class KeyValueWriter final : public ReportWriter
{
public:
    void write (std::ostream& out, const Measured& measured) const override;
};

/** The writer of a format: exactly "table" or "kv"; nothing for any other text. */
std::unique_ptr<ReportWriter> makeReportWriter (std::string_view format);
} // namespace tamblet::cli
