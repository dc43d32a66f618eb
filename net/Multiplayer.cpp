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
    std::size_t next = 0;
    while (next < arrived.size()) {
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
        deliverLater([this] { receiveCreateRoomFailed(errorNotConnected, "Not connected to the room server"); });
        return;
    }
    link->createRoom(name, settings);
}

void Multiplayer::joinRoom(const std::string& name) {
    if (offline) {
        enterOfflineRoom(name);
        return;
    }
    if (!link || !connected || room) {
        deliverLater([this] { receiveJoinRoomFailed(errorNotConnected, "Not connected to the room server"); });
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
    // match whose connection has gone still reaches the menu.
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
    if (link && room) link->sendEvent(code, content, receivers);
}

void Multiplayer::loadScreen(const std::string& screenName) {
    if (!offline && link && room && syncScreens && isHost()) link->sendScreenLoad(screenName);
    app.loadScreen(screenName);
}

// [What the connection receives]

void Multiplayer::receiveConnectedToMaster() {
    connected = true;
    report([](RoomListener& l) { l.onConnectedToMaster(); });
}

void Multiplayer::receiveDisconnected(DisconnectCause cause) {
    if (offline) return;
    connected = false;
    room.reset();
    report([cause](RoomListener& l) { l.onDisconnected(cause); });
}

void Multiplayer::receiveRoomCreated(std::string name, std::vector<Member> members) {
    room = Room{std::move(name), std::move(members)};
    report([](RoomListener& l) { l.onCreatedRoom(); });
    report([](RoomListener& l) { l.onJoinedRoom(); });
}

void Multiplayer::receiveCreateRoomFailed(short code, std::string message) {
    report([&](RoomListener& l) { l.onCreateRoomFailed(code, message); });
}

void Multiplayer::receiveRoomJoined(std::string name, std::vector<Member> members) {
    room = Room{std::move(name), std::move(members)};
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
    std::erase_if(room->members, [&](const Member& m) { return m.number == member.number; });
    room->members.push_back(member);
    report([&](RoomListener& l) { l.onPlayerEnteredRoom(member); });
}

void Multiplayer::receiveMemberLeft(int number, bool becameInactive) {
    if (!room) return;
    const auto found = std::find_if(room->members.begin(), room->members.end(),
                                    [&](const Member& m) { return m.number == number; });
    if (found == room->members.end()) return;
    Member gone = *found;
    gone.isInactive = becameInactive;
    room->members.erase(found);
    report([&](RoomListener& l) { l.onPlayerLeftRoom(gone); });
}

void Multiplayer::receiveHostChanged(int number) {
    if (!room) return;
    for (auto& m : room->members) m.isHost = m.number == number;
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
