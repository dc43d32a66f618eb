/*
 * Builds a JSON report of the screen, the room connection and the active match with
 * nlohmann::json, which does the quoting.
 */
#include "apps/web/TableReport.h"

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "net/Multiplayer.h"

namespace web {

std::string tableReport(engine::App& device) {
    nlohmann::json report;
    report["screen"] = device.activeScreenName();
    const net::Multiplayer& service = net::multiplayer(device);
    report["inRoom"] = service.inRoom();
    report["reconnecting"] = service.reconnecting();
    const auto* game = device.findFirstActive<match::Game>();
    // Without an active game the report ends here, with only screen, inRoom and reconnecting.
    if (game == nullptr) return report.dump();
    nlohmann::json board = nlohmann::json::array();
    for (const engine::Node* cell : game->boardSpaces) {
        const engine::Node* card = cell->getComponent<match::BoardSpace>()->card;
        board.push_back(card != nullptr ? card->name() : "-");
    }
    report["round"] = game->roundNumber;
    report["board"] = std::move(board);
    report["summary"] = game->scoringSummary != nullptr && game->scoringSummary->activeSelf();
    report["gameOver"] = game->gameOverTrigged;
    // Two numbers in braces become a JSON array, player 1 first: scores 31 and 24 give [31,24].
    report["totals"] = {match::scoreOf(game->player1Score), match::scoreOf(game->player2Score)};
    return report.dump();
}

}  // namespace web
