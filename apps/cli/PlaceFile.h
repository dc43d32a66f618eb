#pragma once
// The state file of `online --state`: the room server, the room, the token of this side's place and the
// number of the last event received there, so that a run that ended mid-match (killed, its machine gone
// down) can be started again and take its place back. The token is a secret: the file is its owner's alone
// (0600), and no message shows the file's content.
//
// The file is one JSON object, {"server": URL, "room": CODE, "token": 32 hex digits, "lastSeq": N}, written
// whole and renamed into place. Read back, it is checked before anything is believed: at most
// `maxPlaceFileBytes`, those four fields and no other, each of its form.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "net/WebSocketConnection.h"

namespace cli {

inline constexpr std::size_t maxPlaceFileBytes = 4096;

struct PlaceRecord {
    std::string server;  // as ServerAddress::url() writes it
    net::KeptPlace place;
};

struct PlaceFileRead {
    std::optional<PlaceRecord> record;  // none when there is no such file
    std::string refusal;                // why the file cannot be used; empty when it can, or there is none
};

PlaceFileRead readPlaceFile(const std::filesystem::path& file);

// Returns an empty text on success, else what went wrong.
std::string writePlaceFile(const std::filesystem::path& file, const PlaceRecord& record);

}  // namespace cli
