// The round cycle of Game: the start of the match, the start of each round, and the deal.

#include <algorithm>

#include "cards/Deck.h"
#include "cards/Selectable.h"
#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "menus/OnlineMatchRecord.h"
#include "records/MatchRecorder.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "services/Analytics.h"
#include "services/ReviewRequest.h"
#include "table/DragAndDrop.h"

namespace match {

namespace {
// Two stacks of 12 and the starter make 25 cards, one for each cell of the 5 by 5 board.
constexpr int cardsPerPlayer = 12;
}  // namespace

// The seats are settled before PlayCards, because the first round already asks isHost, and the
// deal asks who is a computer.
void Game::onStart() {
    app().setScreenSleepNever();
    net::multiplayer(app()).addListener(*this);
    reviewRequest = node().getComponent<services::ReviewRequest>();
    // If the node has no ComputerOpponent, computerPlayer stays null and ifComputerPlayerPlayCard
    // logs a warning instead of playing.
    if (app().prefs().getInt(menus::prefs::numPlayers) != 2 && net::multiplayer(app()).offlineMode()) {
        player2Computer = true;
        computerPlayer = node().getComponent<ComputerOpponent>();
    }
    sendGameStartAnalyticsEvent();
    if (isOnline()) {
        net::Multiplayer& room = net::multiplayer(app());
        // The room's host is player 1 on both devices; isHost and playerOf compare member numbers
        // with this one.
        if (const net::Member* host = room.hostMember()) player1Member = host->number;
        for (const net::Member& other : room.otherMembers()) opponentMember = other.number;
        menus::noteOnlineMatchStarted(app(), room.roomName());
    }
    PlayCards();
}

// The finished() test keeps a result already written, such as a claimed win, from being replaced
// by a departure. With two people on one device recordedSeat gives 0, so no seat is named as the
// one that left.
void Game::onDisable() {
    // A match still in play as its screen goes was left by this device's player.
    if (recorder.kept && !recorder.kept->finished()) recordEnd(records::MatchEnd::left, 0, recordedSeat());
    if (auto* service = app().findService<net::Multiplayer>()) service->removeListener(*this);
}

bool Game::isOnline() const { return !net::multiplayer(app()).offlineMode(); }

// An offline game counts as its own host, so it picks the dealer and shuffles the deck itself.
// Online, a device without a local member is not the host.
bool Game::isHost() const {
    if (!isOnline()) return true;
    const net::Member* me = net::multiplayer(app()).localMember();
    return me != nullptr && me->number == player1Member;
}

std::int32_t Game::playerOf(const net::Member& member) const { return member.number == player1Member ? 1 : 2; }

// Both devices run this for each round, but only the host goes on to choose the dealer and start
// the deal; the guest stops after announcing that it is ready.
void Game::PlayCards() {
    if (refusedDeal) return;  // the match stopped at a deal that was not fair
    ++roundNumber;
    services::analytics(app()).levelStart(roundNumber);

    for (engine::Node* panel : {scoringSummary, handSummary, handSummaryButtons})
        engine::setActiveIfPresent(panel, false);
    resetHandsAndBoard();
    // Deal waits for this flag online and clears it, so each round needs its own PlayCards before
    // its cards are laid.
    meReadyToStartRound = true;
    if (isOnline() && !opponentReady) setNoticeDue(Notice::waiting, true);

    EventHandler::SendNextRoundEvent(app());
    if (!isHost()) return;
    // The dealer goes out before the deck, because Deal copies dealer into roundDealer as it
    // starts.
    SetDealer();
    // Online, the deck follows once both players have revealed their secrets (GameDeal.cpp).
    if (isOnline()) return commitToTheDeal();
    std::vector<std::string> deck = cards::Deck::GenerateDeck();
    cards::Deck::Shuffle(deck, app().random());
    EventHandler::SendDeckEvent(app(), deck);
}

void Game::resetHandsAndBoard() {
    player1CardList.clear();
    player2CardList.clear();
    lastPlayedCard = nullptr;
    placement = Placement::none;
    for (engine::Node* cell : boardSpaces) {
        if (auto* space = cell->getComponent<BoardSpace>()) space->card = nullptr;
        // Counting down keeps the remaining indexes valid while children are destroyed, and a cell
        // with no children skips the loop.
        for (std::size_t i = cell->childCount(); i-- > 0;) cell->child(i).destroy();
    }
}

// After the first round the deal alternates: dealer 1 gives 1 % 2 + 1 = 2, and dealer 2 gives 2 %
// 2 + 1 = 1. A dealer of 0 means that none has been chosen, so one is drawn at random.
void Game::SetDealer() {
    if (dealer != 0) {
        EventHandler::SendDealerEvent(app(), dealer % 2 + 1);
        return;
    }
    engine::Random firstDealerDraw = app().newRandom();
    EventHandler::SendDealerEvent(app(), static_cast<std::int32_t>(firstDealerDraw.nextIntInclusive(1, 2)));
}

// The deck is taken by value, as the coroutine outlives the call that starts it. It must hold at
// least 25 cards, since takeLast does not check for an empty deck.
engine::Task Game::Deal(std::vector<std::string> deck) {
    dealing = true;
    if (isOnline()) {
        while (!meReadyToStartRound || (isHost() && !opponentReady)) co_await engine::waitRealSeconds(1);
    }
    meReadyToStartRound = false;
    setNoticeDue(Notice::waiting, false);
    // Scoring gives the crib to roundDealer, so a later change of dealer does not affect the round
    // in play.
    roundDealer = dealer;
    inPlay = true;
    placementsHandled = 0;

    roundDeck = deck;
    // This list starts with the whole deck and loses a card only once it is seen on the board: the
    // starter below, the others when their placement is locked. Cards still in the stacks stay in
    // it.
    potentialRemainingCards = deck;
    const auto takeLast = [this] {
        std::string code = std::move(roundDeck.back());
        roundDeck.pop_back();
        return code;
    };
    const auto layCard = [this](engine::Node* holder, std::string code, float depth) {
        engine::Node& card = engine::Node::instantiate(*cardPrefab, *holder);
        card.setLocalPosition({0, 0, depth});
        card.setLocalRotation({});
        card.setName(std::move(code));
        card.setActive(true);
        return &card;
    };

    // Each pair lies one step further along negative z, from -1 step to -12 steps, so the last
    // card laid is the top one, matching the back of the list.
    float z = stackDepthStep;
    // Cards come off the back of the deck in turn: of n cards, n-1 goes to player 1, n-2 to player
    // 2, and n-25 becomes the starter.
    for (int pair = 0; pair < cardsPerPlayer; ++pair) {
        std::string first = takeLast();
        co_await engine::waitSeconds(0.03);
        player1CardList.push_back(layCard(player1Deck, std::move(first), -z));
        std::string second = takeLast();
        co_await engine::waitSeconds(0.03);
        player2CardList.push_back(layCard(player2Deck, std::move(second), -z));
        z += stackDepthStep;
    }

    engine::Node* centre = boardSpaces[centreCell];
    std::string starterCode = takeLast();
    engine::Node* starter = layCard(centre, starterCode, centre->localPosition().z - stackDepthStep);
    starter->getComponent<cards::Selectable>()->faceUp = true;
    centre->getComponent<BoardSpace>()->card = starter;
    removeCardFromPotentialRemaining(starterCode);
    // The starter and both stacks are complete by now, so the record, the first turn and
    // handleHeldEvents all find a finished deal.
    dealing = false;
    recordDeal();

    ShowCurrentPlayerCard();
    ifComputerPlayerPlayCard();
    handleHeldEvents();
}

// Removes one matching code at most; a code that is not in the list changes nothing.
void Game::removeCardFromPotentialRemaining(const std::string& card) {
    const auto found = std::find(potentialRemainingCards.begin(), potentialRemainingCards.end(), card);
    if (found != potentialRemainingCards.end()) potentialRemainingCards.erase(found);
}

void Game::ShowCurrentPlayerCard() {
    if (currentPlayer != 1 && currentPlayer != 2) return;
    std::vector<engine::Node*>& stack = stackOf(currentPlayer);
    if (stack.empty()) return;
    engine::Node* top = stack.back();
    top->getComponent<cards::Selectable>()->faceUp = true;
    // Online, each device lets only its own player's card move: the host plays player 1.
    const bool ownCard = !isOnline() || (currentPlayer == 1) == isHost();
    // For the guest on player 2's turn both sides of the comparison are false, so the card may
    // move; on player 1's turn they differ, and it is only turned face up.
    if (ownCard) top->getComponent<table::DragAndDrop>()->setEnabled(true);
}

}  // namespace match
