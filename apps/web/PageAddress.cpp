/*
 * Turns what page.js reports about the page's address into a relay connection and, when the
 * fragment carries an invitation, a move into the online lobby. connectToPageRelay() settles on
 * one relay address and hands the room service a connection built on it. followPageAddress() works
 * on the loaded menu: it finds the lobby by node name and does nothing if the lobby is absent, so
 * a screen must be loaded first.
 */
#include "apps/web/PageAddress.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Node.h"
#include "menus/Invitation.h"
#include "menus/Launcher.h"
#include "menus/NewGameController.h"
#include "net/Multiplayer.h"
#include "net/web/BrowserRoomConnection.h"
#include "net/wire/ServerAddress.h"

extern "C" {
// page.js; each returns a copy that the caller frees.
char* pellandry_page_relay();
char* pellandry_page_server_asked();
int pellandry_page_secure();
char* pellandry_page_fragment();
char* pellandry_page_invitation_base();
void pellandry_page_forget_fragment();
}

namespace web {

namespace {

// Takes ownership of the copy page.js made: the text is copied before the free, and a null pointer
// gives an empty string.
std::string taken(char* copy) {
    std::string text = copy == nullptr ? std::string() : std::string(copy);
    std::free(copy);
    return text;
}

net::wire::ServerAddress relayAddress(engine::App& device) {
    const std::string own = taken(pellandry_page_relay());
    const std::string asked = taken(pellandry_page_server_asked());
    const std::string scheme = pellandry_page_secure() != 0 ? "wss://" : "ws://";
    if (!asked.empty()) {
        // HOST:PORT takes the page's scheme; a whole address may name wss:// from a page in the clear, but
        // never ws:// from a page over https (the browser would refuse it anyway).
        const bool whole = asked.starts_with("ws://") || asked.starts_with("wss://");
        const auto address = net::wire::parseServerAddress(whole ? asked : scheme + asked);
        if (address && (address->secure || pellandry_page_secure() == 0)) return *address;
        device.log().warning("Ignored ?server=" + asked.substr(0, 100) + ": not HOST:PORT (or a ws:// address on a " +
                             "page over https); using the page's own relay");
    }
    // Reached when no server was asked for or the one asked for was refused. If this fails too,
    // the fixed loopback address below means the caller still gets an address.
    if (const auto address = net::wire::parseServerAddress(own)) return *address;
    device.log().warning("The page's address names no relay: " + own);
    return net::wire::ServerAddress{"127.0.0.1", 4121, false};
}

}  // namespace

void connectToPageRelay(engine::App& device) {
    net::Multiplayer& service = net::multiplayer(device);
    const net::wire::ServerAddress relay = relayAddress(device);
    device.log().line("Room server: " + relay.url());
    service.setConnection(std::make_unique<net::web::BrowserRoomConnection>(service, relay));
}

void followPageAddress(engine::App& device) {
    engine::Node* lobbyNode = device.findNode("OnlineLobby", true);
    menus::Launcher* lobby = lobbyNode == nullptr ? nullptr : lobbyNode->getComponent<menus::Launcher>();
    if (lobby == nullptr) return;
    lobby->invitationPage = taken(pellandry_page_invitation_base());
    const auto invitation = menus::readInvitation(taken(pellandry_page_fragment()));
    if (!invitation) return;
    // Cleared only once the fragment has been read as an invitation; any other fragment is left
    // alone.
    pellandry_page_forget_fragment();
    engine::Node* chooserNode = device.findNode("NewGameController", true);
    auto* chooser = chooserNode == nullptr ? nullptr : chooserNode->getComponent<menus::NewGameController>();
    if (chooser == nullptr) return;
    device.log().line(invitation->code.empty() ? "Refused an invitation link: " + invitation->refusal
                                               : "Invited to join " + invitation->code);
    if (lobbyNode->activeInHierarchy()) return lobby->acceptInvitation(invitation->code, invitation->refusal);
    // The lobby is not on show yet, so the code and refusal are left in its fields before
    // twoPlayerOnline() is called.
    lobby->invitedCode = invitation->code;
    lobby->invitationRefusal = invitation->refusal;
    engine::setActiveIfPresent(chooser->mainMenu, false);
    chooser->twoPlayerOnline();
}

}  // namespace web
