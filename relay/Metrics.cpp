/*
 * Turns the relay's counters and gauges into the Prometheus text format. Each loop's Metrics and
 * Gauges are folded into a total by the two addLoop functions, and metricsText then writes that
 * total, with the resident memory figure passed in beside it. The functions keep no state of their
 * own, so the caller decides when the numbers are read. Values that are absent, such as those of a
 * directory the relay does not use, leave their lines out instead of showing 0.
 */
#include "relay/Metrics.h"

#include <algorithm>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace relay {

// These strings become the limit label in the metrics, so changing one breaks the queries that use
// it. The switch has no default, which lets a compiler warn when an enumerator is added without a
// name; the return after it covers values outside the enum.
const char* limitName(Limit limit) {
    switch (limit) {
        case Limit::connections: return "connections";
        case Limit::connectionsPerAddress: return "connections_per_address";
        case Limit::rooms: return "rooms";
        case Limit::roomsPerConnection: return "rooms_per_connection";
        case Limit::roomsPerAddress: return "rooms_per_address";
        case Limit::eventSize: return "event_size";
        case Limit::loopLag: return "loop_lag";
        case Limit::loopBusy: return "loop_busy";
        case Limit::heldMessages: return "held_messages";
    }
    return "connections";
}

// Linux gives sizes in statm as page counts, the total first and the resident set second, so the
// total is read only to get past it. With 4096-byte pages, 2560 resident pages give 10485760
// bytes. Where the file cannot be opened or parsed the result is empty.
std::optional<std::uint64_t> residentMemoryBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t totalPages = 0;
    std::uint64_t residentPages = 0;
    if (!(statm >> totalPages >> residentPages)) return std::nullopt;
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which the cast below would turn into a huge factor.
    if (pageSize <= 0) return std::nullopt;
    return residentPages * static_cast<std::uint64_t>(pageSize);
}

namespace {

// Writes the two heading lines of a metric. The format allows them once per metric name, ahead of
// its samples, so a metric with labels calls this once and then adds its samples one by one. The
// help text goes in unescaped and must hold no line break or backslash.
void addFamily(std::string& text, const char* name, const char* type, const char* help) {
    text += "# HELP ";
    text += name;
    text += ' ';
    text += help;
    text += "\n# TYPE ";
    text += name;
    text += ' ';
    text += type;
    text += '\n';
}

// The name may already carry its labels, as the rooms of each loop do below.
void addSample(std::string& text, const char* name, std::uint64_t value) {
    text += name;
    text += ' ';
    text += std::to_string(value);
    text += '\n';
}

void addRealGauge(std::string& text, const char* name, const char* help, double seconds) {
    addFamily(text, name, "gauge", help);
    char value[32];
    // snprintf never writes past the buffer: a longer text would be cut to 31 characters.
    std::snprintf(value, sizeof value, "%.6f", seconds);
    text += name;
    text += ' ';
    text += value;
    text += '\n';
}

}  // namespace

// Appends the families in a fixed order to one string. The counters are written as they stand, so
// with several loops the caller must have summed them with addLoop before.
std::string metricsText(const Metrics& metrics, const Gauges& gauges, std::optional<std::uint64_t> residentBytes) {
    std::string text;
    // For a metric with a single unlabelled whole number: heading and sample together.
    const auto single = [&text](const char* name, const char* type, const char* help, std::uint64_t value) {
        addFamily(text, name, type, help);
        addSample(text, name, value);
    };
    single("pellandry_relay_connections", "gauge", "WebSocket connections past hello.", gauges.connections);
    single("pellandry_relay_connections_open", "gauge", "Open sockets, HTTP and WebSocket.", gauges.connectionsOpen);
    single("pellandry_relay_rooms", "gauge", "Rooms, over all game versions.", gauges.rooms);
    // Without a list of loops both families are left out, headings included.
    if (!gauges.roomsByLoop.empty()) {
        single("pellandry_relay_loops", "gauge", "Event loops, each with its own thread and rooms (--threads).",
               gauges.roomsByLoop.size());
        addFamily(text, "pellandry_relay_loop_rooms", "gauge", "Rooms held by each event loop.");
        // The label is the position in the vector, so it names the right loop only if the gauges
        // were added in loop order. The temporary string behind c_str() lives until addSample
        // returns.
        for (std::size_t loop = 0; loop < gauges.roomsByLoop.size(); ++loop)
            addSample(text, ("pellandry_relay_loop_rooms{loop=\"" + std::to_string(loop) + "\"}").c_str(),
                      gauges.roomsByLoop[loop]);
    }
    single("pellandry_relay_draining", "gauge", "1 while the relay takes no new rooms and waits for its last.",
           gauges.draining ? 1 : 0);
    addRealGauge(text, "pellandry_relay_loop_lag_seconds",
               "How late the latest event loop runs what is due, smoothed; past --max-loop-lag-ms a loop sheds load.",
               gauges.loopLagSeconds);
    addRealGauge(text, "pellandry_relay_loop_lag_max_seconds", "The largest single reading of any loop's lag.",
               gauges.loopLagWorstSeconds);
    single("pellandry_relay_loop_lagging", "gauge",
           "1 while a loop is behind and refuses new connections and rooms (32757).",
           gauges.refusingForLag ? 1 : 0);
    addRealGauge(text, "pellandry_relay_loop_busy_ratio",
               "The share of the time the busiest event loop's thread works, smoothed; past --max-loop-busy a "
               "loop refuses new connections and rooms.",
               gauges.loopBusyShare);
    single("pellandry_relay_loop_busy", "gauge",
           "1 while a loop works past its bound and refuses new connections and rooms (32757).",
           gauges.refusingForBusy ? 1 : 0);
    // Three states: no value writes no line, and otherwise the value itself decides between 1 and
    // 0. The condition tests only whether there is a value.
    if (gauges.directoryReachable)
        single("pellandry_relay_directory_reachable", "gauge",
               "1 while the shared room directory answers, 0 while it cannot be reached and creates are refused; "
               "absent on a relay without one (no --redis).",
               *gauges.directoryReachable ? 1 : 0);
    // The condition tests whether counts are present, not whether they are above 0, so a relay
    // with a directory shows these lines from the start.
    if (const std::optional<DirectoryCounts>& directory = gauges.directory) {
        single("pellandry_relay_directory_registrations_total", "counter",
               "Times this relay registered the rooms it holds in the shared directory again: at each connect to "
               "Redis, and when its heartbeat found its liveness key gone.",
               directory->registrations);
        single("pellandry_relay_directory_rooms_registered_total", "counter",
               "Rooms registered again in those registrations.", directory->roomsRegistered);
        single("pellandry_relay_directory_liveness_lost_total", "counter",
               "Heartbeats on a connection in use that found this relay's liveness key gone: Redis lost its "
               "data, or did not hear from the relay within its liveness.",
               directory->livenessLost);
        single("pellandry_relay_directory_rooms_held_elsewhere_total", "counter",
               "Refreshes that found a room of this relay held by another relay: this one was taken for dead "
               "meanwhile.",
               directory->roomsHeldElsewhere);
        single("pellandry_relay_directory_settling_refusals_total", "counter",
               "Creates refused while the directory gathered its rooms again after Redis lost its data.",
               directory->settlingRefusals);
        // This and the next four counters come from metrics, not from the directory's counts. They
        // sit in this block because they concern room state in Redis, and so are left out along
        // with the rest when there are no directory counts.
        single("pellandry_relay_rooms_loaded_total", "counter",
               "Rooms taken on from their state in Redis, after the relay that held them died or restarted.",
               metrics.roomsLoaded);
        single("pellandry_relay_room_state_writes_total", "counter",
               "Changes of rooms written to their state in Redis, one per room and write.", metrics.roomStateWrites);
        single("pellandry_relay_room_state_writes_failed_total", "counter",
               "Writes of a room's state that Redis did not answer, or refused because another relay holds the "
               "room's name; the messages they held wait for the next write that Redis takes.",
               metrics.roomStateWritesFailed);
        single("pellandry_relay_room_states_restored_total", "counter",
               "Rooms whose state Redis had lost, written whole again.", metrics.roomStatesRestored);
        single("pellandry_relay_rooms_given_up_total", "counter",
               "Rooms another relay took on while this one was taken for dead: their members were closed (1012) "
               "to rejoin there, and what was said here since went nowhere.",
               metrics.roomsGivenUp);
        single("pellandry_relay_directory_unanswered_total", "counter",
               "Connections to Redis given up because a heartbeat went unanswered past the liveness.",
               directory->unanswered);
    }
    single("pellandry_relay_connections_accepted_total", "counter", "Sockets accepted.", metrics.connectionsAccepted);
    single("pellandry_relay_messages_in_total", "counter", "WebSocket messages received.", metrics.messagesIn);
    single("pellandry_relay_messages_out_total", "counter", "WebSocket messages sent, one per receiver.",
           metrics.messagesOut);
    addFamily(text, "pellandry_relay_errors_total", "counter", "Error answers sent, by code.");
    // Only codes present in the map get a line, so a code's series first appears once it has an
    // entry. With an empty map the heading stands alone.
    for (const auto& [code, count] : metrics.errorsByCode)
        text += "pellandry_relay_errors_total{code=\"" + std::to_string(code) + "\"} " + std::to_string(count) + '\n';
    // Every limit has its line, 0 included, so that a dashboard finds each before it is first met.
    addFamily(text, "pellandry_relay_limit_refusals_total", "counter", "Requests refused by a limit, by limit.");
    // The cast needs the enumerators of Limit to run from 0 to limitCount - 1 without gaps, in the
    // order in which refusalsByLimit is indexed.
    for (std::size_t index = 0; index < limitCount; ++index)
        text += std::string("pellandry_relay_limit_refusals_total{limit=\"") + limitName(static_cast<Limit>(index)) +
                "\"} " + std::to_string(metrics.refusalsByLimit[index]) + '\n';
    addFamily(text, "pellandry_relay_http_responses_total", "counter",
              "Plain HTTP answers (files, /metrics, /healthz, refusals), by status class.");
    // Index 0 stands for the 2xx answers, so the label is the index plus 2: what is counted at
    // index 2 is written as 4xx.
    for (std::size_t index = 0; index < metrics.httpAnswersByClass.size(); ++index)
        text += "pellandry_relay_http_responses_total{class=\"" + std::to_string(index + 2) + "xx\"} " +
                std::to_string(metrics.httpAnswersByClass[index]) + '\n';
    single("pellandry_relay_slow_readers_dropped_total", "counter",
           "Connections dropped because their write queue overflowed.", metrics.slowReadersDropped);
    single("pellandry_relay_sessions_shed_total", "counter",
           "Connections closed (1013) while the loop was behind, the slowest readers first.", metrics.sessionsShed);
    single("pellandry_relay_events_replayed_total", "counter", "Events sent again to members that rejoined.",
           metrics.eventsReplayed);
    single("pellandry_relay_redirects_total", "counter", "Creates, joins and rejoins redirected to another relay.",
           metrics.redirects);
    single("pellandry_relay_connections_moved_total", "counter",
           "Connections moved to the event loop of the room they created or joined.", metrics.connectionsMoved);
    // The name has no relay prefix because it is the usual one for this figure in Prometheus
    // client libraries, so common dashboards find it.
    if (residentBytes)
        single("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", *residentBytes);
    return text;
}

// Adds one loop's counters to the total. Nothing is reset, so a total used for a second report
// would count every loop twice. A counter added to Metrics needs its line here too, or the loops'
// values never reach the total.
void addLoop(Metrics& total, const Metrics& loop) {
    total.connectionsAccepted += loop.connectionsAccepted;
    total.messagesIn += loop.messagesIn;
    total.messagesOut += loop.messagesOut;
    total.slowReadersDropped += loop.slowReadersDropped;
    total.sessionsShed += loop.sessionsShed;
    total.eventsReplayed += loop.eventsReplayed;
    total.redirects += loop.redirects;
    total.connectionsMoved += loop.connectionsMoved;
    total.roomsLoaded += loop.roomsLoaded;
    total.roomStateWrites += loop.roomStateWrites;
    total.roomStateWritesFailed += loop.roomStateWritesFailed;
    total.roomStatesRestored += loop.roomStatesRestored;
    total.roomsGivenUp += loop.roomsGivenUp;
    // Indexing creates a missing code at 0 before adding, so the total ends with the codes of all
    // loops added.
    for (const auto& [code, count] : loop.errorsByCode) total.errorsByCode[code] += count;
    for (std::size_t index = 0; index < total.refusalsByLimit.size(); ++index)
        total.refusalsByLimit[index] += loop.refusalsByLimit[index];
    for (std::size_t index = 0; index < total.httpAnswersByClass.size(); ++index)
        total.httpAnswersByClass[index] += loop.httpAnswersByClass[index];
}

// Each gauge is combined by its meaning: amounts are summed, flags are set if one loop sets them,
// and lag and busy share take the largest value, since an average would hide one loop that is
// behind. Lags of 0.002 and 0.030 seconds give 0.030.
void addLoop(Gauges& total, const Gauges& loop) {
    total.connections += loop.connections;
    total.connectionsOpen += loop.connectionsOpen;
    total.rooms += loop.rooms;
    // Appends instead of summing: loops that bring {3} and {5} give {3, 5}, which metricsText
    // labels 0 and 1.
    total.roomsByLoop.insert(total.roomsByLoop.end(), loop.roomsByLoop.begin(), loop.roomsByLoop.end());
    total.draining = total.draining || loop.draining;
    total.loopLagSeconds = std::max(total.loopLagSeconds, loop.loopLagSeconds);
    total.loopLagWorstSeconds = std::max(total.loopLagWorstSeconds, loop.loopLagWorstSeconds);
    total.refusingForLag = total.refusingForLag || loop.refusingForLag;
    total.loopBusyShare = std::max(total.loopBusyShare, loop.loopBusyShare);
    total.refusingForBusy = total.refusingForBusy || loop.refusingForBusy;
    // A loop with no value leaves the total as it was, so the total stays empty if no loop has
    // one. The first value is combined with true and so taken as it is; after that a single false
    // makes the total false.
    if (loop.directoryReachable)
        total.directoryReachable = total.directoryReachable.value_or(true) && *loop.directoryReachable;
    // The sum starts from zeros at the first loop that has counts, and the total stays empty when
    // none has, which keeps the directory's lines out of the text.
    if (loop.directory) {
        DirectoryCounts sum = total.directory.value_or(DirectoryCounts{});
        sum.registrations += loop.directory->registrations;
        sum.roomsRegistered += loop.directory->roomsRegistered;
        sum.livenessLost += loop.directory->livenessLost;
        sum.roomsHeldElsewhere += loop.directory->roomsHeldElsewhere;
        sum.settlingRefusals += loop.directory->settlingRefusals;
        sum.unanswered += loop.directory->unanswered;
        total.directory = sum;
    }
}

}  // namespace relay
