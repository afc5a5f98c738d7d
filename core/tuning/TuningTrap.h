#pragma once

namespace vantrel::session
{
/** Stops the program at once with a breakpoint trap: no message, no unwinding, no return. For
    what only a broken build can cause: a built-in tuning key missing or of the wrong kind, an
    enumeration value outside its table, an analyser refused after its plan accepted it. */
[[noreturn]] void tuningTrap() noexcept;
} // namespace vantrel::session
