#pragma once
// BrowserRoomConnection: the room connection of the page, the browser's own WebSocket (net/web/socket.js)
// under the session that the desktop's connection shares: the same protocol, reconnection, rejoin and
// replay. What the socket reports is queued as it comes and handed to the session in poll(), so every
// report reaches the room service on the frame thread as on the desktop.
//
// The browser answers the relay's pings itself and shows them to no script: the session's silence limit
// would take a quiet match for a dead relay, so it is not kept here; a link that dies is closed by the
// browser, and that is the drop. The browser also says when the device goes offline: the page's sockets
// are then taken for broken at once, and the network's return cuts the pause before the next attempt.

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "net/RoomSession.h"

namespace net::web {

// What the page's socket says, as socket.js numbers it.
enum class SocketReport { opened = 0, message = 1, closed = 2 };

class BrowserRoomConnection final : public RoomSession {
public:
    BrowserRoomConnection(Multiplayer& service, wire::ServerAddress server);
    ~BrowserRoomConnection() override;

    // From the page: `link` is the socket's number; `code` the close code of a closed one.
    void report(int link, SocketReport kind, int code, std::string text);
    // From the page: the device has its network back.
    void networkBack();

private:
    struct Report {
        int link;
        SocketReport kind;
        int code;
        std::string text;
    };
    void openLink() override;
    bool hasLink() const override { return link != 0; }
    void writeLink(std::string text) override;
    std::deque<std::string> takeUnwritten() override;
    void dropLink() override;
    void closeLinkPolitely() override;
    void startWait(std::chrono::milliseconds wait) override;
    void cancelWait() override { waitEnds.reset(); }
    void pollLink() override;
    void handle(Report& report);
    void closed(int code);

    int link = 0;  // the page's number of the socket; 0: none
    bool open = false;
    bool everOpened = false;  // this link
    std::deque<std::string> outbox;  // written once the link opens
    std::deque<Report> reports;
    std::optional<std::chrono::steady_clock::time_point> waitEnds;
};

}  // namespace net::web
