#pragma once

#include "cli/App.h"

#include <sstream>
#include <string>
#include <vector>

namespace clitests
{
/** What one command line did: its exit code and the two streams' texts. */
struct RunResult
{
    int code = -1;
    std::string out;
    std::string err;
};

/** Runs a command line through the App with string streams. */
inline RunResult runApp (tamblet::cli::App& app, const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    RunResult result;
    result.code = app.run (arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}
} // namespace clitests
