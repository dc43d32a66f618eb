#include "net/Multiplayer.h"

#include <algorithm>

#include "engine/App.h"

namespace net {

const char* causeName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::disconnectByClient: return "ClientDisconnected";
        case DisconnectCause::exceptionOnConnect: return "ConnectFailed";
        case DisconnectCause::maxConcurrentUsers: return "ServerFull";
        case DisconnectCause::serverTimeout: return "ServerTimeout";
        case DisconnectCause::clientTimeout: return "ClientTimeout";
        case DisconnectCause::disconnectByServer: return "ServerDisconnected";
        case DisconnectCause::exception: return "ConnectionError";
        case DisconnectCause::serverShutdown: return "ServerShutdown";
        case DisconnectCause::serverGone: return "ServerGone";
        case DisconnectCause::serverRestarted: return "ServerRestarted";
    }
    return "ConnectionError";
}

std::string Member::textForm() const {
    return nickname + " (#" + std::to_string(number) + ")";
}

Multiplayer::Multiplayer(engine::App& device) : app(device) {
    hookId = app.addFrameHook([this] { deliverArrived(); });
}

Multiplayer::~Multiplayer() { app.removeFrameHook(hookId); }

Multiplayer& multiplayer(engine::App& app) { return app.service<Multiplayer>(); }

// [Reports]

void Multiplayer::addListener(RoomListener& listener) {
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end()) listeners.push_back(&listener);
}

void Multiplayer::removeListener(RoomListener& listener) { std::erase(listeners, &listener); }

void Multiplayer::report(const std::function<void(RoomListener&)>& call) {
    const std::vector<RoomListener*> snapshot = listeners;
    for (RoomListener* listener : snapshot)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) call(*listener);
}

void Multiplayer::deliverLater(std::function<void()> delivery) { arrived.push_back(std::move(delivery)); }

void Multiplayer::deliverArrived() {
    if (link) link->poll();
    // The screen that a load brings has to start (and register its listeners) before it hears anything.
    if (app.screenLoadPending() || app.clock().frameCount <= app.screenLoadedAtFrame() + 1) return;
    // Only what had arrived when this step began: a report that queues another (a failure answered with a
    // new request that fails alike) would otherwise keep the frame from ever ending.
    const std::size_t due = arrived.size();
    std::size_t next = 0;
    while (next < due) {
        if (deliveryGate && !deliveryGate()) break;
        auto delivery = std::move(arrived[next++]);
        delivery();
        if (app.screenLoadPending()) break;  // what follows waits for the screen being loaded
    }
    arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(next));
}

// [Connection]

void Multiplayer::setOfflineMode(bool on) {
    if (on == offline) return;
    offline = on;
    connected = false;
    interrupted = false;
    room.reset();
    // A connection made, or still being made, ends here; what it reports as it goes is no longer this
    // device's concern (receiveDisconnected ignores it in offline mode).
    if (on && link) link->disconnect();
    if (on) report([](RoomListener& l) { l.onConnectedToMaster(); });
}

void Multiplayer::connectUsingSettings() {
    if (offline || connected) return;
    if (!link) {
        deliverLater([this] { receiveDisconnected(DisconnectCause::exceptionOnConnect); });
        return;
    }
    link->connect(version_, nick);
}

void Multiplayer::disconnect() {
    if (offline) {
        offline = false;
        room.reset();
        lastDisconnectReason.clear();
        report([](RoomListener& l) { l.onDisconnected(DisconnectCause::disconnectByClient); });
        return;
    }
    // Also a connection still being made: a player who backs out of the lobby at once must not be
    // connected a moment later.
    if (link) link->disconnect();
}

void Multiplayer::setNickname(std::string nickname) {
    nick = std::move(nickname);
    if (room)
        for (auto& m : room->members)
            if (m.isLocal) m.nickname = nick;
    if (link && connected) link->setNickname(nick);
}

void Multiplayer::setConnection(std::unique_ptr<RoomConnection> connection) { link = std::move(connection); }

// [Rooms]

std::string Multiplayer::notReadyForARoom() const {
    if (room) return "still in room " + room->name;
    return "not connected to the room server";
}

void Multiplayer::enterOfflineRoom(const std::string& name) {
    room = Room{name, {Member{1, nick, true, true, false}}};
    report([](RoomListener& l) { l.onCreatedRoom(); });
    report([](RoomListener& l) { l.onJoinedRoom(); });
}

void Multiplayer::createRoom(const std::string& name, const RoomSettings& settings) {
    if (offline) {
        enterOfflineRoom(name);
        return;
    }
    if (!link || !connected || room) {
        deliverLater([this, why = notReadyForARoom()] { receiveCreateRoomFailed(errorNotConnected, why); });
        return;
    }
    createdWith = settings;
    link->createRoom(name, settings);
}

void Multiplayer::joinRoom(const std::string& name) {
    if (offline) {
        enterOfflineRoom(name);
        return;
    }
    if (!link || !connected || room) {
        deliverLater([this, why = notReadyForARoom()] { receiveJoinRoomFailed(errorNotConnected, why); });
        return;
    }
    link->joinRoom(name);
}

void Multiplayer::leaveRoom(bool becomeInactive) {
    if (!room) return;
    if (offline) {
        room.reset();
        report([](RoomListener& l) { l.onLeftRoom(); });
        return;
    }
    // Without a connection there is nobody to ask: the room is left here, so that a player leaving a
    // match whose connection has gone still reaches the menu. One being made again is given up.
    if (interrupted && link) {
        interrupted = false;
        link->disconnect();
    }
    if (!link || !connected) {
        deliverLater([this] { receiveLeftRoom(); });
        return;
    }
    link->leaveRoom(becomeInactive);
}

const std::string& Multiplayer::roomName() const {
    static const std::string none;
    return room ? room->name : none;
}

const Member* Multiplayer::localMember() const {
    if (!room) return nullptr;
    for (const auto& m : room->members)
        if (m.isLocal) return &m;
    return nullptr;
}

const Member* Multiplayer::hostMember() const {
    if (!room) return nullptr;
    for (const auto& m : room->members)
        if (m.isHost) return &m;
    return nullptr;
}

bool Multiplayer::isHost() const {
    if (offline) return true;
    const Member* me = localMember();
    return me != nullptr && me->isHost;
}

const Member* Multiplayer::findMember(int number) const {
    if (!room) return nullptr;
    for (const auto& m : room->members)
        if (m.number == number) return &m;
    return nullptr;
}

std::vector<Member> Multiplayer::otherMembers() const {
    std::vector<Member> others;
    if (room)
        for (const auto& m : room->members)
            if (!m.isLocal) others.push_back(m);
    return others;
}

// [Events and screens]

void Multiplayer::raiseEvent(std::uint8_t code, EventPayload content, Receivers receivers) {
    if (offline) {
        // This device is the whole room: it is every receiver but "the others".
        if (receivers == Receivers::others) return;
        const Member* me = localMember();
        report([&](RoomListener& l) { l.onEvent(code, content, 1, me); });
        return;
    }
    // While the relay's host is not the game's, "the host" on the relay is the wrong device: in a room of
    // two the others are the host, and the host's checks keep out whoever else it reaches.
    if (receivers == Receivers::host && room) {
        const Member* host = hostMember();
        if (host != nullptr && host->number != room->relayHost && !host->isLocal) receivers = Receivers::others;
    }
    if (link && room) link->sendEvent(code, content, receivers);
}

void Multiplayer::loadScreen(const std::string& screenName) {
    if (!offline && link && room && syncScreens && isHost()) link->sendScreenLoad(screenName);
    app.loadScreen(screenName);
}

// [What the connection receives]

void Multiplayer::note(const std::string& line) {
    if (line.starts_with("warning: ")) app.log().warning(line.substr(9));
    else app.log().line(line);
}

const std::string& Multiplayer::activeScreenName() const { return app.activeScreenName(); }

void Multiplayer::receiveConnectedToMaster() {
    connected = true;
    report([](RoomListener& l) { l.onConnectedToMaster(); });
}

void Multiplayer::receiveDisconnected(DisconnectCause cause, std::string why) {
    if (offline) return;
    connected = false;
    interrupted = false;
    room.reset();
    lastDisconnectReason = std::move(why);
    report([cause](RoomListener& l) { l.onDisconnected(cause); });
}

void Multiplayer::receiveConnectionInterrupted(DisconnectCause cause) {
    if (offline) return;
    if (!room) return receiveDisconnected(cause);
    connected = false;
    interrupted = true;
    report([cause](RoomListener& l) { l.onConnectionInterrupted(cause); });
}

void Multiplayer::receiveRoomRejoined(std::string name, std::vector<Member> members) {
    if (offline) return;
    const std::vector<Member> before = room ? room->members : std::vector<Member>{};
    const Member* hostBefore = hostMember();
    const int gameHost = hostBefore != nullptr ? hostBefore->number : 0;
    connected = true;
    interrupted = false;
    for (Member& m : members)
        if (m.isInactive && m.placeKeptUntil == 0) m.placeKeptUntil = placeDeadline(std::nullopt);
    room = makeRoom(std::move(name), std::move(members));
    // The relay gave the role to whoever stayed when the host dropped; the game's host is still the host.
    if (gameHost != 0 && findMember(gameHost) != nullptr) setHost(gameHost);
    report([](RoomListener& l) { l.onReconnected(); });

    // What changed among the others while this device was away, told as if it had been here.
    for (const Member& was : before) {
        if (was.isLocal) continue;
        const Member* now = findMember(was.number);
        if (now == nullptr) {
            Member gone = was;
            report([&](RoomListener& l) { l.onPlayerLeftRoom(gone); });
        } else if (was.isInactive && !now->isInactive) {
            const Member back = *now;
            report([&](RoomListener& l) { l.onPlayerReturned(back); });
        } else if (!was.isInactive && now->isInactive) {
            const Member away = *now;
            report([&](RoomListener& l) { l.onPlayerAway(away); });
        }
    }
    if (room)
        for (const Member& m : std::vector<Member>(room->members))
            if (!m.isLocal && std::none_of(before.begin(), before.end(), [&](const Member& b) { return b.number == m.number; }))
                report([&](RoomListener& l) { l.onPlayerEnteredRoom(m); });
}

double Multiplayer::placeDeadline(std::optional<std::int64_t> keptForMs) const {
    const std::int64_t ms = keptForMs ? *keptForMs : createdWith.playerTtlMs > 0 ? createdWith.playerTtlMs : assumedPlayerTtlMs;
    return app.clock().realTime + static_cast<double>(ms) / 1000.0;
}

void Multiplayer::receiveRoomCreated(std::string name, std::vector<Member> members) {
    room = makeRoom(std::move(name), std::move(members));
    report([](RoomListener& l) { l.onCreatedRoom(); });
    report([](RoomListener& l) { l.onJoinedRoom(); });
}

void Multiplayer::receiveCreateRoomFailed(short code, std::string message) {
    report([&](RoomListener& l) { l.onCreateRoomFailed(code, message); });
}

void Multiplayer::receiveRoomJoined(std::string name, std::vector<Member> members) {
    for (Member& m : members)
        if (m.isInactive && m.placeKeptUntil == 0) m.placeKeptUntil = placeDeadline(std::nullopt);
    room = makeRoom(std::move(name), std::move(members));
    report([](RoomListener& l) { l.onJoinedRoom(); });
}

void Multiplayer::receiveJoinRoomFailed(short code, std::string message) {
    report([&](RoomListener& l) { l.onJoinRoomFailed(code, message); });
}

void Multiplayer::receiveLeftRoom() {
    room.reset();
    report([](RoomListener& l) { l.onLeftRoom(); });
}

void Multiplayer::receiveMemberEntered(Member member) {
    if (!room) return;
    member.isLocal = false;
    const auto found = std::find_if(room->members.begin(), room->members.end(),
                                    [&](const Member& m) { return m.number == member.number; });
    const bool returning = found != room->members.end() && found->isInactive;
    if (found != room->members.end()) {
        member.isHost = member.isHost || found->isHost;
        *found = member;
    } else {
        room->members.push_back(member);
    }
    if (returning) report([&](RoomListener& l) { l.onPlayerReturned(member); });
    else report([&](RoomListener& l) { l.onPlayerEnteredRoom(member); });
}

void Multiplayer::receiveMemberLeft(int number, bool placeKept, std::optional<std::int64_t> keptForMs, bool saidLeave) {
    if (!room) return;
    const auto found = std::find_if(room->members.begin(), room->members.end(),
                                    [&](const Member& m) { return m.number == number; });
    if (found == room->members.end()) return;
    if (placeKept && !saidLeave) {
        // Dropped: it may come back, so it stays a member, inactive, until its place runs out.
        found->isInactive = true;
        found->placeKeptUntil = placeDeadline(keptForMs);
        const Member away = *found;
        report([&](RoomListener& l) { l.onPlayerAway(away); });
        return;
    }
    Member gone = *found;
    gone.isInactive = placeKept;
    room->members.erase(found);
    // A host gone for good hands the role to the one the relay chose.
    if (gone.isHost && room->relayHost != gone.number) setHost(room->relayHost);
    report([&](RoomListener& l) { l.onPlayerLeftRoom(gone); });
}

void Multiplayer::receiveHostChanged(int number) {
    if (!room) return;
    room->relayHost = number;
    // The host that dropped keeps its role while its place is kept; the relay's choice counts once it is gone.
    const Member* host = hostMember();
    if (host != nullptr && host->isInactive) return;
    setHost(number);
}

void Multiplayer::setHost(int number) {
    for (auto& m : room->members) m.isHost = m.number == number;
}

Multiplayer::Room Multiplayer::makeRoom(std::string name, std::vector<Member> members) {
    Room made{std::move(name), std::move(members), 0};
    for (const Member& m : made.members)
        if (m.isHost) made.relayHost = m.number;
    return made;
}

void Multiplayer::receiveNicknameChanged(int number, std::string nickname) {
    if (!room) return;
    for (auto& m : room->members)
        if (m.number == number) m.nickname = nickname;
}

void Multiplayer::receiveEvent(std::uint8_t code, EventPayload content, int sender) {
    // The sender as it is now: by the time the event is handed over it may have left the room, and its
    // last events still count.
    std::optional<Member> from;
    if (const Member* member = findMember(sender)) from = *member;
    deliverLater([this, code, content = std::move(content), sender, from = std::move(from)] {
        report([&](RoomListener& l) { l.onEvent(code, content, sender, from ? &*from : nullptr); });
    });
}

void Multiplayer::receiveScreenLoad(std::string screenName) {
    if (!syncScreens) return;
    deliverLater([this, screenName = std::move(screenName)] { app.loadScreen(screenName); });
}

}  // namespace net
