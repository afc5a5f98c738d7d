/*
 * Checks how a reference and its masters are joined into one report. Hand-built results go through
 * printReferenceReport, while the expected master blocks come from printMasterReport itself, so
 * only the reference block, the blank lines and the difference row are spelled out.
 */
#include "cli/MasterReport.h"
#include "cli/ReferenceReport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tamblet;
using namespace tamblet::cli;

namespace
{
// An empty file gives a failed job with its message; made separately decides whether readings
// exist, so a result can have a file but no master.
BatchResult resultOf (const std::string& file, bool made)
{
    BatchResult result;
    result.source = "/music/song.wav";
    result.target = "own";
    result.name = "Own";
    result.file = file;
    result.failure = file.empty() ? "the source clips; louder would make its clipped peaks louder" : "";
    if (made)
    {
        brimvale::MasterResult master;
        master.integratedLufs = -16.04;
        master.truePeakDbtp = -0.2;
        result.master = master;
    }
    return result;
}

std::string masterReport (const BatchResult& result)
{
    std::ostringstream out;
    printMasterReport (out, result);
    return out.str();
}
} // namespace

TEST (ReferenceReport, TheReferenceBlockThenEachMasterWithItsDifference)
{
    ReferenceTarget reference;
    reference.path = "refs/hot\nmix.wav";
    reference.integrated = -16.0;
    reference.truePeak = 0.4;
    reference.lra = 4.0;
    reference.plr = 16.4;
    reference.loudness = -16.0;
    reference.ceiling = 0.0;
    reference.peaksOver = true;

    // A written master, a failed job, and a file without its made master (no difference to show).
    const std::vector<BatchResult> results { resultOf ("/music/song (Own).wav", true), resultOf ("", false),
                                             resultOf ("/music/song (Own) 2.wav", false) };
    std::ostringstream out;
    printReferenceReport (out, reference, results);
    // The line break in the path must print as a backslash and n, keeping the heading on one row.
    // The difference is -16.04 less -16.0, or -0.04, shown as +0.0, and -0.2 less 0.4, or -0.6.
    EXPECT_EQ (out.str(), "Reference refs/hot\\nmix.wav\n"
                          "  Readings    -16.0 LUFS, true peak 0.4 dBTP, LRA 4.0 LU, PLR 16.4 dB\n"
                          "  Ceiling     0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0\n"
                          "\n"
                              + masterReport (results[0])
                              + "  Difference  +0.0 LU, true peak -0.6 dB (the master less the reference)\n"
                                "\n"
                              + masterReport (results[1]) + "\n" + masterReport (results[2]));
    // The comparison above uses the same printer on both sides, so the failure row needs its own
    // check.
    EXPECT_NE (masterReport (results[1]).find ("  Failed      "), std::string::npos);
}
