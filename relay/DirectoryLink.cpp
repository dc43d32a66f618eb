/*
 * Runs each directory request in place when this link's home is the directory's loop, and
 * otherwise posts it there. A posted request carries its callback wrapped by answeredAtHome, which
 * posts the answer back to home. Posted claims and lookups test reachability on arrival, while
 * calls made in place go straight to SharedRooms.
 */
#include "relay/DirectoryLink.h"

#include <boost/asio/post.hpp>

namespace relay {

namespace asio = boost::asio;

// The url is read through rooms because directory has been moved from by then, so rooms must stay
// declared before url, and directory must not be null.
DirectoryLink::DirectoryLink(asio::io_context& home, asio::io_context& directoryLoop,
                             std::shared_ptr<SharedRooms> directory)
    : home(home),
      directoryLoop(directoryLoop),
      rooms(std::move(directory)),
      url(rooms->publicUrl()) {}

bool DirectoryLink::reachable() const { return !onDirectoryLoop() || rooms->reachable(); }

// The returned function is good for one call, since that call moves done into the handler it
// posts. It holds home by reference, so home must outlive the pending answers.
template <typename Answer>
std::function<void(Answer)> DirectoryLink::answeredAtHome(std::function<void(Answer)> done) const {
    return [&home = home, done = std::move(done)](Answer answer) mutable {
        asio::post(home, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
    };
}

void DirectoryLink::askReachable(std::function<void(bool)> done) {
    if (onDirectoryLoop()) return done(rooms->reachable());
    asio::post(directoryLoop, [rooms = rooms, done = answeredAtHome(std::move(done))]() mutable {
        done(rooms->reachable());
    });
}

void DirectoryLink::claim(const RoomKey& room, std::function<void(SharedRooms::Claim)> done) {
    if (onDirectoryLoop()) return rooms->claim(room, std::move(done));
    // The copied shared_ptr keeps the directory alive until this handler runs, even if the link is
    // gone.
    asio::post(directoryLoop, [rooms = rooms, room, done = answeredAtHome(std::move(done))]() mutable {
        if (!rooms->reachable()) return done(SharedRooms::Claim::unreachable);
        rooms->claim(room, std::move(done));
    });
}

void DirectoryLink::findHolder(const RoomKey& room, std::function<void(SharedRooms::Holder)> done) {
    if (onDirectoryLoop()) return rooms->findHolder(room, std::move(done));
    asio::post(directoryLoop, [rooms = rooms, room, done = answeredAtHome(std::move(done))]() mutable {
        if (!rooms->reachable()) return done(std::nullopt);
        rooms->findHolder(room, std::move(done));
    });
}

void DirectoryLink::findOtherNode(std::function<void(SharedRooms::Holder)> done) {
    if (onDirectoryLoop()) return rooms->findOtherNode(std::move(done));
    asio::post(directoryLoop, [rooms = rooms, done = answeredAtHome(std::move(done))]() mutable {
        if (!rooms->reachable()) return done(std::nullopt);
        rooms->findOtherNode(std::move(done));
    });
}

void DirectoryLink::release(const RoomKey& room) {
    if (onDirectoryLoop()) return rooms->release(room);
    asio::post(directoryLoop, [rooms = rooms, room] { rooms->release(room); });
}

}  // namespace relay
