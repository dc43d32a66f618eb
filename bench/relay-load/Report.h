#pragma once
// The figures of a load run, as lines for people or as one JSON object for scripts.

#include <optional>
#include <ostream>
#include <string>

#include "bench/relay-load/LoadRun.h"
#include "bench/relay-load/RelayMetrics.h"

namespace relayload {

struct LoadReport {
    const LoadSettings& settings;
    const LoadResult& result;
    std::optional<RelayMetrics> before;  // the relay's metrics before the first connection
    std::optional<RelayMetrics> after;   // and once every room was made

    std::uint64_t errorCount() const;
    std::uint64_t eventsLost() const;
    // The relay's resident memory gained per hello'd connection, in KiB; none without both readings or
    // without connections gained.
    std::optional<double> relayKibPerConnection() const;
    bool succeeded() const { return errorCount() == 0 && result.eventsReceived > 0; }
};

void printText(const LoadReport& report, std::ostream& out);
void printJson(const LoadReport& report, std::ostream& out);

}  // namespace relayload
