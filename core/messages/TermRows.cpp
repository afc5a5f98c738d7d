/*
 * Holds the fixed catalogue of terms that messages take as arguments and gives read access to it,
 * as a whole or one row by id. Two small builders make the rows at compile time, and a
 * compile-time check refuses a table whose ids do not strictly ascend. The by-id lookup depends on
 * that order, because it halves the table instead of scanning it. Nothing here changes at run
 * time, so callers share the same constant rows and need no set-up call first.
 */
#include "core/messages/TermRow.h"

#include <algorithm>
#include <array>

namespace vantrel::session
{
namespace
{
// Builds a row for a term without a band alias. Being constexpr, it lets the whole table be a
// constant that the order check below can read while compiling. The row keeps views, not copies,
// of the texts; the string literals in the table live as long as the program, so those views stay
// valid.
constexpr TermRow term (std::uint16_t id, std::string_view group, std::string_view key) noexcept
{
    // The values go in by position, in the member order of TermRow. Group, key and alias share one
    // type, so swapping two of them would still compile and only show up as wrong words.
    return { id, group, key, {} };
}

// A term whose word is a band's name from the band-words documents, so a band reads the same
// wherever it is named: as a field, as a device and in the band list.
constexpr TermRow aliased (std::uint16_t id, std::string_view group, std::string_view key, std::string_view alias) noexcept
{
    // The alias is kept apart from the key because the two may differ: term 16 is the field
    // "lowDb" and term 43 the device "low", yet both carry the alias "low" and so share one band
    // word.
    return { id, group, key, alias };
}

// In id order, so the terms a group gained later (loudness modes, bands, knobs) sit apart from
// its first ones; id 12 names no term.
constexpr std::array<TermRow, 165> terms { {
    term (1, "platform", "web"),
    term (2, "platform", "desktop"),
    term (3, "field", "targetLufs"),
    term (4, "field", "targetTp"),
    term (5, "field", "hpfFq"),
    term (6, "field", "hpfSlope"),
    term (7, "field", "monoBassFq"),
    term (8, "field", "monoBassWidth"),
    term (9, "field", "glueUpToDb"),
    term (10, "field", "saturationDrive"),
    term (11, "field", "saturationMix"),
    aliased (13, "field", "tiltDb", "tilt"),
    term (14, "field", "limiterNeedles"),
    term (15, "field", "limiterNeedlesDb"),
    aliased (16, "field", "lowDb", "low"),
    term (17, "field", "audio"),
    term (18, "analyzer", "lowEnd"),
    term (19, "analyzer", "lowEnd150"),
    term (20, "analyzer", "infraLow"),
    term (21, "analyzer", "forensics"),
    term (22, "analyzer", "stereo"),
    term (23, "analyzer", "crest"),
    term (24, "analyzer", "hum"),
    term (25, "analyzer", "bursts"),
    term (26, "measurementStatus", "ready"),
    term (27, "measurementStatus", "unsupported"),
    term (28, "measurementStatus", "short"),
    term (29, "measurementStatus", "nonFinite"),
    term (30, "measurementStatus", "capacity"),
    term (31, "measurementStatus", "noSignal"),
    term (32, "measurementStatus", "memory"),
    term (33, "analyzer", "waveform"),
    term (34, "analyzer", "tempo"),
    term (35, "analyzer", "needles"),
    term (36, "device", "hpf"),
    term (37, "device", "monoBass"),
    term (38, "device", "glue"),
    term (39, "device", "saturation"),
    aliased (40, "device", "tilt", "tilt"),
    term (41, "device", "limiter"),
    term (42, "device", "dither"),
    aliased (43, "device", "low", "low"),
    term (44, "needlesWhy", "shell"),
    term (45, "needlesWhy", "target"),
    term (46, "needlesWhy", "quiet"),
    term (47, "needlesWhy", "noReadings"),
    term (48, "needlesWhy", "littleNeed"),
    term (49, "needlesWhy", "unmeasured"),
    term (50, "needlesWhy", "noExcursions"),
    term (51, "needlesWhy", "clipped"),
    term (52, "needlesWhy", "lowPlr"),
    term (53, "needlesWhy", "bass"),
    term (54, "needlesWhy", "long"),
    term (55, "field", "saturationType"),
    term (56, "saturationType", "tanh"),
    term (57, "saturationType", "tube"),
    term (58, "saturationType", "transistor"),
    term (59, "saturationType", "transformer"),
    term (60, "saturationType", "tape"),
    term (61, "observation", "clipping"),
    term (62, "observation", "dcOffset"),
    term (63, "observation", "bitsUnused"),
    term (64, "observation", "dualMono"),
    term (65, "observation", "edgeSilence"),
    term (66, "observation", "tooQuiet"),
    term (67, "observation", "tooShort"),
    term (68, "observation", "alreadyLimited"),
    term (69, "observation", "spectralWall"),
    term (70, "observation", "loudestLowNote"),
    term (71, "observation", "lowestLowBand"),
    term (72, "observation", "infraLow"),
    term (73, "observation", "wideBass"),
    term (74, "observation", "polarity"),
    term (75, "observation", "sibilance"),
    term (76, "observation", "hum"),
    term (77, "observation", "humWandered"),
    term (78, "handledBy", "nothing"),
    term (79, "handledBy", "hpf"),
    term (80, "handledBy", "monoBass"),
    term (81, "handledBy", "person"),
    term (82, "measurementReason", "pending"),
    term (83, "measurementReason", "cancelled"),
    term (84, "measurementReason", "unsupported"),
    term (85, "measurementReason", "tooShort"),
    term (86, "measurementReason", "nonFinite"),
    term (87, "measurementReason", "capacity"),
    term (88, "measurementReason", "noSignal"),
    term (89, "measurementReason", "notImplemented"),
    term (90, "measurementReason", "needNotAbove3"),
    term (91, "measurementReason", "memory"),
    term (92, "reading", "integrated"),
    term (93, "reading", "truePeak"),
    term (94, "reading", "lra"),
    term (95, "reading", "plr"),
    term (96, "reading", "dcOffset"),
    term (97, "reading", "dcOffsetLeft"),
    term (98, "reading", "dcOffsetRight"),
    term (99, "reading", "lowestBand"),
    term (100, "reading", "pcmBits"),
    term (101, "reading", "correlation"),
    term (102, "reading", "burstsMid"),
    term (103, "reading", "burstsSide"),
    term (104, "reading", "hum"),
    term (105, "reading", "tempo"),
    term (106, "reading", "tempoConfidence"),
    term (107, "reading", "clipRuns"),
    term (108, "reading", "longestRun"),
    term (109, "reading", "clippedSamples"),
    term (110, "reading", "samplePeak"),
    term (111, "reading", "lowSide"),
    term (112, "reading", "stereoWindows"),
    term (113, "reading", "crestBlocksLow"),
    term (114, "reading", "crestBlocksLowMid"),
    term (115, "reading", "crestBlocksHighMid"),
    term (116, "reading", "crestBlocksHigh"),
    term (117, "reading", "crestBlocksFull"),
    term (118, "reading", "target"),
    term (119, "reading", "ceiling"),
    term (120, "reading", "gain"),
    term (121, "reading", "passes"),
    term (122, "reading", "checkPasses"),
    term (123, "tempoConfidence", "undetermined"),
    term (124, "tempoConfidence", "low"),
    term (125, "tempoConfidence", "medium"),
    term (126, "tempoConfidence", "high"),
    term (127, "landingLimit", "unnamed"),
    term (128, "landingLimit", "truePeak"),
    term (129, "landingLimit", "limiter"),
    term (130, "landingLimit", "plr"),
    term (131, "landingLimit", "lra"),
    term (132, "landingLimit", "gain"),
    term (133, "device", "bands"),
    aliased (134, "field", "bandsBody", "body"),
    aliased (135, "field", "bandsMud", "mud"),
    aliased (136, "field", "bandsForward", "forward"),
    aliased (137, "field", "bandsBrightness", "brightness"),
    aliased (138, "field", "bandsAir", "air"),
    term (139, "damageGrade", "imperceptible"),
    term (140, "damageGrade", "perceptible"),
    term (141, "damageGrade", "slightlyAnnoying"),
    term (142, "damageGrade", "annoying"),
    term (143, "damageGrade", "veryAnnoying"),
    term (144, "measurementReason", "superseded"),
    term (145, "measurementReason", "noJobId"),
    term (146, "loudnessMode", "manual"),
    term (147, "loudnessMode", "maxClean"),
    term (148, "loudnessMode", "maxDense"),
    term (149, "field", "targetLoudnessMode"),
    term (150, "measurementReason", "masterForgotten"),
    term (151, "field", "glueMix"),
    term (152, "saturationType", "asym"),
    term (153, "saturationType", "cubic"),
    term (154, "field", "glueThresholdDb"),
    term (155, "field", "glueRatio"),
    term (156, "field", "glueKneeDb"),
    term (157, "field", "glueAttackMs"),
    term (158, "field", "glueReleaseMs"),
    term (159, "field", "limiterReleaseMs"),
    term (160, "field", "limiterLookaheadMs"),
    term (161, "field", "limiterOversampling"),
    term (162, "loudnessMode", "maxExtreme"),
    term (163, "loudnessMode", "maxNuke"),
    term (164, "field", "glueShare"),
    term (165, "field", "saturationShare"),
    term (166, "field", "limiterCutShare"),
} };

// Tells whether each id is greater than the one before it. The array size is part of the parameter
// type, so it has to change together with the size of the table when a row is added or removed.
constexpr bool sortedById (const std::array<TermRow, 165>& table) noexcept
{
    // Starts at 1 because each row is compared with its predecessor. Equal ids fail as well as
    // descending ones, so a duplicate is caught, while a gap passes: 11 followed by 13 is in
    // order. If the declared size exceeds the rows written, the rest are default rows with id 0,
    // and 166 followed by 0 fails.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i - 1].id >= table[i].id)
            return false;
    // Also the answer for a table of one row or none, where there is no pair to compare.
    return true;
}

// Stops the build when a row is put out of order or an id is used twice. Without it the search
// could miss a row that is present, and the only sign would be a null result at run time.
static_assert (sortedById (terms), "term rows are found by a binary search on their ids");
} // namespace

// Gives a view of the table itself, so the rows come in id order and the view stays valid for the
// whole run. A row's position is not its id: ids 1 to 11 sit at id - 1, but from 13 on they sit at
// id - 2.
std::span<const TermRow> termRows() noexcept
{
    return terms;
}

// The returned pointer refers to a row inside the constant table: the caller does not own it and
// may keep it. Callers must be ready for null, which ids 0, 12 and 167 all give.
const TermRow* findTerm (std::uint16_t id) noexcept
{
    // Finds the first row whose id is not below the wanted one, in about eight comparisons for 165
    // rows. The comparison takes a row and a bare id, so no dummy row has to be built for the
    // search.
    const auto* found = std::lower_bound (terms.begin(), terms.end(), id,
                                          [] (const TermRow& t, std::uint16_t wanted) { return t.id < wanted; });
    // The search gives a place, not a match, so the id is compared again: 12 lands on the row of
    // 13 and yields null. The test against the end must come first, since an id above 166 lands
    // there and no row may be read.
    return found != terms.end() && found->id == id ? found : nullptr;
}
} // namespace vantrel::session
