#include "net/RoomSession.h"

#include <chrono>
#include <deque>
#include <utility>
#include <variant>

#include "net/Multiplayer.h"
#include "net/wire/Codec.h"
#include "net/wire/Overloaded.h"

namespace net {

using Clock = std::chrono::steady_clock;
using wire::Overloaded;

namespace {

// The relay pings every 15 s; this much silence means it is gone.
constexpr auto serverSilenceLimit = std::chrono::seconds(25);
// A relay that keeps redirecting is not followed round in circles.
constexpr int maxRedirects = 4;
// Far more than one player sends between two events of the other's, and a bound all the same.
constexpr std::size_t maxUnconfirmedEvents = 256;

bool isEventMessage(const std::string& text) { return text.starts_with(R"({"op":"event")"); }

// Why the connection stopped trying to take its place back, when that is not the drop itself.
std::string givingUpReason(DisconnectCause cause) {
    if (cause == DisconnectCause::serverRestarted) return "the room server restarted without the room";
    if (cause == DisconnectCause::serverGone) return "the room server has closed";
    return {};
}

}  // namespace

struct RoomSession::State {
    std::string token;
    // resume: a place kept from an earlier run of this device, asked back at welcome
    enum class Request { none, create, join, rejoin, resume } pending = Request::none;
    std::string pendingText;  // the create or join sent, to send again where a redirect points
    int redirects = 0;
    bool welcomed = false;
    int protocol = 1;  // what the relay speaks on this connection, from welcome
    Clock::time_point lastHeard{};

    // [The room this connection is in]
    std::string room;           // empty when in none
    std::int64_t lastSeq = 0;   // the number of the last event received in it
    bool leaving = false;
    std::chrono::milliseconds playerTtl{assumedPlayerTtlMs};

    // [Reconnecting]
    ReconnectSchedule schedule;
    bool reconnecting = false;
    std::string placeToken;  // the token the place answers to
    Clock::time_point droppedAt{};
    DisconnectCause dropCause = DisconnectCause::exception;
    std::string dropReason;  // what the drop was, in words, for the end if the place is not taken back
    int attempts = 0;
    std::deque<std::string> waiting;  // sent by the game while the place was being taken back
    // What the drop and the attempts since showed of the room server: that it ended (it closed going
    // away, or nothing listens where it was on this machine), so the room went with it unless it is back
    // with the room at once. Rooms do not outlive their relay.
    bool relayEnded = false;
    bool someoneLeftForGood = false;  // a member of this room left it for good
    int replayLeft = 0;               // messages of a rejoin's replay still to come
    std::int64_t replayUpTo = 0;      // the room's last event number when the place was taken back

    // [This device's events not yet known to have reached the relay] in the order sent. One to all is known
    // by its echo; one to the others or the host by the number it leaves out of those this device gets. A
    // later one known means the earlier ones reached the relay too (one connection keeps its order). What
    // is still unknown once a rejoin's replay is over never reached the relay, and is sent again.
    struct SentEvent {
        std::string text;
        bool echoed = false;  // to all: it comes back
    };
    std::deque<SentEvent> unconfirmed;
    int actor = 0;  // this connection's number in its room

    // [A place kept from an earlier run]
    std::optional<KeptPlace> askedBack;
    bool replayWhole = true;
};

RoomSession::RoomSession(Multiplayer& roomService, wire::ServerAddress server)
    : service(roomService), url(std::move(server)), state(std::make_unique<State>()) {}

RoomSession::~RoomSession() = default;

const std::string& RoomSession::token() const { return state->token; }

int RoomSession::reconnectAttempts() const { return state->attempts; }

void RoomSession::takePlaceBack(KeptPlace place) {
    state->pending = State::Request::resume;
    state->redirects = 0;
    // As after a join: the relay does not say the room's time-to-live.
    state->playerTtl = std::chrono::milliseconds(assumedPlayerTtlMs);
    state->lastSeq = place.lastSeq;
    state->askedBack = std::move(place);
}

std::optional<KeptPlace> RoomSession::keptPlace() const {
    if (state->room.empty() || state->placeToken.empty()) return std::nullopt;
    return KeptPlace{state->room, state->placeToken, state->lastSeq};
}

bool RoomSession::replaying() const { return state->pending == State::Request::resume || state->replayLeft > 0; }

bool RoomSession::replayWhole() const { return state->replayWhole; }

void RoomSession::setReconnectWaits(ReconnectSchedule::Duration first, ReconnectSchedule::Duration longest) {
    state->schedule.firstWait = first;
    state->schedule.longestWait = longest;
}

void RoomSession::connect(const std::string&, const std::string&) {
    if (hasLink() || state->reconnecting) return;
    retriedUnreachable = false;
    start();
}

void RoomSession::attemptFailed(std::string why) {
    if (state->reconnecting) return lose(state->dropCause);
    fail(DisconnectCause::exceptionOnConnect, std::move(why));
}

void RoomSession::serverUnreachable(std::string why, bool nothingListens) {
    if (nothingListens) noteNothingListens();
    if (state->reconnecting) return lose(state->dropCause);
    if (!retriedUnreachable && whenUnreachable) {
        retriedUnreachable = true;
        if (whenUnreachable()) {
            start();
            return;
        }
    }
    fail(DisconnectCause::exceptionOnConnect, std::move(why));
}

std::string RoomSession::hello() const {
    // Read when the socket is ready rather than when connecting began: the lobby names the game version
    // just after it asks to connect. A device that named none speaks the first.
    const std::string version = service.gameVersion().empty() ? "1" : service.gameVersion();
    return wire::encode(wire::Hello{version, service.nickname(), wire::protocolVersion});
}

void RoomSession::start() {
    state->welcomed = false;
    openLink();
}

void RoomSession::heard() { state->lastHeard = Clock::now(); }

void RoomSession::received(const std::string& text) {
    heard();
    handle(text);
}

void RoomSession::relayGoingAway() { state->relayEnded = true; }

bool RoomSession::welcomed() const { return state->welcomed; }

void RoomSession::linkLost(DisconnectCause cause, std::string why) { lose(cause, std::move(why)); }

void RoomSession::send(std::string text) {
    if (state->reconnecting) {
        state->waiting.push_back(std::move(text));
        return;
    }
    sendNow(std::move(text));
}

void RoomSession::sendNow(std::string text) {
    if (hasLink()) writeLink(std::move(text));
}

void RoomSession::handle(const std::string& text) {
    auto decoded = wire::decodeServerMessage(text);
    if (std::holds_alternative<wire::DecodeFailure>(decoded)) {
        service.note("warning: Unreadable message from the room server: " + std::get<wire::DecodeFailure>(decoded).message);
        return lose(DisconnectCause::exception, "the server sent a message this game cannot read");
    }
    std::visit(Overloaded{
                   [&](wire::Welcome& welcome) {
                       state->token = std::move(welcome.token);
                       state->welcomed = true;
                       state->protocol = welcome.protocol;
                       if (state->reconnecting) {
                           state->pending = State::Request::rejoin;
                           wire::RejoinRoom rejoin{state->room, state->placeToken, std::nullopt};
                           // A relay of the first version replays nothing and knows no such field.
                           if (state->protocol >= 2) rejoin.lastSeq = state->lastSeq;
                           sendNow(wire::encode(rejoin));
                       } else if (state->pending == State::Request::resume) {
                           // Connected, and asking for the place at once; again, unnoticed, where a redirect
                           // pointed.
                           if (state->redirects == 0) service.receiveConnectedToMaster();
                           wire::RejoinRoom rejoin{state->askedBack->room, state->askedBack->token, std::nullopt};
                           if (state->protocol >= 2) rejoin.lastSeq = state->lastSeq;
                           sendNow(wire::encode(rejoin));
                       } else if (state->pending != State::Request::none) {
                           // Here because a redirect pointed here: the request goes again, unnoticed.
                           sendNow(state->pendingText);
                       } else {
                           service.receiveConnectedToMaster();
                       }
                   },
                   [&](wire::Joined& joined) {
                       std::vector<Member> members;
                       for (const wire::RoomMember& m : joined.members) {
                           Member member{m.actor, m.nickname, m.actor == joined.actor, m.actor == joined.host, !m.active};
                           if (member.isInactive && m.ttlMs) member.placeKeptUntil = service.placeDeadline(*m.ttlMs);
                           members.push_back(std::move(member));
                       }
                       const State::Request answered = std::exchange(state->pending, State::Request::none);
                       state->pendingText.clear();
                       state->redirects = 0;
                       state->room = joined.room;
                       state->actor = joined.actor;
                       state->leaving = false;
                       if (answered == State::Request::rejoin) {
                           state->reconnecting = false;
                           state->relayEnded = false;
                           state->attempts = 0;
                           state->placeToken = state->token;
                           if (joined.events) {
                               service.note("Took the place in room " + joined.room + " back; " +
                                            std::to_string(joined.events->replayed) + " missed events follow");
                               if (!joined.events->replayComplete)
                                   service.note("warning: The room server no longer kept every event missed in " +
                                                joined.room);
                           }
                           const std::string screen = joined.screen;
                           service.receiveRoomRejoined(std::move(joined.room), std::move(members));
                           if (!screen.empty() && screen != service.activeScreenName()) service.receiveScreenLoad(screen);
                           // What this device sent goes out once the replay has shown what reached the relay.
                           state->replayLeft = joined.events ? joined.events->replayed : 0;
                           state->replayUpTo = joined.events ? joined.events->seq : state->lastSeq;
                           if (state->replayLeft == 0) finishReplay();
                           return;
                       }
                       const bool resumed = answered == State::Request::resume;
                       if (resumed) {
                           // The replay of what came after the number asked from follows.
                           state->replayLeft = joined.events ? joined.events->replayed : 0;
                           state->replayUpTo = joined.events ? joined.events->seq : state->lastSeq;
                           state->replayWhole = joined.events && joined.events->replayComplete;
                           service.note("Took the place in room " + joined.room + " back from an earlier run; " +
                                        std::to_string(state->replayLeft) + " events of the match follow");
                       } else {
                           // Earlier events of the room are not this client's: what comes next is.
                           state->lastSeq = joined.events ? joined.events->seq : 0;
                       }
                       state->someoneLeftForGood = false;
                       state->placeToken = state->token;
                       if (answered == State::Request::create) service.receiveRoomCreated(std::move(joined.room), std::move(members));
                       else service.receiveRoomJoined(std::move(joined.room), std::move(members));
                       if (!joined.screen.empty()) service.receiveScreenLoad(std::move(joined.screen));
                       if (resumed && state->replayLeft == 0) finishReplay();
                   },
                   [&](wire::Entered& entered) {
                       service.receiveMemberEntered(Member{entered.actor, std::move(entered.nickname), false, false, false});
                   },
                   [&](const wire::MemberLeft& left) {
                       const bool saidLeave = left.reason && *left.reason == wire::Departure::left;
                       if (!left.inactive) state->someoneLeftForGood = true;
                       service.receiveMemberLeft(left.actor, left.inactive, left.ttlMs, saidLeave);
                   },
                   [&](const wire::HostChanged& changed) { service.receiveHostChanged(changed.host); },
                   [&](wire::NicknameChanged& changed) {
                       service.receiveNicknameChanged(changed.actor, std::move(changed.nickname));
                   },
                   [&](wire::EventArrived& event) {
                       const bool lastOfReplay = state->replayLeft > 0 && --state->replayLeft == 0;
                       // Handed over once: a replay may repeat what reached this device before it dropped.
                       if (event.seq && *event.seq > state->lastSeq) {
                           noteNumbersLeftOut(*event.seq - state->lastSeq - 1);
                           state->lastSeq = *event.seq;
                           if (event.from == state->actor) noteEcho();
                           service.receiveEvent(static_cast<std::uint8_t>(event.code), std::move(event.data), event.from);
                       } else if (!event.seq) {
                           service.receiveEvent(static_cast<std::uint8_t>(event.code), std::move(event.data), event.from);
                       }
                       if (lastOfReplay) finishReplay();
                   },
                   [&](wire::ScreenChanged& screen) { service.receiveScreenLoad(std::move(screen.name)); },
                   [&](const wire::Left&) {
                       // Out of the room the connection is still there, as after the first welcome.
                       state->room.clear();
                       state->unconfirmed.clear();
                       state->leaving = false;
                       service.receiveLeftRoom();
                       if (state->welcomed) service.receiveConnectedToMaster();
                   },
                   [&](const wire::Redirect& redirect) { follow(redirect.request, redirect.url); },
                   [&](const wire::Error& error) {
                       const auto code = static_cast<short>(error.code);
                       if (error.request == "hello") {
                           if (state->reconnecting) return lose(state->dropCause);
                           if (error.code == wire::errorAtCapacity) return fail(DisconnectCause::maxConcurrentUsers);
                           return fail(DisconnectCause::exception, "the server refused this game: " + error.message);
                       }
                       if (error.request == "rejoin" && state->pending == State::Request::rejoin) {
                           state->pending = State::Request::none;
                           service.note("The room server refused to give the place in " + state->room +
                                        " back (" + std::to_string(error.code) + ": " + error.message + ")");
                           // Too many failed joins from this address is a wait, not an answer about the place.
                           if (error.code == wire::errorTooManyFailedJoins) return lose(state->dropCause);
                           // A relay that ended and answers again without the room is a restart: the room
                           // went with the relay, not with this device.
                           if (state->relayEnded && error.code == wire::errorNoSuchRoom) {
                               service.note("The room server restarted without room " + state->room);
                               return giveUp(DisconnectCause::serverRestarted);
                           }
                           return giveUp(state->dropCause);
                       }
                       if (error.request == "create") {
                           state->pending = State::Request::none;
                           state->pendingText.clear();
                           service.receiveCreateRoomFailed(code, error.message);
                       } else if (error.request == "join" || error.request == "rejoin") {
                           state->pending = State::Request::none;
                           state->pendingText.clear();
                           service.receiveJoinRoomFailed(code, error.message);
                       } else if (error.request == "leave") {
                           // The relay has this device in no room: it is out already.
                           state->room.clear();
                           service.receiveLeftRoom();
                       }
                   },
               },
               std::get<wire::ServerMessage>(decoded));
}

void RoomSession::follow(const std::string& request, const std::string& target) {
    const auto next = wire::parseServerAddress(target);
    const bool expected = (request == "create" && state->pending == State::Request::create) ||
                          (request == "join" && state->pending == State::Request::join) ||
                          (request == "rejoin" && state->pending == State::Request::rejoin) ||
                          (request == "rejoin" && state->pending == State::Request::resume);
    // A redirect never takes an encrypted connection into the clear.
    const bool downgrade = next && url.secure && !next->secure;
    if (!next || !expected || downgrade || ++state->redirects > maxRedirects) {
        service.note("warning: Ignored a redirect of " + request + " to " + target);
        if (state->pending == State::Request::rejoin) return lose(state->dropCause);
        const State::Request failed = std::exchange(state->pending, State::Request::none);
        state->pendingText.clear();
        if (failed == State::Request::create) service.receiveCreateRoomFailed(errorInvalidRequest, "Redirected too often");
        if (failed == State::Request::join || failed == State::Request::resume)
            service.receiveJoinRoomFailed(errorInvalidRequest, "Redirected too often");
        return;
    }
    service.note("The room server sent the " + request + " to " + next->url());
    url = *next;
    closeLink();
    start();
}

void RoomSession::noteNumbersLeftOut(std::int64_t count) {
    // Numbers this device never got are its own events to the others or the host (every other event of a
    // room of two reaches it), or, when the front is an event to all, someone else's: then none is ours.
    for (std::int64_t i = 0; i < count && !state->unconfirmed.empty() && !state->unconfirmed.front().echoed; ++i)
        state->unconfirmed.pop_front();
}

void RoomSession::noteEcho() {
    while (!state->unconfirmed.empty()) {
        const bool echoed = state->unconfirmed.front().echoed;
        state->unconfirmed.pop_front();
        if (echoed) break;
    }
}

void RoomSession::finishReplay() {
    state->replayLeft = 0;
    if (state->replayUpTo > state->lastSeq) {
        noteNumbersLeftOut(state->replayUpTo - state->lastSeq);
        state->lastSeq = state->replayUpTo;
    }
    if (!state->unconfirmed.empty())
        service.note("Sending again " + std::to_string(state->unconfirmed.size()) +
                     " events that did not reach the room server");
    for (const State::SentEvent& event : state->unconfirmed) sendNow(event.text);
    std::deque<std::string> waiting = std::move(state->waiting);
    state->waiting.clear();
    for (std::string& message : waiting) sendNow(std::move(message));
}

void RoomSession::closeLink() {
    dropLink();
    state->welcomed = false;
}

void RoomSession::lose(DisconnectCause cause, std::string why) {
    if (state->reconnecting) {
        // This attempt failed; the next one waits its turn.
        closeLink();
        return scheduleAttempt();
    }
    if (!state->room.empty() && !state->leaving && state->playerTtl.count() > 0) return beginReconnecting(cause, std::move(why));
    fail(cause, std::move(why));
}

void RoomSession::beginReconnecting(DisconnectCause cause, std::string why) {
    // What the link had not written yet goes first once the place is back.
    if (hasLink()) {
        // Numbered events are kept until known to have arrived; the rest of what is unsent goes as it was.
        std::deque<std::string> unsent;
        for (std::string& message : takeUnwritten())
            if (state->protocol < 2 || !isEventMessage(message)) unsent.push_back(std::move(message));
        state->waiting.insert(state->waiting.begin(), unsent.begin(), unsent.end());
    }
    closeLink();
    state->pending = State::Request::none;
    state->reconnecting = true;
    state->droppedAt = Clock::now();
    state->dropCause = cause;
    state->dropReason = std::move(why);
    state->relayEnded = cause == DisconnectCause::serverShutdown;
    state->attempts = 0;
    state->schedule.placeKeptFor = state->playerTtl;
    service.note(std::string("The connection to the room server dropped (") + causeName(cause) +
                 "); taking the place in room " + state->room + " back");
    service.receiveConnectionInterrupted(cause);
    scheduleAttempt();
}

void RoomSession::scheduleAttempt() {
    const auto sinceDrop = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state->droppedAt);
    const bool looksGone = serverLooksGone();
    const auto wait = state->schedule.waitBefore(state->attempts, sinceDrop, looksGone);
    if (!wait) {
        if (!looksGone) return giveUp(state->dropCause);
        service.note("The room server is gone, and room " + state->room + " with it");
        return giveUp(DisconnectCause::serverGone);
    }
    ++state->attempts;
    startWait(*wait);
}

void RoomSession::waitOver() {
    if (!state->reconnecting) return;
    service.note("Reconnecting to " + url.url() + ", attempt " + std::to_string(state->attempts));
    state->redirects = 0;  // each attempt may be sent on afresh
    start();
}

bool RoomSession::serverLooksGone() const {
    // With nobody left to play with, a relay that does not answer is not worth the room's whole wait.
    return state->relayEnded || (state->someoneLeftForGood && service.otherMembers().empty());
}

void RoomSession::noteNothingListens() {
    if (!state->reconnecting || state->relayEnded) return;
    service.note("Nothing listens at " + url.url() + " any more: the room server on this machine has stopped");
    state->relayEnded = true;
}

void RoomSession::giveUp(DisconnectCause cause) {
    service.note("Gave up taking the place in room " + state->room + " back");
    cancelWait();
    state->reconnecting = false;
    state->relayEnded = false;
    state->room.clear();
    state->waiting.clear();
    state->unconfirmed.clear();
    fail(cause, cause == state->dropCause ? state->dropReason : givingUpReason(cause));
}

void RoomSession::fail(DisconnectCause cause, std::string why) {
    closeLink();
    state->unconfirmed.clear();
    state->waiting.clear();
    state->pending = State::Request::none;
    state->pendingText.clear();
    state->room.clear();
    service.receiveDisconnected(cause, std::move(why));
}

void RoomSession::disconnect() {
    const bool wasReconnecting = std::exchange(state->reconnecting, false);
    cancelWait();
    state->waiting.clear();
    state->unconfirmed.clear();
    state->room.clear();
    state->pending = State::Request::none;
    state->pendingText.clear();
    const bool linked = hasLink();
    if (!linked && !wasReconnecting) return;  // nothing to end, nothing to report
    state->welcomed = false;
    if (linked) closeLinkPolitely();
    service.receiveDisconnected(DisconnectCause::disconnectByClient);
}

void RoomSession::setNickname(const std::string& nickname) {
    if (state->welcomed || state->reconnecting) send(wire::encode(wire::SetNickname{nickname}));
}

void RoomSession::createRoom(const std::string& name, const RoomSettings& settings) {
    state->pending = State::Request::create;
    state->redirects = 0;
    state->playerTtl = std::chrono::milliseconds(settings.playerTtlMs);
    const int maxPlayers = settings.maxPlayers == 0 ? wire::maxMaxPlayers : settings.maxPlayers;
    state->pendingText = wire::encode(wire::CreateRoom{name, maxPlayers, settings.playerTtlMs, settings.emptyRoomTtlMs});
    sendNow(state->pendingText);
}

void RoomSession::joinRoom(const std::string& name) {
    state->pending = State::Request::join;
    state->redirects = 0;
    // The relay does not say a room's time-to-live to those who join it: the lobby's is assumed, and a
    // rejoin refused because the place has gone ends the attempts sooner.
    state->playerTtl = std::chrono::milliseconds(assumedPlayerTtlMs);
    state->pendingText = wire::encode(wire::JoinRoom{name});
    sendNow(state->pendingText);
}

void RoomSession::leaveRoom(bool becomeInactive) {
    state->leaving = true;
    sendNow(wire::encode(wire::LeaveRoom{becomeInactive}));
}

void RoomSession::sendEvent(std::uint8_t code, const EventPayload& content, Receivers receivers) {
    std::string text = wire::encode(wire::SendEvent{code, receivers, content});
    if (state->protocol >= 2 && !state->room.empty()) {
        state->unconfirmed.push_back({text, receivers == Receivers::all});
        if (state->unconfirmed.size() > maxUnconfirmedEvents) state->unconfirmed.pop_front();
        // While the place is being taken back it waits here, and goes with the others after the replay.
        if (!state->reconnecting) sendNow(std::move(text));
        return;
    }
    send(std::move(text));
}

void RoomSession::sendScreenLoad(const std::string& screenName) {
    send(wire::encode(wire::LoadScreen{screenName}));
}

void RoomSession::poll() {
    pollLink();
    if (watchesSilence && state->welcomed && Clock::now() - state->lastHeard > serverSilenceLimit)
        lose(DisconnectCause::serverTimeout, "nothing heard from the server for " +
                                                 std::to_string(serverSilenceLimit.count()) + " s");
}

}  // namespace net
