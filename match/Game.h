#pragma once
// Game: the match controller of the game screen, and the whole state of one match.
//
// One Game lives for one load of the game screen. It runs the round cycle: start (PlayCards), the deal,
// the turns, round scoring and the end of the game. Every change that both devices of an online game must
// see travels as a game event: only the host picks the dealer and shuffles, and every device, the host
// included, acts on the events as they arrive (ProcessOnEvent). In a local game the room service hands
// the events straight back inside the send call, so a confirm re-enters Game before it returns.
//
// Arriving events are outside input once play is online: each is checked before anything changes
// (payload type, sender, and that it fits the state of the match); a failing event is logged and ignored.
// A placement of the other device that arrives while this device is still dealing (the other device
// finished its deal first) is not refused: it waits, with its sender, until the deal is done.
//
// Online, the deck of each round is fixed by both devices together (match/DealExchange.h): the host sends
// the deck only once both players have revealed their secrets, and every device deals only the shuffle of
// those secrets. A deck or a secret that breaks the exchange stops the match here, with a notice: it
// cannot go on fairly. A local game deals from the device's own random source, as it always has.
//
// [SECTION] fields, in the order the layout and the rules speak of them
// [SECTION] round cycle (GameRound.cpp), turns (GameTurns.cpp), scoring and statistics (GameScoring.cpp),
//           events (GameEvents.cpp), the deal of an online round (GameDeal.cpp), notices, connections that
//           drop and claims of the win (GameNotices.cpp)

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Task.h"
#include "match/DealExchange.h"
#include "net/wire/GameEvent.h"
#include "net/RoomListener.h"
#include "records/MatchRecord.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine
namespace menus {
class InGameMenu;
}
namespace services {
class ReviewRequest;
}
namespace records {
class MatchRecorder;
}

namespace match {

class ComputerOpponent;

class Game final : public engine::Behaviour<Game>, public net::RoomListener {
public:
    // [Layout]
    engine::Node* cardPrefab = nullptr;
    engine::Node* player1Deck = nullptr;  // holder of player 1's stack
    engine::Node* player2Deck = nullptr;
    engine::TextLabel* player1Score = nullptr;  // running totals, in decimal; the only record of them
    engine::TextLabel* player2Score = nullptr;
    engine::Node* confirmBtn = nullptr;
    engine::Node* undoBtn = nullptr;
    menus::InGameMenu* inGameMenu = nullptr;
    // [Notices over the board] Several may be due at once; only the most urgent shows (see Notice).
    engine::Node* waitingPanel = nullptr;
    engine::Node* opponentDisconnectedPanel = nullptr;
    engine::Node* selfDisconnectedPanel = nullptr;
    // [Connections that drop] the other player away (its place kept), this device reconnecting, the claim
    // of the win (on the away and the departure notices), and the match that the other player claimed
    engine::Node* opponentAwayPanel = nullptr;
    engine::Node* reconnectingPanel = nullptr;
    engine::Node* winClaimedPanel = nullptr;
    std::vector<engine::Node*> claimWinButtons;
    engine::TextLabel* opponentLeftText = nullptr;

    // [Match state]
    std::vector<engine::Node*> player1CardList;  // in the order dealt; the last is the top card
    std::vector<engine::Node*> player2CardList;
    std::vector<engine::Node*> boardSpaces;      // the 25 cells, in cell-number order
    std::int32_t dealer = 0;                     // 0 until the first dealer event
    std::int32_t currentPlayer = 0;              // 0 until the first dealer event
    engine::Node* lastPlayedCard = nullptr;
    bool player1Computer = false;                // only tools set it
    bool player2Computer = false;
    ComputerOpponent* computerPlayer = nullptr;  // plays player 2
    ComputerOpponent* player1ComputerPlayer = nullptr;  // plays player 1 when player1Computer (tools)
    // A match taken back by a fresh run of this device (tools): until it is cleared, this device's own
    // placements come from the room's replay, not from its player, and each is laid as the other's are.
    bool replayingOwnMoves = false;

    // [Round summary]
    engine::Node* scoringSummary = nullptr;
    engine::Node* nextRoundBtn = nullptr;
    engine::Node* handSummary = nullptr;
    engine::Node* handSummaryButtons = nullptr;
    engine::TextLabel* player1RoundScore = nullptr;
    engine::TextLabel* player2RoundScore = nullptr;
    engine::TextLabel* player1TotalScore = nullptr;
    engine::TextLabel* player2TotalScore = nullptr;
    engine::TextLabel* player1Dealer = nullptr;
    engine::TextLabel* player2Dealer = nullptr;

    std::int32_t roundNumber = 0;
    std::vector<std::string> roundDeck;               // the 27 codes left after the deal; nothing reads them
    std::vector<std::string> potentialRemainingCards; // codes not yet seen on the board
    bool meReadyToStartRound = false;
    bool opponentReady = false;
    services::ReviewRequest* reviewRequest = nullptr;
    bool gameOverTrigged = false;

    static constexpr std::int32_t WINNING_SCORE = 121;

    // [Round cycle]
    void PlayCards();
    void resetHandsAndBoard();
    void SetDealer();
    engine::Task Deal(std::vector<std::string> deck);
    void removeCardFromPotentialRemaining(const std::string& card);
    void ShowCurrentPlayerCard();

    // [Turns]
    void switchPlayer();
    void ifComputerPlayerPlayCard();
    engine::Task moveCardToSpace(engine::Node* card, std::int32_t spaceNum, bool onlineModeFlag);
    engine::Task playWhenChosen(ComputerOpponent& computer, engine::Node* card);
    void lockSpacesAndRemoveLastPlayedCard();
    bool isRoundOver();
    void roundComplete();

    // [Scoring and statistics]
    void calculateScore();
    std::int32_t isGameOver();
    void setStats(std::int32_t player1Score, std::int32_t player2Score, bool player2Computer);
    void updateBestRoundScoreStats(std::int32_t roundScore, std::int32_t playerNum);
    void sendGameStartAnalyticsEvent();

    // [Events]
    // `sender` is the sending member as the room knew it when the event arrived (none: no member).
    void ProcessOnEvent(std::uint8_t eventCode, const net::EventPayload& content, std::int32_t senderId,
                        const net::Member* sender);
    void onEvent(std::uint8_t code, const net::EventPayload& content, int senderId, const net::Member* sender) override;
    void onPlayerLeftRoom(const net::Member& member) override;
    void onDisconnected(net::DisconnectCause cause) override;
    void onPlayerAway(const net::Member& member) override;
    void onPlayerReturned(const net::Member& member) override;
    void onConnectionInterrupted(net::DisconnectCause cause) override;
    void onReconnected() override;

    // [Notices] In rising urgency: the least urgent gives way to any other that is due.
    enum class Notice { waiting, opponentAway, opponentGone, reconnecting, connectionLost, winClaimed };
    static constexpr std::size_t noticeCount = 6;
    static_assert(static_cast<std::size_t>(Notice::winClaimed) + 1 == noticeCount);
    void setNoticeDue(Notice notice, bool due);
    // The notice that shows, if any.
    std::optional<Notice> noticeShown() const;

    // [The other player gone during an online match] Gone for good, or away for `claimGraceSeconds`: this
    // device's player may take the win. It counts as a finished online game won, once, and the match ends
    // for both: the other device, should it come back to the room, hears of the claim and counts it lost.
    static constexpr double claimGraceSeconds = 60;
    bool canClaimWin() const { return winClaimable; }
    void claimWin();
    // The match was decided by a claim, of either player.
    bool decidedByClaim() const { return claimDecided; }
    // The room member who plays player 1: the host when the match started, whoever hosts the room later.
    std::int32_t player1MemberNumber() const { return player1Member; }

    // [The placement of the current turn]
    // A card dropped into a cell by this device (by hand, or by the computer's or the remote move).
    void notePlacement(engine::Node* card);
    // The dropped card may still be confirmed or undone: it is not yet announced.
    bool placementOpen() const { return placement == Placement::dropped; }
    // Marks the placement announced; returns false if it was not open (a second confirm).
    bool announcePlacement();
    // The placement went back to the stack.
    void withdrawPlacement();

    // The cell number of a cell's node, or nothing for a node that is no cell of this board.
    std::optional<std::int32_t> cellNumberOf(const engine::Node* cell) const;
    engine::Node* cardOnCell(std::int32_t cell) const;
    // The stack of a player (1 or 2).
    std::vector<engine::Node*>& stackOf(std::int32_t player) { return player == 1 ? player1CardList : player2CardList; }
    const std::vector<engine::Node*>& stackOf(std::int32_t player) const {
        return player == 1 ? player1CardList : player2CardList;
    }
    ComputerOpponent* computerFor(std::int32_t player) const;
    bool dealInProgress() const { return dealing; }
    bool roundInPlay() const { return inPlay; }
    std::int32_t dealerOfRound() const { return roundDealer; }
    // A card is travelling to its cell (the computer's or the other device's move).
    bool cardInMotion() const { return movingCards > 0; }
    // The computer is choosing its cell, over as many frames as its choice takes.
    bool computerThinking() const { return thinking; }
    // The record of this match kept on the device's shelf of matches (none without a shelf, or before the
    // first deal).
    const records::MatchRecorder* matchRecorder() const { return recorder.kept.get(); }
    // This device refused a deal of the other's (online): the match stopped here.
    bool dealRefused() const { return refusedDeal; }
    // The exchange that fixes the deck of the next deal (online).
    const DealExchange& dealExchange() const { return exchange; }

protected:
    void onStart() override;
    void onUpdate() override;
    void onDisable() override;

private:
    enum class Placement { none, dropped, announced, confirmed };

    // An event that came before this device was ready for it, with its sender as it arrived.
    struct HeldEvent {
        std::uint8_t code;
        net::EventPayload content;
        std::int32_t senderId;
        net::Member sender;
    };
    static constexpr std::size_t maxHeldEvents = 8;  // one is all a fitting peer can send during a deal

    bool isOnline() const;
    // This device plays player 1 (online: it was the host when the match started).
    bool isHost() const;
    // The player a room member plays; the roles are fixed for the match, so a host that drops and the
    // room's host passing to the other device change nothing.
    std::int32_t playerOf(const net::Member& member) const;
    void hideControls();
    // Why an arriving event must be ignored, or nothing when it may be acted on.
    std::optional<std::string> rejectionOf(std::uint8_t code, const net::EventPayload& content, const net::Member* sender) const;
    // The event must wait until this device is ready for it: a placement of the other device during the deal.
    bool waitsForTheDeal(std::uint8_t code, const net::EventPayload& content, const net::Member* sender) const;
    void actOnEvent(std::uint8_t eventCode, const net::EventPayload& content, std::int32_t senderId,
                    const net::Member* sender);
    // Acts on the events that waited for the deal, in the order they arrived.
    void handleHeldEvents();
    void handleSwitchPlayer(std::int32_t cell, const net::Member& sender);
    // The room server closed or restarted, and the room went with it (onDisconnected's serverGone and
    // serverRestarted).
    void roomServerEnded(net::DisconnectCause cause);

    // [The deal of an online round] (GameDeal.cpp)
    // The host's commitment, as it starts the round.
    void commitToTheDeal();
    // Takes a commitment or a secret; why it is ignored is returned, as rejectionOf does.
    std::optional<std::string> takeDealEvent(std::uint8_t code, const net::Member& sender,
                                             const std::vector<std::string>& texts);
    // This device's next step of the exchange, if the events so far call for one.
    void advanceDeal();
    // Whether the deck may be dealt here; a deck that breaks the exchange stops the match.
    bool acceptDeck(const std::vector<std::string>& deck, std::int32_t senderId);
    void refuseDeal(std::uint8_t code, std::int32_t senderId, const std::string& reason);
    // [Claims] (GameNotices.cpp)
    void offerClaim(bool offered);
    // Why a claim of the win that arrived must be ignored; its sender may have left the room since.
    std::optional<std::string> claimRejectionOf(const net::EventPayload& content, std::int32_t senderId,
                                                const net::Member* sender) const;
    void loseToClaim();
    // [The record of the match] (GameRecord.cpp)
    void recordDeal();
    void recordPlacement(std::int32_t player, const engine::Node* card, std::int32_t cell);
    void recordRoundEnd(std::int32_t round1, std::int32_t round2, std::int32_t total1, std::int32_t total2);
    void recordEnd(records::MatchEnd end, std::int32_t winner, std::int32_t leftBy = 0);
    // This device's player: 1 or 2, 0 when it plays both (two people at one device) or neither (tools).
    std::int32_t recordedSeat() const;

    // A copy of the controller (a template's clone) keeps no recorder: the record is its match's alone.
    struct HeldRecorder {
        HeldRecorder();
        HeldRecorder(const HeldRecorder&);
        HeldRecorder& operator=(const HeldRecorder&);
        ~HeldRecorder();
        std::unique_ptr<records::MatchRecorder> kept;
    };

    Placement placement = Placement::none;
    std::int32_t player1Member = 1;
    std::int32_t opponentMember = 0;  // online: the other device's member number when the match started
    bool winClaimable = false;
    bool claimDecided = false;
    std::optional<double> opponentAwaySince;  // the device's real time at which the other player dropped
    std::array<bool, noticeCount> noticesDue{};
    bool dealing = false;          // a deal task is waiting for readiness or laying out cards
    bool inPlay = false;           // a round has been dealt and is not yet complete
    bool earlyOpponentReady = false;  // the opponent started the next round before this one completed here
    std::int32_t roundDealer = 0;  // the dealer of the round in play, whatever later events say
    int placementsHandled = 0;     // switch-player events acted on in the round in play
    int movingCards = 0;
    bool thinking = false;
    std::uint64_t choicesBegun = 0;  // the computer's choices asked for; only the last may be played
    std::vector<HeldEvent> heldEvents;
    std::vector<std::string> dealtDeck;  // the deck of the last deal started here
    DealExchange exchange;               // of the next deal, online
    bool refusedDeal = false;
    HeldRecorder recorder;
};

// The integer a score label shows; 0 for an empty or unreadable label.
std::int32_t scoreOf(const engine::TextLabel* label);

}  // namespace match
