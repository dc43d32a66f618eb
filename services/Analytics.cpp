#include "services/Analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/App.h"
#include "engine/Log.h"

namespace services {

Analytics& analytics(engine::App& app) { return app.service<Analytics>(); }

std::filesystem::path analyticsFile(const std::filesystem::path& profileDirectory) {
    return profileDirectory.empty() ? std::filesystem::path{} : profileDirectory / "analytics.jsonl";
}

namespace {

// Ordered, so that "event" leads every line and the members keep the order the header documents.
using Line = nlohmann::ordered_json;

Line event(const char* name) { return Line{{"event", name}}; }

// A platform name that is not valid UTF-8 must not cost the event (dump would throw on it).
std::string text(const Line& line) { return line.dump(-1, ' ', false, Line::error_handler_t::replace); }

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, engine::Log& logTo)
    : path(std::move(file)), log(logTo) {}

void JsonLinesAnalytics::gameStart(const GameStartParameters& parameters) {
    Line line = event("gameStart");
    line["difficulty"] = parameters.difficulty;
    line["numPlayers"] = parameters.numPlayers;
    line["online"] = parameters.online;
    line["platform"] = parameters.platform;
    record(text(line));
}

void JsonLinesAnalytics::levelStart(std::int32_t levelIndex) {
    Line line = event("levelStart");
    line["levelIndex"] = levelIndex;
    record(text(line));
}

void JsonLinesAnalytics::levelComplete(std::int32_t levelIndex) {
    Line line = event("levelComplete");
    line["levelIndex"] = levelIndex;
    record(text(line));
}

void JsonLinesAnalytics::gameOver() { record(text(event("gameOver"))); }

void JsonLinesAnalytics::record(std::string line) {
    recorded.push_back(line);
    if (path.empty()) return;

    std::error_code ignored;  // a missing directory shows up as a failed open below
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
    out.close();
    if (out.fail() && !writeFailureLogged) {
        writeFailureLogged = true;
        log.warning("Cannot write analytics to " + path.string() + "; this run's events stay in memory only");
    }
}

}  // namespace services
