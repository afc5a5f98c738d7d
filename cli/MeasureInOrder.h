#pragma once

#include "core/measure/Measurer.h"

#include <functional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** How many threads measure `files` files: one a file, no more than the machine runs at once. */
unsigned measuringThreads (std::size_t files) noexcept;

/** Measures files, one a thread on up to `threads` threads (each with its own Measurer), and
    hands each outcome to `take` on the calling thread in the order the files were given, as soon
    as it and every one before it are done. An exception thrown while measuring a file is thrown
    again here when that file's turn comes, so a failure reaches the caller as it would have one
    file after the other. The factory must allow opening from several threads. */
void measureInOrder (SourceFactory& factory, const std::vector<StreamingService>& services,
                     const std::vector<std::string>& files, unsigned threads,
                     const std::function<void (const std::string& file, const MeasureOutcome&)>& take);
} // namespace tamblet::cli
