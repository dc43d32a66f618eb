/*
 * Writes the loaded screen, its laid-out nodes, the match and the room connection as one JSON
 * object, built by hand in a single string. sceneReport() opens the object and lists the nodes;
 * matchReport() and onlineReport() then append their own members to the same string, or nothing
 * when there is no active game or no room service. A reader must therefore allow for "match" and
 * "online" being absent.
 */
#include "apps/web/SceneReport.h"

#include <cmath>
#include <cstdio>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "net/Multiplayer.h"

namespace web {
namespace {

void quoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives 13 and -0.4 gives 0.
void number(std::string& out, float value) { out += std::to_string(static_cast<long>(std::lround(value))); }

// An input field's text wins over a label on the same node. The pointer refers to the component's
// own string, so use it before the scene changes; null means the node has no text.
const std::string* shownText(const engine::Node& node) {
    if (const auto* field = node.getComponent<engine::TextInput>()) return &field->text();
    if (const auto* label = node.getComponent<engine::TextLabel>()) return &label->text;
    return nullptr;
}

void matchReport(std::string& out, const engine::App& app) {
    const auto* game = app.findFirstActive<match::Game>();
    if (game == nullptr) return;
    out += ",\"match\":{\"currentPlayer\":" + std::to_string(game->currentPlayer);
    out += ",\"round\":" + std::to_string(game->roundNumber);
    out += ",\"player1Cards\":" + std::to_string(game->player1CardList.size());
    out += ",\"player2Cards\":" + std::to_string(game->player2CardList.size());
    out += ",\"player1Top\":";
    // The top card is the last in the list; a player with no cards left gives an empty string.
    quoted(out, game->player1CardList.empty() ? std::string() : game->player1CardList.back()->name());
    out += ",\"player2Top\":";
    quoted(out, game->player2CardList.empty() ? std::string() : game->player2CardList.back()->name());
    out += ",\"filled\":[";
    bool first = true;
    for (std::size_t n = 0; n < game->boardSpaces.size(); ++n) {
        const auto* space = game->boardSpaces[n]->getComponent<match::BoardSpace>();
        // Only occupied cells are listed, by index: cards on cells 0 and 12 give [0,12]. The comma
        // depends on first rather than on n because cells are skipped.
        if (space == nullptr || space->card == nullptr) continue;
        if (!first) out += ',';
        first = false;
        out += std::to_string(n);
    }
    // The cards by cell ("-" for an empty one), the totals and where the match stands: what an online
    // test compares with the other side's.
    out += "],\"board\":[";
    // Here each cell gets an entry, so a position in the array is the cell's index.
    for (std::size_t n = 0; n < game->boardSpaces.size(); ++n) {
        const auto* space = game->boardSpaces[n]->getComponent<match::BoardSpace>();
        if (n > 0) out += ',';
        quoted(out, space != nullptr && space->card != nullptr ? space->card->name() : std::string("-"));
    }
    out += "],\"totals\":[" + std::to_string(match::scoreOf(game->player1Score)) + ',' +
           std::to_string(match::scoreOf(game->player2Score)) + ']';
    out += ",\"summary\":";
    out += game->scoringSummary != nullptr && game->scoringSummary->activeSelf() ? "true" : "false";
    out += ",\"gameOver\":";
    out += game->gameOverTrigged ? "true" : "false";
    out += '}';
}

void onlineReport(std::string& out, engine::App& app) {
    const net::Multiplayer* service = app.findService<net::Multiplayer>();
    if (service == nullptr) return;
    out += ",\"online\":{\"inRoom\":";
    out += service->inRoom() ? "true" : "false";
    out += ",\"reconnecting\":";
    out += service->reconnecting() ? "true" : "false";
    out += '}';
}

}  // namespace

std::string sceneReport(engine::App& app, const engine::DesignArea& area) {
    std::string out = "{\"screen\":";
    quoted(out, app.activeScreenName());
    out += ",\"nodes\":[";
    bool first = true;
    for (const engine::PlacedNode& placed : engine::layOutScene(app, area)) {
        if (!first) out += ',';
        first = false;
        out += "{\"name\":";
        quoted(out, placed.node->name());
        out += ",\"parent\":";
        quoted(out, placed.node->parent() != nullptr ? placed.node->parent()->name() : std::string());
        out += ",\"x\":";
        number(out, placed.at.centreX);
        out += ",\"y\":";
        number(out, placed.at.centreY);
        out += ",\"w\":";
        number(out, placed.at.width);
        out += ",\"h\":";
        number(out, placed.at.height);
        if (const std::string* text = shownText(*placed.node)) {
            out += ",\"text\":";
            quoted(out, *text);
        }
        out += '}';
    }
    out += ']';
    // Both helpers start their output with a comma, so they must run after the nodes array is
    // closed and before the final brace.
    matchReport(out, app);
    onlineReport(out, app);
    out += '}';
    return out;
}

}  // namespace web
