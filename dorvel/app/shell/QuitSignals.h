#pragma once

namespace tamblet::dorvel
{
/** While it lives, SIGTERM and SIGHUP (a session ending, `kill`, a closed terminal) ask the
    running application to quit, on the message thread, as its Quit command does, instead of
    ending the process where it stands: the window's parts then close their files in order.
    One at a time in a process; a second one made while another lives does nothing. Nothing on
    platforms without these signals. */
class QuitSignals
{
public:
    QuitSignals();
    /** Gives the two signals back what they did before. */
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    /** Whether this one catches the signals. */
    bool catching() const noexcept { return readEnd >= 0; }

private:
    int readEnd = -1;
    int writeEnd = -1;
};
} // namespace tamblet::dorvel
