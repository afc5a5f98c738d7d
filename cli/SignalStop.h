#pragma once

namespace tamblet::cli
{
/** Catches SIGINT, SIGTERM and SIGHUP (a closed terminal or session) while it lives, so that an
    interrupted run can end in order: the first signal only asks the run to stop (`raised`); a
    second one ends the program at once, as the signal would, after removing the files still being
    written (`UnfinishedFile`). A signal that was ignored when the object was made stays ignored.
    Only one may live at a time; the handlers it replaced come back when it ends. */
class SignalStop
{
public:
    /** What the first signal does: ask the run to stop, or, for a program that has no run to
        stop in order (the MCP server, which waits on its input), end at once as a second one
        would. */
    enum class FirstSignal { asksToStop, endsAtOnce };

    explicit SignalStop (FirstSignal first = FirstSignal::asksToStop);
    ~SignalStop();

    SignalStop (const SignalStop&) = delete;
    SignalStop& operator= (const SignalStop&) = delete;

    /** Whether a signal asked the run to stop. */
    bool raised() const noexcept;

    /** The signal that asked, 0 when none did. */
    int signalNumber() const noexcept;

    /** Ends the program by the signal that asked, as it would have without a handler, so that a
        shell sees the program interrupted; returns only when no signal asked. Flush the output
        first. */
    void endByTheSignal();
};
} // namespace tamblet::cli
