#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
struct Loaded;
struct TuningSections;

/** The loudness modes a target row may name; manual (the row's own loudness) is the default and
    is never written. */
enum class LoudnessMode : std::uint8_t
{
    manual = 0,
    maxClean,
    maxDense,
    maxExtreme,
    maxNuke,
    curveClean,
    curveDense,
    curveExtreme,
    curveNuke,
    curve3Clean,
    curve3Dense,
    curve3Extreme,
    curve3Nuke,
    curve4Clean,
    curve4Dense,
    curve4Extreme,
    curve4Nuke
};

/** The album figures of a target that treats whole albums apart. */
struct TargetAlbum
{
    double lufs = 0.0;        ///< the album's integrated loudness in LUFS
    bool desktopOnly = false; ///< true when only the desktop players apply it
};

/** One bound row of the targets table: what a master for this target must meet. */
struct TargetRecord
{
    std::string key;                 ///< the row's key under targets
    std::uint8_t group = 0;          ///< streaming 0, delivery 1, aggregator 2
    std::uint8_t targetClass = 2;    ///< the row's class: 0 a broadcast loudness standard (its text "specification"), 1 streaming, 2 other
    double lufs = 0.0;               ///< integrated loudness in LUFS
    double tp = 0.0;                 ///< true-peak ceiling in dBTP
    double monoBass = 0.0;           ///< mono-bass crossover in Hz
    double hpfFloor = 0.0;           ///< lowest high-pass corner in Hz
    std::int32_t hpfSlopeDbPerOct = 0;
    double noteLossDb = 0.0;         ///< level the lowest note may lose to the high-pass
    std::int32_t sampleRate = 0;     ///< delivery rate in Hz; 0 keeps the source's rate
    std::int32_t bitDepth = 0;       ///< delivery bit depth, 16 or 24
    bool noClipper = false;
    bool vinyl = false;
    bool sourceRatePass = false;     ///< sources already at sampleRate pass at their own rate
    std::uint8_t loudnessMode = 0;   ///< a LoudnessMode code
    std::optional<double> lowDb;     ///< the low knob's gain in dB, when the row sets one
    std::optional<TargetAlbum> album;
};

/** The range in which a user may edit one value (the loudness or the ceiling). */
struct EditRange
{
    std::array<double, 2> domain {}; ///< what the value may take; 0 and 0 for a finite loudness
    double from = 0.0;
    double to = 0.0;                 ///< above from
    std::array<double, 2> green {};  ///< the recommended part, within from and to
    double step = 0.0;               ///< 0 is continuous
};

/** A remark on how a target's figures were obtained. */
struct TargetNote
{
    std::string key;       ///< the row key
    std::uint8_t code = 0; ///< measured 0, practice 1, noNormalisation 2
};

/** The class code of a row's "class" text ("specification", a broadcast loudness standard, 0;
    "streaming" 1; "other" 2); none for another text. */
std::optional<std::uint8_t> targetClassCode (std::string_view text) noexcept;

/** The loudness mode a row's "loudnessMode" text names; none for another text. */
std::optional<LoudnessMode> loudnessModeNamed (std::string_view text) noexcept;

/** The row of a key among rows: the first whose key it is, null when none is. The one lookup of
    a target key in the targets document's rows. */
const TargetRecord* rowWithKey (std::span<const TargetRecord> rows, std::string_view key) noexcept;

/** Binds the targets document's root: the edit ranges, the rows, the default, the main list and
    the notes, into loaded. The rows' mono-bass and low-gain bounds come from the bound tuning.
    Every fault is a problem of root; the caller finishes root. */
void bindTargets (Binder& root, Loaded& loaded, const TuningSections& tuning);
} // namespace vantrel::session::config
