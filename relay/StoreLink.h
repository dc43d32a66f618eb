#pragma once
// StoreLink: one loop's way to the rooms' state in Redis (RoomStore.h), as DirectoryLink is its way to the
// directory. The relay keeps one connection to Redis, on its first loop; the first loop calls the store
// directly, another loop's requests are posted to the first loop, carried out there, and their parsed answers
// posted back to the loop that asked. No reply of Redis crosses a thread: only what was read from it.
//
// The order a stored room depends on holds across loops. A room's claim (DirectoryLink) and its writes all
// come from the room's own loop; what one loop posts to the first loop runs there in the order it was posted;
// and Redis answers the one connection in the order the commands were sent. So a room's writes reach Redis
// behind its claim and in sequence, and their answers come back to the room's loop in that sequence too
// (posted from one thread to another, they run in the order posted).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "relay/RoomStore.h"

namespace relay {

class StoreLink {
public:
    // `store` lives on `storeLoop`; this link is used on `home`.
    StoreLink(boost::asio::io_context& home, boost::asio::io_context& storeLoop, std::shared_ptr<RoomStore> store);

    // As RoomStore's, answered on `home`.
    void write(const std::vector<RoomChange>& changes, std::function<void(const RoomKey&, RoomStore::Written)> written,
               std::function<void()> done);
    void load(const RoomKey& room, std::function<void(std::optional<StoredRoom>, bool answered)> done);
    void touch(std::vector<std::pair<RoomKey, std::int64_t>> rooms, std::function<void(const RoomKey&)> missing);

private:
    bool onStoreLoop() const { return &home == &storeLoop; }

    boost::asio::io_context& home;
    boost::asio::io_context& storeLoop;
    const std::shared_ptr<RoomStore> store;
};

}  // namespace relay
