/*
 * Writes match records as a line of JSON and reads them back, refusing a text that does not fit.
 * decodeMatchRecord parses the text and lets recordOf walk it through small readers, which throw
 * Refused at the first misfit; the catch there turns that into the reason the caller gets instead
 * of a record. The `where` phrase handed down from reader to reader tells in that message which
 * part was wrong. Rounds are replayed against their deal, turns and filled cells, while scores and
 * totals are held to a range only and not worked out again from the board.
 */
#include "records/MatchRecordJson.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

#include "cards/CardCode.h"

namespace records {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int32_t cellCount = 25;
constexpr std::int32_t centreCell = 12;
constexpr std::size_t stackSize = 12;

// These three lists are what namedOf accepts: an enumerator left out here could still be written,
// but its record would be refused on reading.
constexpr std::array<MatchMode, 4> modes{MatchMode::computer, MatchMode::twoPlayers, MatchMode::online,
                                         MatchMode::simulation};
constexpr std::array<MatchEnd, 4> ends{MatchEnd::playing, MatchEnd::scored, MatchEnd::claimed, MatchEnd::left};
constexpr std::array<Mark, 4> marks{Mark::good, Mark::inaccuracy, Mark::mistake, Mark::blunder};

// A refusal: what is wrong, as the message after "it" says it.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into `object`, so it is good only as long as the parsed document lives.
const Json& field(const Json& object, const char* name, const std::string& where) {
    const auto found = object.find(name);
    if (found == object.end()) throw Refused(where + " has no \"" + name + "\"");
    return *found;
}

std::int32_t integerIn(const Json& object, const char* name, const std::string& where, std::int32_t low,
                       std::int32_t high) {
    const Json& value = field(object, name, where);
    if (!value.is_number_integer()) throw Refused(where + "'s \"" + name + "\" is no whole number");
    // Read in 64 bits and narrowed only after the range check: 4294967297 cut to 32 bits at once
    // would pass as 1.
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high)
        throw Refused(where + "'s \"" + name + "\" is not from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<std::int32_t>(number);
}

std::string textOf(const Json& object, const char* name, const std::string& where, std::size_t maxBytes) {
    const Json& value = field(object, name, where);
    if (!value.is_string()) throw Refused(where + "'s \"" + name + "\" is no text");
    std::string text = value.get<std::string>();
    // The limit counts bytes, not letters, so a name with letters of several bytes reaches it
    // sooner.
    if (text.size() > maxBytes) throw Refused(where + "'s \"" + name + "\" is too long");
    return text;
}

template <class T, std::size_t N>
T namedOf(const Json& object, const char* name, const std::string& where, const std::array<T, N>& choices,
          const char* (*nameOf)(T)) {
    // The text is compared with what nameOf gives, the same function the writer uses, so reading
    // and writing cannot drift apart. 32 bytes leave room for the longest name, "two-players".
    const std::string text = textOf(object, name, where, 32);
    for (const T choice : choices)
        if (text == nameOf(choice)) return choice;
    throw Refused(where + "'s \"" + name + "\" is of no kind this game knows");
}

std::string cardOf(const Json& value, const std::string& where) {
    // The type is tested first because get on a value that is no text throws the library's own
    // exception, which decodeMatchRecord does not catch.
    if (!value.is_string() || !cards::parseCardCode(value.get<std::string>())) throw Refused(where + " is no card code");
    return value.get<std::string>();
}

PlayerRecord playerOf(const Json& object, const std::string& where) {
    if (!object.is_object()) throw Refused(where + " is no JSON object");
    PlayerRecord player;
    player.name = textOf(object, "name", where, maxNameBytes);
    player.difficulty = integerIn(object, "difficulty", where, -1, 3);
    player.strength = integerIn(object, "strength", where, 0, 5);
    return player;
}

std::vector<std::string> stackOf(const Json& object, const char* name, const std::string& where) {
    const Json& list = field(object, name, where);
    // The exact length matters beyond the message: roundOf indexes the stacks from their end
    // without a further check.
    if (!list.is_array() || list.size() != stackSize)
        throw Refused(where + "'s \"" + name + "\" is not a list of " + std::to_string(stackSize) + " cards");
    std::vector<std::string> stack;
    for (const Json& card : list) stack.push_back(cardOf(card, where + "'s \"" + name + "\""));
    return stack;
}

Verdict verdictOf(const Json& object, const std::string& where) {
    if (!object.is_object()) throw Refused(where + "'s verdict is no JSON object");
    Verdict verdict;
    const Json& cost = field(object, "cost", where + "'s verdict");
    // is_number comes first for the same reason as in cardOf. Whole numbers pass as well, so a
    // cost written as 2 is read as 2.0.
    if (!cost.is_number() || !std::isfinite(cost.get<double>()) || cost.get<double>() < 0 || cost.get<double>() > 1000)
        throw Refused(where + "'s verdict has no fitting \"cost\"");
    verdict.cost = cost.get<double>();
    // The range starts at 0, so the -1 of a fresh Verdict is refused: a stored verdict has to name
    // a cell.
    verdict.bestCell = integerIn(object, "best", where + "'s verdict", 0, cellCount - 1);
    verdict.mark = namedOf(object, "mark", where + "'s verdict", marks, markName);
    return verdict;
}

// The round as its placements make it: each on an empty cell, each the top card of its player's stack, the
// turns alternating from the dealer's opponent.
RoundRecord roundOf(const Json& object, const std::string& where) {
    if (!object.is_object()) throw Refused(where + " is no JSON object");
    RoundRecord round;
    round.dealer = integerIn(object, "dealer", where, 1, 2);
    const Json& deal = field(object, "deal", where);
    if (!deal.is_object()) throw Refused(where + "'s \"deal\" is no JSON object");
    round.player1Stack = stackOf(deal, "player1", where + "'s deal");
    round.player2Stack = stackOf(deal, "player2", where + "'s deal");
    round.starter = cardOf(field(deal, "starter", where + "'s deal"), where + "'s starter");
    // A set keeps equal codes once, so 12 + 12 + 1 cards must leave 25 entries; one card dealt
    // twice leaves 24.
    std::set<std::string> dealt(round.player1Stack.begin(), round.player1Stack.end());
    dealt.insert(round.player2Stack.begin(), round.player2Stack.end());
    dealt.insert(round.starter);
    if (dealt.size() != 2 * stackSize + 1) throw Refused(where + "'s deal has a card twice");

    const Json& placements = field(object, "placements", where);
    if (!placements.is_array() || placements.size() > 2 * stackSize)
        throw Refused(where + "'s \"placements\" is not a list of at most 24");
    std::array<bool, cellCount> taken{};
    // The starter lies on the centre, which leaves 24 free cells for the 24 placements.
    taken[centreCell] = true;
    // Cards played so far, indexed by player number; slot 0 stays idle.
    std::array<std::size_t, 3> played{};
    std::int32_t toMove = round.dealer == 1 ? 2 : 1;
    for (const Json& entry : placements) {
        // Numbered from 1 for the message: the list still lacks this placement, hence the + 1.
        const std::string at = where + "'s placement " + std::to_string(round.placements.size() + 1);
        if (!entry.is_object()) throw Refused(at + " is no JSON object");
        PlacementRecord placement;
        placement.player = integerIn(entry, "player", at, 1, 2);
        placement.card = cardOf(field(entry, "card", at), at + "'s card");
        placement.cell = integerIn(entry, "cell", at, 0, cellCount - 1);
        if (placement.player != toMove) throw Refused(at + " is not of the player whose turn it was");
        const std::vector<std::string>& stack = placement.player == 1 ? round.player1Stack : round.player2Stack;
        std::size_t& count = played[static_cast<std::size_t>(placement.player)];
        // The last card dealt is played first: with none played the top is stack[11], after eleven
        // it is stack[0]. Strict turns and at most 24 placements keep count at 11 or less here, so
        // the index cannot wrap below zero.
        if (placement.card != stack[stackSize - 1 - count]) throw Refused(at + " is not the top card of its stack");
        if (taken[static_cast<std::size_t>(placement.cell)]) throw Refused(at + " is on a cell already filled");
        taken[static_cast<std::size_t>(placement.cell)] = true;
        ++count;
        // Swaps 1 and 2.
        toMove = 3 - toMove;
        // The verdict may be missing, as in a record not yet reviewed; one that is there must be
        // whole.
        if (const auto verdict = entry.find("verdict"); verdict != entry.end()) placement.verdict = verdictOf(*verdict, at);
        round.placements.push_back(std::move(placement));
    }

    const Json& complete = field(object, "complete", where);
    if (!complete.is_boolean()) throw Refused(where + "'s \"complete\" is not true or false");
    round.complete = complete.get<bool>();
    // With distinct cells off the centre, 24 placements mean a full board. The reverse is not
    // asked: a round with all 24 may still say it is not complete.
    if (round.complete && round.placements.size() != 2 * stackSize)
        throw Refused(where + " is complete without its 24 placements");
    constexpr std::int32_t maxTotal = 100000;
    // Only a complete round has scores and totals; for another one they stay 0, and such fields in
    // the text are not looked at.
    if (round.complete) {
        const Json& scores = field(object, "scores", where);
        if (!scores.is_object()) throw Refused(where + "'s \"scores\" is no JSON object");
        round.player1Score = integerIn(scores, "player1", where + "'s scores", 0, 1000);
        round.player2Score = integerIn(scores, "player2", where + "'s scores", 0, 1000);
        const Json& totals = field(object, "totals", where);
        if (!totals.is_object()) throw Refused(where + "'s \"totals\" is no JSON object");
        round.player1Total = integerIn(totals, "player1", where + "'s totals", 0, maxTotal);
        round.player2Total = integerIn(totals, "player2", where + "'s totals", 0, maxTotal);
    }
    return round;
}

MatchRecord recordOf(const Json& object) {
    if (!object.is_object()) throw Refused("it is no JSON object");
    const Json& version = field(object, "version", "it");
    // The version is settled before the other fields, so a record of another format is refused for
    // its version and not for some field it lacks or words differently.
    if (!version.is_number_integer()) throw Refused("its \"version\" is no whole number");
    if (version.get<std::int64_t>() != matchRecordVersion)
        throw Refused("it is of version " + version.dump() + ", which this game cannot read (it reads version " +
                      std::to_string(matchRecordVersion) + ")");
    MatchRecord record;
    record.started = textOf(object, "started", "it", 32);
    record.mode = namedOf(object, "mode", "it", modes, modeName);
    record.you = integerIn(object, "you", "it", 0, 2);
    const Json& players = field(object, "players", "it");
    if (!players.is_array() || players.size() != 2) throw Refused("its \"players\" is not a list of two");
    record.player1 = playerOf(players[0], "player 1");
    record.player2 = playerOf(players[1], "player 2");

    const Json& rounds = field(object, "rounds", "it");
    if (!rounds.is_array() || rounds.size() > maxRoundsOfARecord)
        throw Refused("its \"rounds\" is not a list of at most " + std::to_string(maxRoundsOfARecord));
    for (const Json& round : rounds) {
        // The number in the message is worked out before the round joins the list, so the first is
        // "round 1".
        record.rounds.push_back(roundOf(round, "round " + std::to_string(record.rounds.size() + 1)));
        const std::size_t count = record.rounds.size();
        // Looks at the round before the one just added, so only the last round of a record may be
        // incomplete.
        if (count > 1 && !record.rounds[count - 2].complete) throw Refused("a round follows one that is not complete");
    }

    const Json& end = field(object, "end", "it");
    if (!end.is_object()) throw Refused("its \"end\" is no JSON object");
    record.end = namedOf(end, "how", "its end", ends, endName);
    record.winner = integerIn(end, "winner", "its end", 0, 2);
    record.leftBy = integerIn(end, "leftBy", "its end", 0, 2);
    const Json& reviewed = field(object, "reviewed", "it");
    if (!reviewed.is_boolean()) throw Refused("its \"reviewed\" is not true or false");
    record.reviewed = reviewed.get<bool>();
    return record;
}

Json jsonOf(const PlayerRecord& player) {
    // The library takes a brace list of pairs that each begin with a text as an object, not as an
    // array of arrays.
    return {{"name", player.name}, {"difficulty", player.difficulty}, {"strength", player.strength}};
}

Json jsonOf(const RoundRecord& round) {
    Json placements = Json::array();
    for (const PlacementRecord& placement : round.placements) {
        Json entry{{"player", placement.player}, {"card", placement.card}, {"cell", placement.cell}};
        // The key is left out altogether when there is no verdict, since the reader takes a
        // present one, even null, for a verdict to check.
        if (placement.verdict) {
            // Two decimals are all a reader needs, and they keep the file short.
            const double cost = std::round(placement.verdict->cost * 100) / 100;
            // A cost of 1.237 goes out as 1.24, so a record read back can differ slightly from the
            // one in memory.
            entry["verdict"] = {{"cost", cost}, {"best", placement.verdict->bestCell}, {"mark", markName(placement.verdict->mark)}};
        }
        placements.push_back(std::move(entry));
    }
    Json object{{"dealer", round.dealer},
                {"deal", {{"player1", round.player1Stack}, {"player2", round.player2Stack}, {"starter", round.starter}}},
                {"placements", std::move(placements)},
                {"complete", round.complete}};
    // Mirrors roundOf, which asks for both objects exactly when the round is complete.
    if (round.complete) {
        object["scores"] = {{"player1", round.player1Score}, {"player2", round.player2Score}};
        object["totals"] = {{"player1", round.player1Total}, {"player2", round.player2Total}};
    }
    return object;
}

}  // namespace

// Nothing is checked on the way out, so the record must already keep the reader's limits, such as
// maxNameBytes for a name, if it is to be read back.
std::string encodeMatchRecord(const MatchRecord& record) {
    Json rounds = Json::array();
    for (const RoundRecord& round : record.rounds) rounds.push_back(jsonOf(round));
    // ordered_json keeps the keys in the order given here, where the library's plain json type
    // would sort them.
    const Json object{{"version", record.version},
                      {"started", record.started},
                      {"mode", modeName(record.mode)},
                      {"you", record.you},
                      {"players", Json::array({jsonOf(record.player1), jsonOf(record.player2)})},
                      {"rounds", std::move(rounds)},
                      {"end", {{"how", endName(record.end)}, {"winner", record.winner}, {"leftBy", record.leftBy}}},
                      {"reviewed", record.reviewed}};
    // Names are the players' own text: bytes that are no UTF-8 are replaced rather than refused.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

MatchRecordRead decodeMatchRecord(std::string_view text) {
    // Tested before parsing, so an oversized text costs no parse.
    if (text.size() > maxMatchRecordBytes) return {std::nullopt, "it is larger than a match record can be"};
    // The false turns the parser's exceptions off; a broken text comes back as a discarded value
    // instead, which the next line tests.
    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded()) return {std::nullopt, "it is not JSON"};
    // Only Refused is caught, so a new reader has to test a value's type before it calls get.
    try {
        return {recordOf(object), {}};
    } catch (const Refused& refused) {
        return {std::nullopt, refused.what()};
    }
}

}  // namespace records
