#pragma once

#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/chain/SettingsDocumentResult.h"

#include <string_view>

namespace vantrel::session
{
/** Reads a per-track settings document: a TOML text that brings back a track's target, its
    hand-set loudness, ceiling and mode, the manual flag, and for every stage knob a table
    { machine = v, hand = v }. The document is outside input and is taken or refused as a whole:
    the first problem in reading order decides the status (with its line, column and, inside a
    knob, the knob), then the tuning version, the target, pending measurements and the stages
    the session does not offer are checked in that order.

    `tuning` is the session's picture (its target, overrides, source format, offered stages and
    analysis items); `current` the session's settings now. Nothing given is changed. An accepted
    document yields the complete settings (the target's machine defaults under the document's
    machine values, and its hand values) and one row per knob whose saved machine value differs
    from what the machine decides today; a refused one yields `current` and no rows. Pure. */
SettingsDocumentResult readSettingsDocument (std::string_view text, const SessionTuning& tuning, const SessionSettings& current);
} // namespace vantrel::session
