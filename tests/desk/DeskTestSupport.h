#pragma once

#include "brimvale/desk/Desk.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktest
{
using tamblet::brimvale::Desk;

/** A measurement of the given integrated loudness and true peak, each when given. */
inline tamblet::Measured measuredAt (std::optional<double> lufs, std::optional<double> dbtp)
{
    tamblet::Measured measured;
    measured.path = "master.wav";
    measured.report.integratedLufs = lufs;
    measured.report.truePeakDbtp = dbtp;
    return measured;
}

/** A master as the runner leaves it once its file is written and measured. */
inline Desk::Master madeMaster (std::int32_t number, std::string key, double lufs = -14.0, double dbtp = -1.0)
{
    Desk::Master master;
    master.number = number;
    master.targetKey = std::move (key);
    master.targetName = master.targetKey;
    master.state = tamblet::brimvale::MasterState::made;
    master.result = tamblet::brimvale::MasterResult {};
    master.measured = measuredAt (lufs, dbtp);
    return master;
}

/** Writes down every call it hears, as "masters", "master 3", "active", "look" and "moved". */
class RecordingListener : public Desk::Listener
{
public:
    std::vector<std::string> heard;

    void mastersChanged() override { heard.push_back ("masters"); }
    void masterChanged (std::int32_t number) override { heard.push_back (std::string ("master ").append (std::to_string (number))); }
    void activeChanged() override { heard.push_back ("active"); }
    void lookChanged() override { heard.push_back ("look"); }
    void viewMoved() override { heard.push_back ("moved"); }
};
} // namespace desktest
