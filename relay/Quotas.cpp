/*
 * Keeps the counts behind the per-address and per-connection caps. The checks mayConnect and
 * roomRefusal change nothing, so the caller asks first and then reports what happened through
 * connected, roomCreated and their counterparts.
 */
#include "relay/Quotas.h"

namespace relay {

namespace {

std::size_t countOf(const auto& counts, const auto& key) {
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

// An entry that reaches 0 goes, so that the maps hold only addresses and connections that hold something.
void release(auto& counts, const auto& key) {
    const auto found = counts.find(key);
    if (found == counts.end()) return;
    if (--found->second == 0) counts.erase(found);
}

}  // namespace

bool Quotas::mayConnect(const std::string& address) const {
    return countOf(connectionsFrom, address) < caps.connectionsPerAddress;
}

void Quotas::connected(ConnectionId connection, const std::string& address) {
    // A connection reported twice is counted once.
    if (!addressOf.emplace(connection, address).second) return;
    ++connectionsFrom[address];
}

void Quotas::disconnected(ConnectionId connection) {
    const auto found = addressOf.find(connection);
    if (found == addressOf.end()) return;
    // Must come before the erase, which destroys the address being read.
    release(connectionsFrom, found->second);
    addressOf.erase(found);
    // Its rooms still count against its address; connection numbers are never reused, so its own count is done.
    roomsOfConnection.erase(connection);
}

std::optional<Limit> Quotas::roomRefusal(ConnectionId connection) const {
    // With a cap of 8, a connection holding 7 rooms may make another, and one holding 8 is
    // refused.
    if (countOf(roomsOfConnection, connection) >= caps.roomsPerConnection) return Limit::roomsPerConnection;
    const auto address = addressOf.find(connection);
    if (address != addressOf.end() && countOf(roomsOfAddress, address->second) >= caps.roomsPerAddress)
        return Limit::roomsPerAddress;
    return std::nullopt;
}

void Quotas::roomCreated(const RoomKey& key, ConnectionId maker) {
    const auto address = addressOf.find(maker);
    if (address == addressOf.end() || makers.contains(key)) return;
    // The address is copied, so the room can still be released after its maker's entry in
    // addressOf is gone.
    makers.emplace(key, Maker{maker, address->second});
    ++roomsOfConnection[maker];
    ++roomsOfAddress[address->second];
}

void Quotas::roomRemoved(const RoomKey& key) {
    const auto found = makers.find(key);
    if (found == makers.end()) return;
    // Does nothing if the maker has disconnected, as its count was erased then.
    release(roomsOfConnection, found->second.connection);
    release(roomsOfAddress, found->second.address);
    makers.erase(found);
}

}  // namespace relay
