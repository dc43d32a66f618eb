#pragma once
// A load run split over several processes, each a pellandry-relay-load of its own (run with --child), so
// that the load is not bounded by one process's open files or one process's threads. The parent starts the
// children, lets them all send at once once every one of them is set up, and adds up their figures, the
// latency histograms merged bucket by bucket.
//
// A child says "ready" on its standard output when its rooms are set up, waits for a line on its standard
// input, and at the end writes its result there (writeResult), which the parent reads back (readResult).

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/relay-load/LoadRun.h"

namespace relayload {

void writeResult(const LoadResult& result, std::ostream& out);
std::optional<LoadResult> readResult(std::istream& in);
// Counts and histograms add up; the peaks and times of the parts add up as the parts ran side by side
// (connections) or are the slowest part's (setup).
void mergeResult(LoadResult& total, const LoadResult& part);

// The child's side: tells the parent it is set up and waits for the word to send.
void awaitTurnToSend();

// Runs `arguments(index)` for each of `count` children of this program and merges their results; a child
// that failed to report adds an error. `afterSetUp` runs once every child is set up, before any sends.
LoadResult runChildren(int count, const std::function<std::vector<std::string>(int)>& arguments,
                       const std::function<void()>& afterSetUp);

}  // namespace relayload
