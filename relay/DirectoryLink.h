#pragma once
// DirectoryLink: one loop's way to the relay's shared room directory (SharedRooms.h). A relay keeps one
// connection to Redis, on its first loop, whatever its loops: one node, one heartbeat and one registration
// as other relays see it. The first loop calls it directly; another loop's requests are posted to the first
// loop and their answers posted back, so the directory is only ever touched on its own thread.
//
// Whether the directory is reachable is known on the first loop only: another loop takes it to be, and the
// first loop answers its request as one the directory could not take when it is not. A loop that must know
// (a rejoin waiting for Redis just after a start) asks the first loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "relay/SharedRooms.h"

namespace relay {

class DirectoryLink {
public:
    // `directory` lives on `directoryLoop`; this link is used on `home`.
    DirectoryLink(boost::asio::io_context& home, boost::asio::io_context& directoryLoop,
                  std::shared_ptr<SharedRooms> directory);

    bool onDirectoryLoop() const { return &home == &directoryLoop; }
    SharedRooms& directory() { return *rooms; }  // on the directory's loop only

    bool reachable() const;
    // Whether the directory is reachable, as the first loop finds it; answered on `home` (at once on the first
    // loop).
    void askReachable(std::function<void(bool)> done);
    const std::string& publicUrl() const { return url; }

    // Answers come on `home`.
    void claim(const RoomKey& room, std::function<void(SharedRooms::Claim)> done);
    void findHolder(const RoomKey& room, std::function<void(SharedRooms::Holder)> done);
    void findOtherNode(std::function<void(SharedRooms::Holder)> done);
    void release(const RoomKey& room);

private:
    template <typename Answer>
    std::function<void(Answer)> answeredAtHome(std::function<void(Answer)> done) const;

    boost::asio::io_context& home;
    boost::asio::io_context& directoryLoop;
    const std::shared_ptr<SharedRooms> rooms;
    const std::string url;
};

}  // namespace relay
