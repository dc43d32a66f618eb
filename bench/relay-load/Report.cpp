/*
 * Turns the settings, result and memory readings of a load run into lines of text or one JSON
 * object. Both printers take the error total, the lost events and the memory per connection from
 * the same report methods, so the two forms agree on them. Latencies arrive in nanoseconds and are
 * converted to milliseconds only on output. The report refers to its settings and result instead
 * of copying them, so both must outlive it.
 */
#include "bench/relay-load/Report.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace relayload {

namespace {

// Formats with a fixed number of decimals, rounded: 12.3456 with 3 gives 12.346. Text beyond 63
// characters would be cut off by snprintf.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double milliseconds(std::uint64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

double mebibytes(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

// Adds up occurrences, not kinds: two kinds counted 1 and 2 give 3.
std::uint64_t LoadReport::errorCount() const {
    std::uint64_t total = 0;
    for (const auto& entry : result.errors) total += entry.second;
    return total;
}

std::uint64_t LoadReport::eventsLost() const {
    // The counts are unsigned, so without the comparison more events received than sent would wrap
    // round to a huge loss.
    return result.eventsSent > result.eventsReceived ? result.eventsSent - result.eventsReceived : 0;
}

// Divides the growth of resident memory by the growth of connections. From 10 to 2010 connections
// with 20 MiB more, it is 20971520 / 2000 / 1024 = 10.24 KiB. A reading that is present must hold
// both values, as they are used without a check.
std::optional<double> LoadReport::relayKibPerConnection() const {
    if (!before || !after) return std::nullopt;
    const double gained = *after->connections - *before->connections;
    // Guards the division, and also drops the case where the relay had fewer connections
    // afterwards than before.
    if (gained <= 0) return std::nullopt;
    return (*after->residentBytes - *before->residentBytes) / gained / 1024.0;
}

void printText(const LoadReport& report, std::ostream& out) {
    const LoadSettings& settings = report.settings;
    const LoadResult& result = report.result;
    out << "rooms: " << result.roomsReady << " ready of " << settings.rooms << " (" << result.clients << " clients, "
        << settings.threads << (settings.threads == 1 ? " thread" : " threads") << "), set up in "
        << fixed(result.setupSeconds, 2) << " s\n";
    out << "connections held: " << result.connectionsAtEnd << " at the end, " << result.connectionsPeak
        << " at the peak\n";
    // The received rate divides by the sending time asked for, not by a measured one, so that time
    // must not be zero.
    out << "events: " << result.eventsSent << " sent, " << result.eventsReceived << " received, "
        << report.eventsLost() << " lost, "
        << fixed(static_cast<double>(result.eventsReceived) / settings.seconds, 1) << " received per second ("
        << settings.rate << " per second per client for " << settings.seconds << " s)\n";
    if (result.sendsDelayed > 0)
        out << "sends that waited for the previous write: " << result.sendsDelayed << "\n";
    const LatencyHistogram& latency = result.latency;
    // Without samples the quantiles would print as 0, which would read like a perfect latency.
    if (latency.count() == 0) out << "latency: none measured\n";
    else out << "latency: p50 " << fixed(milliseconds(latency.quantile(0.50)), 3) << " ms, p99 "
        << fixed(milliseconds(latency.quantile(0.99)), 3) << " ms, max " << fixed(milliseconds(latency.maximum()), 3)
        << " ms\n";
    // These figures appear only when a ready room was lost before the sending ended; otherwise
    // they would describe the same rooms as the lines above.
    if (result.roomsKept < result.roomsReady) {
        const LatencyHistogram& kept = result.keptLatency;
        out << "rooms kept to the end: " << result.roomsKept << " of " << result.roomsReady << " ready; their events: "
            << result.keptEventsSent << " sent, " << result.keptEventsReceived << " received, "
            << (result.keptEventsSent > result.keptEventsReceived ? result.keptEventsSent - result.keptEventsReceived : 0)
            << " lost";
        if (kept.count() > 0)
            out << "; latency p50 " << fixed(milliseconds(kept.quantile(0.50)), 3) << " ms, p99 "
                << fixed(milliseconds(kept.quantile(0.99)), 3) << " ms, max " << fixed(milliseconds(kept.maximum()), 3)
                << " ms";
        // Ends the line whether or not the latency part was added to it.
        out << "\n";
    }
    // A value here implies that both readings are present, which is why they can be dereferenced
    // below.
    if (const auto perConnection = report.relayKibPerConnection()) {
        out << "relay memory: " << fixed(*perConnection, 1) << " KiB per connection (resident "
            << fixed(mebibytes(*report.before->residentBytes), 1) << " MiB before, "
            << fixed(mebibytes(*report.after->residentBytes), 1) << " MiB once connected, "
            << fixed(*report.after->connections - *report.before->connections, 0) << " connections more)\n";
    } else {
        out << "relay memory: not known (no metrics, or no connection gained)\n";
    }
    out << "errors: " << report.errorCount() << "\n";
    for (const auto& [kind, count] : result.errors) out << "  " << count << "  " << kind << "\n";
    if (result.eventsReceived == 0) out << "no event arrived\n";
}

void printJson(const LoadReport& report, std::ostream& out) {
    const LoadSettings& settings = report.settings;
    const LoadResult& result = report.result;
    const LatencyHistogram& latency = result.latency;
    // Created as an object so that a run without errors prints {} rather than null.
    nlohmann::json errors = nlohmann::json::object();
    for (const auto& [kind, count] : result.errors) errors[kind] = count;
    nlohmann::json memory = nlohmann::json::object();
    // The keys of a missing reading are left out, while kibPerConnection is always written and is
    // null when unknown. Scripts have to handle both.
    if (report.before) {
        memory["residentBytesBefore"] = *report.before->residentBytes;
        memory["connectionsBefore"] = *report.before->connections;
    }
    if (report.after) {
        memory["residentBytesAfter"] = *report.after->residentBytes;
        memory["connectionsAfter"] = *report.after->connections;
    }
    const auto perConnection = report.relayKibPerConnection();
    memory["kibPerConnection"] = perConnection ? nlohmann::json(*perConnection) : nlohmann::json(nullptr);

    // A braced list whose entries are all pairs starting with a string becomes a JSON object, so
    // an entry that breaks this pattern would turn its group into an array. This json type sorts
    // its keys, so the output does not follow the order written here.
    const nlohmann::json summary{
        {"rooms", settings.rooms},
        {"roomsReady", result.roomsReady},
        {"clients", result.clients},
        {"threads", settings.threads},
        {"rate", settings.rate},
        {"seconds", settings.seconds},
        {"setupSeconds", result.setupSeconds},
        {"connections", {{"atEnd", result.connectionsAtEnd}, {"peak", result.connectionsPeak}}},
        {"events",
         {{"sent", result.eventsSent},
          {"received", result.eventsReceived},
          {"lost", report.eventsLost()},
          {"receivedPerSecond", static_cast<double>(result.eventsReceived) / settings.seconds},
          {"sendsDelayed", result.sendsDelayed}}},
        {"latencyMs",
         {{"p50", milliseconds(latency.quantile(0.50))},
          {"p99", milliseconds(latency.quantile(0.99))},
          {"max", milliseconds(latency.maximum())}}},
        {"kept",
         {{"rooms", result.roomsKept},
          {"eventsSent", result.keptEventsSent},
          {"eventsReceived", result.keptEventsReceived},
          {"latencyMs",
           {{"p50", milliseconds(result.keptLatency.quantile(0.50))},
            {"p99", milliseconds(result.keptLatency.quantile(0.99))},
            {"max", milliseconds(result.keptLatency.maximum())}}}}},
        {"relayMemory", memory},
        {"errors", {{"total", report.errorCount()}, {"byKind", errors}}},
        {"succeeded", report.succeeded()},
    };
    out << summary.dump(2) << "\n";
}

}  // namespace relayload
