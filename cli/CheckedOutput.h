#pragma once

#include <streambuf>
#include <string>

namespace tamblet::cli::detail
{
/** A stream buffer that passes everything on to another stream buffer at once and remembers the
    first write or flush that buffer refused, with the system's reason when it gave one. It keeps
    no buffer of its own, so what reaches the target, and when, is as it would be without it. */
class CheckedOutput final : public std::streambuf
{
public:
    /** Writes to `target`, which is not owned and must outlive this buffer; a null target
        refuses everything. */
    explicit CheckedOutput (std::streambuf* target);

    /** Whether any write or flush failed. */
    bool failed() const noexcept { return hasFailed; }

    /** The system's words for the first failure, such as "No space left on device"; empty when
        nothing failed or the target gave no reason. */
    std::string reason() const;

protected:
    /** Passes one character on; an end-of-file marker passes nothing. */
    int_type overflow (int_type c) override;

    /** Passes the characters on and says how many the target took. */
    std::streamsize xsputn (const char* s, std::streamsize count) override;

    /** Flushes the target; -1 when it refused. */
    int sync() override;

private:
    void noteFailure (int errorNumber) noexcept;

    std::streambuf* target;
    bool hasFailed = false;
    int error = 0;
};
} // namespace tamblet::cli::detail
