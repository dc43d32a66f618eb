#pragma once
// EventHandler: sends the game events of a match through the device's room service: the six of every
// match, the two of an online round's deal (the commitments and secrets of match/DealExchange.h), and the
// claim of the win over a player who went away. It keeps no state; each send writes its log line first.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace match {

class EventHandler {
public:
    static constexpr std::uint8_t SendDeckEventCode = 1;              // 52 card codes; to all
    static constexpr std::uint8_t SendDealerEventCode = 2;            // the dealer, 1 or 2; to all
    static constexpr std::uint8_t SendSwitchPlayerEventCode = 3;      // the cell just filled, 0 to 24; to all
    static constexpr std::uint8_t SendRequestRestartGameEventCode = 4;  // none; to the host
    static constexpr std::uint8_t SendRestartDeniedGameEventCode = 5;   // none; to the others
    static constexpr std::uint8_t SendNextRoundEventCode = 6;           // none; to the others
    static constexpr std::uint8_t SendDealCommitmentEventCode = 7;  // the round and a commitment (online); to all
    static constexpr std::uint8_t SendDealRevealEventCode = 8;      // the round and a secret (online); to all
    // None; to the others. The relay keeps it for the other device's return, should it be away.
    static constexpr std::uint8_t SendClaimWinEventCode = 9;

    static void SendDeckEvent(engine::App& app, const std::vector<std::string>& deck);
    static void SendDealerEvent(engine::App& app, std::int32_t dealer);
    static void SendSwitchPlayerEvent(engine::App& app, std::int32_t space);
    static void SendRequestRestartGameEvent(engine::App& app);
    static void SendRestartDeniedGameEvent(engine::App& app);
    static void SendNextRoundEvent(engine::App& app);
    static void SendDealCommitmentEvent(engine::App& app, const std::vector<std::string>& commitment);
    static void SendDealRevealEvent(engine::App& app, const std::vector<std::string>& reveal);
    static void SendClaimWinEvent(engine::App& app);
};

}  // namespace match
