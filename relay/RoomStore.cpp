#include "relay/RoomStore.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>

namespace relay {

namespace {

// KEYS: the directory key, the state hash, the events list. ARGV: this relay's URL, the directory key's
// expiry, the state's expiry, "1" for a whole write, the room's text ("" when unchanged), the last seq, how
// many events the room keeps, the seq the stored state must be at for the write to follow on from it, the
// token hashes of the room's places (space-separated), then the new events. 1 when written; when another live
// relay holds the name, 3 if its stored room has one of these places (it took this room on) and 0 if not (a
// room of its own); 2 when the write was not whole and the state is missing or not where it follows on from
// (Redis lost it, or came back from an older copy).
constexpr const char* writeBody =
    "local holder = redis.call('GET', KEYS[1]) "
    "if holder ~= ARGV[1] then "
    "if lives(holder) then "
    "local stored = redis.call('HGET', KEYS[2], 'room') "
    "if stored then for place in string.gmatch(ARGV[9], '%x+') do "
    "if string.find(stored, place, 1, true) then return 3 end end end "
    "return 0 end "
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) end "
    "local whole = ARGV[4] == '1' "
    "if not whole and redis.call('HGET', KEYS[2], 'seq') ~= ARGV[8] then return 2 end "
    "if whole then redis.call('DEL', KEYS[3]) end "
    "if ARGV[5] ~= '' then redis.call('HSET', KEYS[2], 'room', ARGV[5], 'seq', ARGV[6]) "
    "else redis.call('HSET', KEYS[2], 'seq', ARGV[6]) end "
    "redis.call('PEXPIRE', KEYS[2], ARGV[3]) "
    "if #ARGV > 9 then redis.call('RPUSH', KEYS[3], unpack(ARGV, 10)) end "
    "local keep = tonumber(ARGV[7]) "
    "if keep == 0 then redis.call('DEL', KEYS[3]) "
    "else redis.call('LTRIM', KEYS[3], -keep, -1) redis.call('PEXPIRE', KEYS[3], ARGV[3]) end "
    "return 1";

// The room ended here: its state goes, and its name is released, unless another live relay holds it now.
constexpr const char* removeBody =
    "local holder = redis.call('GET', KEYS[1]) "
    "if holder and holder ~= ARGV[1] and lives(holder) then return 0 end "
    "redis.call('DEL', KEYS[2], KEYS[3]) "
    "if holder == ARGV[1] then redis.call('DEL', KEYS[1]) end "
    "return 1";

// KEYS: the state hash, the events list. ARGV: the state's expiry, the seq the room is at. 0 when the state
// is missing or behind.
constexpr const char* touchScript =
    "if redis.call('HGET', KEYS[1], 'seq') ~= ARGV[2] then return 0 end "
    "redis.call('PEXPIRE', KEYS[1], ARGV[1]) redis.call('PEXPIRE', KEYS[2], ARGV[1]) return 1";

constexpr const char* loadScript =
    "local room = redis.call('HGET', KEYS[1], 'room') "
    "if not room then return {} end "
    "local found = {room, redis.call('HGET', KEYS[1], 'seq') or '0'} "
    "for _, event in ipairs(redis.call('LRANGE', KEYS[2], 0, -1)) do table.insert(found, event) end "
    "return found";

// The places' token hashes as the write script takes them; a hash is hex, so a space parts them.
std::string placesOf(const RoomChange& change) {
    std::string places;
    for (const std::string& hash : change.placeHashes) {
        if (!places.empty()) places += ' ';
        places += hash;
    }
    return places;
}

std::string scriptHash(const std::string& script) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::optional<std::string> textOf(const redisReply* reply) {
    if (!reply || reply->type != REDIS_REPLY_STRING) return std::nullopt;
    return std::string(reply->str, reply->len);
}

}  // namespace

RoomStore::RoomStore(SharedRooms& shared, std::chrono::milliseconds stateExpiry)
    : shared(shared),
      expiryMs(std::to_string(shared.expiry().count())),
      stateExpiryMs(std::to_string(stateExpiry.count())),
      writeScript(std::string(SharedRooms::livesScript()) + writeBody),
      removeScript(std::string(SharedRooms::livesScript()) + removeBody),
      writeHash(scriptHash(writeScript)),
      removeHash(scriptHash(removeScript)) {}

void RoomStore::loadScripts() {
    shared.command({"SCRIPT", "LOAD", writeScript}, [](const redisReply*) {});
    shared.command({"SCRIPT", "LOAD", removeScript}, [](const redisReply*) {});
}

std::string RoomStore::stateKeyOf(const RoomKey& room) { return "pellandry:state:" + room.version + ":" + room.name; }

std::string RoomStore::eventsKeyOf(const RoomKey& room) { return "pellandry:events:" + room.version + ":" + room.name; }

void RoomStore::write(const std::vector<RoomChange>& changes, std::function<void(const RoomKey&, Written)> written,
                      std::function<void()> done) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const RoomChange& change = changes[i];
        std::vector<std::string> arguments;
        if (change.removed) {
            arguments = {"EVALSHA", removeHash, "3", SharedRooms::keyOf(change.key), stateKeyOf(change.key),
                         eventsKeyOf(change.key), shared.publicUrl()};
        } else {
            arguments = {"EVALSHA", writeHash, "3", SharedRooms::keyOf(change.key), stateKeyOf(change.key),
                         eventsKeyOf(change.key), shared.publicUrl(), expiryMs, stateExpiryMs,
                         change.whole ? "1" : "0", change.room.value_or(""), std::to_string(change.lastSeq),
                         std::to_string(change.keptEvents),
                         std::to_string(change.events.empty() ? change.lastSeq : change.events.front().seq - 1),
                         placesOf(change)};
            arguments.reserve(arguments.size() + change.events.size());
            for (const ReplayLog::Event& event : change.events) arguments.push_back(eventText(event));
        }
        const bool last = i + 1 == changes.size();
        shared.command(arguments, [written, done = last ? done : nullptr, key = change.key,
                                   removed = change.removed](const redisReply* reply) {
            Written outcome = Written::failed;
            if (reply && reply->type == REDIS_REPLY_INTEGER)
                outcome = reply->integer == 1   ? Written::stored
                          : reply->integer == 0 ? Written::heldElsewhere
                          : reply->integer == 3 ? Written::takenOn
                                                : Written::missing;
            // A removal that finds another holder leaves that relay's room alone: nothing to tell.
            if (!(removed && outcome == Written::heldElsewhere)) written(key, outcome);
            if (done) done();
        });
    }
}

void RoomStore::load(const RoomKey& room, std::function<void(std::optional<StoredRoom>, bool)> done) {
    shared.command({"EVAL", loadScript, "2", stateKeyOf(room), eventsKeyOf(room)},
                   [done = std::move(done)](const redisReply* reply) {
                       if (!reply || reply->type != REDIS_REPLY_ARRAY) return done(std::nullopt, reply != nullptr);
                       if (reply->elements < 2) return done(std::nullopt, true);
                       const std::optional<std::string> text = textOf(reply->element[0]);
                       std::optional<StoredRoom> stored = text ? parseRoomText(*text) : std::nullopt;
                       const std::optional<std::string> seq = textOf(reply->element[1]);
                       if (!stored || !seq) return done(std::nullopt, true);
                       try {
                           stored->lastSeq = std::max<std::int64_t>(stored->lastSeq, std::stoll(*seq));
                       } catch (const std::exception&) {
                           return done(std::nullopt, true);
                       }
                       std::int64_t previous = stored->keptSince;
                       for (std::size_t i = 2; i < reply->elements; ++i) {
                           const std::optional<std::string> entry = textOf(reply->element[i]);
                           std::optional<ReplayLog::Event> event = entry ? parseEventText(*entry) : std::nullopt;
                           // The events are in the order they were numbered, or the list is not the room's.
                           if (!event || event->seq <= previous) return done(std::nullopt, true);
                           previous = event->seq;
                           stored->events.push_back(std::move(*event));
                       }
                       done(std::move(stored), true);
                   });
}

void RoomStore::touch(const std::vector<std::pair<RoomKey, std::int64_t>>& rooms,
                      std::function<void(const RoomKey&)> missing) {
    loadScripts();
    for (const auto& [room, lastSeq] : rooms) {
        shared.command({"EVAL", touchScript, "2", stateKeyOf(room), eventsKeyOf(room), stateExpiryMs,
                        std::to_string(lastSeq)},
                       [missing, room](const redisReply* reply) {
                           if (reply && reply->type == REDIS_REPLY_INTEGER && reply->integer == 0) missing(room);
                       });
    }
}

}  // namespace relay
