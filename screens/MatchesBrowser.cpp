/*
 * Lists the match records on the shelf and replays one of them, with the expert's review run in
 * slices. The list side ends in showPage, which rereads the shelf; openRow and openFromFile decode
 * a record and hand it to openRecord, which switches screens. From there `record`, `round` and
 * `placed` are the whole state of the replay: the stepping methods change them and call
 * showPlacement, which redraws from them. A review lives in `review.held` and is advanced by a
 * task; dropping it ends the task, and finishing it replaces `record` and writes it to the shelf
 * if it came from there.
 */
#include "screens/MatchesBrowser.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cards/CardCode.h"
#include "cards/Deck.h"
#include "engine/App.h"
#include "engine/AtomicFile.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Picture.h"
#include "engine/ProfileFile.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "opponent/Expert.h"
#include "records/MatchBoards.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"
#include "review/MatchReview.h"
#include "screens/CardArt.h"
#include "screens/FittedNames.h"

namespace screens {

namespace {

// Labels and nodes may be unset, so these two helpers let callers update a panel without testing
// each pointer.
void setText(engine::TextLabel* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

void setShown(engine::Node* node, bool shown) {
    if (node != nullptr) node->setActive(shown);
}

// One decimal place, so 3.14 reads "3.1".
std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Cells count from 0 along rows of five, and the words count from 1: cell 7 gives 7 / 5 + 1 = 2
// and 7 % 5 + 1 = 3, "row 2, column 3".
std::string cellWords(std::int32_t cell) {
    return "row " + std::to_string(cell / 5 + 1) + ", column " + std::to_string(cell % 5 + 1);
}

const char* levelName(std::int32_t difficulty) {
    switch (difficulty) {
        case 0: return "Easy";
        case 1: return "Normal";
        case 2: return "Hard";
        case 3: return "Expert";
        default: return "";
    }
}

// Builds "Ann gave away 3.5 (1 mistake, 2 blunders)". Kinds with a count of zero are left out, and
// with no marks at all the brackets go too.
std::string summaryWords(const std::string& name, const review::PlayerSummary& summary) {
    std::string words = name + " gave away " + points(summary.givenAway);
    std::string marks;
    // The comma is put in front of a mark only when another already stands there, so the first
    // kind present starts the list whichever it is.
    const auto add = [&marks](std::int32_t count, const char* one, const char* many) {
        if (count == 0) return;
        marks += (marks.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(summary.inaccuracies, "inaccuracy", "inaccuracies");
    add(summary.mistakes, "mistake", "mistakes");
    add(summary.blunders, "blunder", "blunders");
    return words + (marks.empty() ? "" : " (" + marks + ")");
}

// Null when the app has no shelf; callers test for that before using it.
records::MatchShelf* shelfOf(engine::App& app) { return app.findService<records::MatchShelf>(); }

}  // namespace

// Picks the parts out by position: "2027-01-04T20:56:22Z" becomes "4 Jan 2027 20:56". The time is
// copied as written, with no change of time zone. Text that does not fit the pattern comes back
// unchanged.
std::string startedWords(const std::string& started) {
    // "2027-01-04T20:56:22Z"
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The minutes end at the 16th character; the check also keeps the substr calls below from
    // starting past the end, which would throw.
    if (started.size() < 16) return started;
    // atoi gives 0 for text that is no number, so the range test below catches that as well and
    // keeps the index into `months` in bounds.
    const int month = std::atoi(started.substr(5, 2).c_str());
    if (month < 1 || month > 12) return started;
    return std::to_string(std::atoi(started.substr(8, 2).c_str())) + " " + months[static_cast<std::size_t>(month - 1)] +
           " " + started.substr(0, 4) + " " + started.substr(11, 5);
}

// A negative difficulty marks a player without a level, shown by name alone. The strength is added
// only for an expert below full strength, so a bare "Expert" means the strongest one.
std::string playerWords(const records::PlayerRecord& player) {
    if (player.difficulty < 0) return player.name;
    std::string level = levelName(player.difficulty);
    if (player.difficulty == opponent::expertDifficulty && player.strength != opponent::maxExpertStrength)
        level += " " + std::to_string(player.strength);
    return player.name + " (" + level + ")";
}

// These members are defined here because the header only declares MatchReview, and unique_ptr
// needs the complete type to destroy it.
MatchesBrowser::HeldReview::HeldReview() = default;
// Leaves `held` empty on purpose: a unique_ptr cannot be copied, and the copy starts without a
// review.
MatchesBrowser::HeldReview::HeldReview(const HeldReview&) {}
// Being assigned to drops the review the target itself was running, since its record is being
// replaced too.
MatchesBrowser::HeldReview& MatchesBrowser::HeldReview::operator=(const HeldReview&) {
    held.reset();
    return *this;
}
MatchesBrowser::HeldReview::~HeldReview() = default;

// [List]

void MatchesBrowser::open() {
    page = 0;
    setShown(mainMenu, false);
    setShown(viewScreen, false);
    setShown(listScreen, true);
    setText(listStatus, "");
    showPage();
}

// Dropping the held review also stops its task, which tests for it when it next resumes. Nothing
// of an unfinished review is kept.
void MatchesBrowser::close() {
    review.held.reset();
    record.reset();
    setShown(listScreen, false);
    setShown(viewScreen, false);
    setShown(mainMenu, true);
}

// Rebuilds the page from the shelf: reads the names, corrects `page` to the range there is, then
// reads and decodes each record on the page. `names` then holds one entry per filled row, which is
// what openRow indexes.
void MatchesBrowser::showPage() {
    names.clear();
    readable.clear();
    records::MatchShelf* shelf = shelfOf(app());
    std::vector<std::string> all = shelf != nullptr ? shelf->names() : std::vector<std::string>{};
    // The page order depends on this: the shelf's names are turned round so that page 0 starts
    // with the last of them.
    std::reverse(all.begin(), all.end());
    // Rounds up, so 15 matches at 7 a row page give (15 + 6) / 7 = 3 pages. An empty shelf still
    // counts as one page, which keeps `pages - 1` from wrapping below zero.
    const std::size_t pages = std::max<std::size_t>(1, (all.size() + rowsPerPage - 1) / rowsPerPage);
    // Callers may leave `page` too high, as olderPage does on the last page or when the shelf has
    // shrunk; it is brought back here.
    page = std::min(page, pages - 1);
    for (std::size_t i = page * rowsPerPage; i < std::min(all.size(), (page + 1) * rowsPerPage); ++i)
        names.push_back(all[i]);
    for (std::size_t row = 0; row < rowsPerPage; ++row) {
        engine::Button* button = rows[row];
        // Rows past the last match are hidden. With no shelf `names` is empty, so each row leaves
        // here and `shelf` is not dereferenced below.
        if (row >= names.size()) {
            if (button != nullptr) button->node().setActive(false);
            continue;
        }
        if (button != nullptr) button->node().setActive(true);
        const engine::ProfileFileRead read = shelf->read(names[row]);
        // A failed read is put in the form of a failed decode, so one branch below reports both. A
        // read that failed without a reason is taken to mean the entry no longer exists.
        const records::MatchRecordRead decoded = read.outcome == engine::ProfileFileRead::Outcome::read
                                                     ? records::decodeMatchRecord(read.text)
                                                     : records::MatchRecordRead{std::nullopt, read.reason.empty() ? "it is gone" : read.reason};
        readable.push_back(decoded.record.has_value());
        // An unreadable entry keeps its row and shows its name with the problem, so the rows stay
        // in step with `names`.
        if (!decoded.record) {
            setText(rowTexts[row], names[row] + ": cannot be read, " + decoded.problem);
            setText(rowPlayers[row], "");
            continue;
        }
        const records::MatchRecord& kept = *decoded.record;
        const char* mode = kept.mode == records::MatchMode::online       ? "   online"
                           : kept.mode == records::MatchMode::twoPlayers ? "   two players"
                           : kept.mode == records::MatchMode::simulation ? "   simulated"
                                                                         : "";
        setText(rowTexts[row], startedWords(kept.started) + mode + "   " + records::resultText(kept) + " " +
                                   std::to_string(kept.totalOf(1)) + "-" + std::to_string(kept.totalOf(2)));
        if (rowPlayers[row] == nullptr) continue;
        // Who played against whom; both players of a match the device only looked on at.
        std::vector<records::PlayerRecord> named;
        // `you` is this device's player, 1 or 2, who is left out so that only the opponent is
        // named. With 0 neither is left out, giving "Ann and Ben (Hard)" without "against".
        if (kept.you != 1) named.push_back(kept.player1);
        if (kept.you != 2) named.push_back(kept.player2);
        std::vector<std::string> playerNames;
        for (const records::PlayerRecord& player : named) playerNames.push_back(player.name);
        rowPlayers[row]->text = fitNames(app(), *rowPlayers[row], playerNames, [&](const std::vector<std::string>& shown) {
            std::string words = kept.you == 0 ? "" : "against ";
            for (std::size_t i = 0; i < named.size(); ++i) {
                // Works on a copy so that only the name is swapped for its fitted form; the level
                // in brackets is still taken from the record.
                records::PlayerRecord player = named[i];
                player.name = shown[i];
                words += (i == 0 ? "" : " and ") + playerWords(player);
            }
            return words;
        });
    }
    if (newerButton != nullptr) newerButton->interactable = page > 0;
    if (olderButton != nullptr) olderButton->interactable = page + 1 < pages;
    if (all.empty()) {
        setText(pageText, shelf != nullptr ? "No matches are kept yet: play one, and it is kept here."
                                           : "This device keeps no matches.");
    } else {
        setText(pageText, "Page " + std::to_string(page + 1) + " of " + std::to_string(pages) + ", " +
                              std::to_string(all.size()) + (all.size() == 1 ? " match" : " matches"));
    }
}

// Goes up without a check, as showPage holds `page` to the last one.
void MatchesBrowser::olderPage() {
    ++page;
    showPage();
}

void MatchesBrowser::newerPage() {
    // `page` is unsigned: taking 1 from 0 would wrap to a huge number, which showPage would turn
    // into the last page.
    if (page > 0) --page;
    showPage();
}

// Reads the record again, because showPage keeps only the names; the entry may have gone or
// changed since. On failure the list stays up with the reason in its status line.
void MatchesBrowser::openRow(std::size_t row) {
    records::MatchShelf* shelf = shelfOf(app());
    if (shelf == nullptr || row >= names.size()) return;
    const engine::ProfileFileRead read = shelf->read(names[row]);
    if (read.outcome != engine::ProfileFileRead::Outcome::read) {
        setText(listStatus, "That match cannot be read: " + (read.reason.empty() ? "it is gone" : read.reason));
        return;
    }
    records::MatchRecordRead decoded = records::decodeMatchRecord(read.text);
    if (!decoded.record) {
        setText(listStatus, "That match cannot be read: " + decoded.problem);
        return;
    }
    openRecord(std::move(*decoded.record), names[row]);
}

// Takes the same steps as openRow for a path typed in, with a limit on the size read.
void MatchesBrowser::openFromFile() {
    const std::string path = openField != nullptr ? openField->text() : std::string();
    if (path.empty()) {
        setText(listStatus, "Type the path of a match record first.");
        return;
    }
    const engine::ProfileFileRead read = engine::readProfileFile(path, records::maxMatchRecordBytes);
    if (read.outcome != engine::ProfileFileRead::Outcome::read) {
        setText(listStatus, "Cannot open " + path + ": " + (read.reason.empty() ? "there is no such file" : read.reason));
        return;
    }
    records::MatchRecordRead decoded = records::decodeMatchRecord(read.text);
    if (!decoded.record) {
        setText(listStatus, path + " is no match record: " + decoded.problem);
        return;
    }
    // The empty name says the record has no place on the shelf, so keepReview will not write the
    // review anywhere.
    openRecord(std::move(*decoded.record), "");
}

// The one way into the match view. The record must be in place before the last two calls, which
// read it, and the old review must be gone first, or its progress and result would be applied to
// the new record.
void MatchesBrowser::openRecord(records::MatchRecord opened, std::string shelfName) {
    record = std::move(opened);
    recordName = std::move(shelfName);
    review.held.reset();
    setShown(listScreen, false);
    setShown(viewScreen, true);
    setText(viewStatus, "");
    showReviewProgress();
    showRound(0);
}

// [Match]

void MatchesBrowser::showRound(std::size_t shown) {
    if (!record) return;
    round = record->rounds.empty() ? 0 : std::min(shown, record->rounds.size() - 1);
    placed = 0;
    showPlacement();
}

// Steps through the placements, then on to the next round's bare starter. After a round of 3
// placements, `placed` goes 0, 1, 2, 3, then 0 in the next round. At the end of the last round
// nothing moves.
void MatchesBrowser::next() {
    if (!record || record->rounds.empty()) return;
    if (placed < record->rounds[round].placements.size()) {
        ++placed;
    } else if (round + 1 < record->rounds.size()) {
        ++round;
        placed = 0;
    }
    showPlacement();
}

// The exact reverse of next: from a round's start it goes to the previous round with all its
// placements shown.
void MatchesBrowser::previous() {
    if (!record || record->rounds.empty()) return;
    if (placed > 0) {
        --placed;
    } else if (round > 0) {
        --round;
        placed = record->rounds[round].placements.size();
    }
    showPlacement();
}

void MatchesBrowser::roundStart() {
    placed = 0;
    showPlacement();
}

void MatchesBrowser::roundEnd() {
    if (!record || record->rounds.empty()) return;
    placed = record->rounds[round].placements.size();
    showPlacement();
}

// Splits the track into equal parts, one per round. With 4 rounds a share of 0.6 gives 2.4, so
// index 2, the third round. A share of 1 gives 4, one past the end, which is why the result is
// held to `count - 1`.
void MatchesBrowser::slideTo(double share) {
    if (!record || record->rounds.empty()) return;
    const double clamped = std::clamp(share, 0.0, 1.0);
    const auto count = static_cast<double>(record->rounds.size());
    showRound(static_cast<std::size_t>(std::min(count - 1, clamped * count)));
}

// Redraws the whole match view from `record`, `round` and `placed`. It relies on the stepping
// methods to keep `round` within the rounds and `placed` no greater than that round's placements.
void MatchesBrowser::showPlacement() {
    if (!record) return;
    const records::MatchRecord& shown = *record;
    const auto name = [&shown](std::int32_t player) { return shown.playerRecord(player).name; };
    // Each line that names the players shortens the names alike where they would not fit.
    const auto fitted = [this, &name](engine::TextLabel* label, std::vector<std::int32_t> players,
                                      const LineOfNames& line) {
        if (label == nullptr) return;
        std::vector<std::string> names;
        for (const std::int32_t player : players) names.push_back(name(player));
        label->text = fitNames(app(), *label, names, line);
    };
    fitted(viewTitle, {1, 2}, [&](const std::vector<std::string>& n) {
        return startedWords(shown.started) + ": " + n[0] + " against " + n[1];
    });
    if (shown.rounds.empty()) {
        setText(roundText, "");
        setText(placementText, "This match ended before its first deal.");
        return;
    }
    const records::RoundRecord& at = shown.rounds[round];
    const records::BoardCodes board = records::boardAfter(at, placed);
    const CardArt& art = cardArt(app());
    const std::vector<std::string> deck = cards::Deck::GenerateDeck();
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        engine::Picture* picture = cells[cell];
        if (picture == nullptr) continue;
        // A card's position in the generated deck is also the index of its face in the art, so the
        // two must keep the same order. A code not found in the deck hides the picture.
        const auto found = std::find(deck.begin(), deck.end(), board[cell]);
        picture->node().setActive(found != deck.end());
        if (found != deck.end()) picture->picture = art.faces[static_cast<std::size_t>(found - deck.begin())];
    }

    // A negative cell hides the mark. Otherwise the mark takes the cell's local x and y, so both
    // must share one parent space, and keeps its own depth.
    const auto markCell = [this](engine::Node* mark, std::int32_t cell) {
        if (mark == nullptr) return;
        const bool shownMark = cell >= 0 && cellNodes[static_cast<std::size_t>(cell)] != nullptr;
        mark->setActive(shownMark);
        if (!shownMark) return;
        const engine::Vec3 to = cellNodes[static_cast<std::size_t>(cell)]->localPosition();
        mark->setLocalPosition({to.x, to.y, mark->localPosition().z});
    };
    fitted(roundText, {at.dealer}, [&](const std::vector<std::string>& n) {
        return "Round " + std::to_string(round + 1) + " of " + std::to_string(shown.rounds.size()) + ", dealt by " + n[0];
    });
    std::string placement;
    std::string verdict;
    std::int32_t played = -1;
    std::int32_t best = -1;
    if (placed == 0) {
        placement = "The starter " + cards::cardFaceText(at.starter);
    } else {
        // `placed` counts placements, so the last one shown is at `placed - 1`; the branch above
        // has dealt with zero.
        const records::PlacementRecord& last = at.placements[placed - 1];
        played = last.cell;
        fitted(placementText, {last.player}, [&](const std::vector<std::string>& n) {
            return std::to_string(placed) + ". " + n[0] + " plays " + cards::cardFaceText(last.card) + " on " + cellWords(last.cell);
        });
        if (last.verdict) {
            // When the expert agrees, `best` stays -1 and only the played cell is framed.
            if (last.verdict->bestCell == last.cell) {
                verdict = "The expert's choice too.";
            } else {
                best = last.verdict->bestCell;
                verdict = "The expert: " + cellWords(best) + ", " + points(last.verdict->cost) + " better";
                // A placement marked good may still have a better cell; it then shows the cost but
                // no word for the mistake. Otherwise the line reads like "The expert: row 2,
                // column 3, 1.5 better: a mistake".
                if (last.verdict->mark != records::Mark::good)
                    verdict += std::string(": ") + (last.verdict->mark == records::Mark::inaccuracy ? "an inaccuracy"
                                                    : last.verdict->mark == records::Mark::mistake  ? "a mistake"
                                                                                                   : "a blunder");
            }
        } else {
            verdict = shown.reviewed ? "" : "Review the match for the expert's verdicts.";
        }
    }
    markCell(playedMark, played);
    markCell(bestMark, best);
    // Only for the starter: after a placement the label was already filled through `fitted`, and
    // `placement` is empty.
    if (placed == 0) setText(placementText, placement);
    setText(verdictText, verdict);

    // Scores show only once a finished round's last placement is on the board, so stepping through
    // does not give them away early.
    const bool roundOver = at.complete && placed == at.placements.size();
    if (roundOver) {
        fitted(scoresText, {1, 2}, [&](const std::vector<std::string>& n) {
            return "Round " + std::to_string(round + 1) + ": " + n[0] + " " + std::to_string(at.player1Score) + ", " +
                   n[1] + " " + std::to_string(at.player2Score) + ". Totals " + std::to_string(at.player1Total) +
                   " to " + std::to_string(at.player2Total);
        });
    } else {
        // Reached at the end of the last round only when that round was broken off; the match's
        // result then stands in for the round's scores.
        setText(scoresText, placed == at.placements.size() && round + 1 == shown.rounds.size() ? records::resultText(shown)
                                                                                                : std::string());
    }
    // Covers the whole round, however many placements are shown. When it counts no placements for
    // either player, both lines are left empty.
    const review::Summary summary = review::summaryOf(at);
    const bool summed = summary.player1.placements + summary.player2.placements > 0;
    for (const std::int32_t player : {1, 2}) {
        engine::TextLabel* label = summaryTexts[static_cast<std::size_t>(player - 1)];
        if (!summed) {
            setText(label, "");
            continue;
        }
        fitted(label, {player}, [&](const std::vector<std::string>& n) {
            return (player == 1 ? "This round: " : "") + summaryWords(n[0], player == 1 ? summary.player1 : summary.player2);
        });
    }

    if (roundSlider != nullptr) {
        if (engine::Node* knob = roundSlider->findChild("Knob")) {
            const float width = roundSlider->size().x;
            const auto count = static_cast<float>(shown.rounds.size());
            // Puts the knob in the middle of its round's part of the track. With 4 rounds on a
            // width of 200, index 1 gives -100 + 200 * 1.5 / 4 = -25; pressing there is a share of
            // 0.375, which slideTo turns back into index 1.
            const float x = -width / 2 + width * (static_cast<float>(round) + 0.5f) / count;
            knob->setLocalPosition({x, 0, knob->localPosition().z});
        }
    }
}

// Does nothing while a review is running, so there is at most one at a time.
void MatchesBrowser::startReview() {
    if (!record || review.held) return;
    if (record->reviewed) {
        setText(viewStatus, "The match is reviewed.");
        return;
    }
    review.held = std::make_unique<review::MatchReview>(*record);
    setText(viewStatus, "The expert is reviewing the match...");
    showReviewProgress();
    // The new number is stored and handed to the task in one step, so the task can tell later
    // whether it is still the latest.
    startTask(reviewOverFrames(++reviewsBegun));
}

// A frame's share of the expert's thinking at a time, as the computer's own turn takes it. A task that
// waits for the next frame also keeps the window from resting between frames, so the review goes at the
// display's pace. Another review begun (a record opened again) leaves this one behind.
engine::Task MatchesBrowser::reviewOverFrames(std::uint64_t begun) {
    // The first test ends the task when the review was dropped. The second matters when a new one
    // was begun before this task resumed: `held` is set again, and without the number both tasks
    // would step the same review.
    while (review.held && begun == reviewsBegun) {
        // A true result means the review is finished. keepReview then empties `held`, so the task
        // must return without touching it again.
        if (review.held->step(opponent::expertStepsPerFrame)) {
            keepReview();
            co_return;
        }
        showReviewProgress();
        co_await engine::nextFrame();
    }
}

// Called whenever `record` or `review.held` changes while the match is open, as the button and the
// bar depend on both.
void MatchesBrowser::showReviewProgress() {
    if (reviewButton != nullptr) reviewButton->interactable = record && !record->reviewed && !review.held;
    if (progressTrack == nullptr) return;
    progressTrack->setActive(review.held != nullptr);
    engine::Node* fill = progressTrack->findChild("Fill");
    if (fill == nullptr || !review.held) return;
    const float width = progressTrack->size().x;
    const auto share = static_cast<float>(review.held->progress());
    fill->setSize({width * share, fill->size().y});
    // Positions are of the fill's centre, so it moves right by half its width to keep its left end
    // at the track's. On a width of 200 a share of 0.25 gives a fill of 50 at -75, from -100 to
    // -50.
    fill->setLocalPosition({-width / 2 + width * share / 2, 0, fill->localPosition().z});
}

void MatchesBrowser::keepReview() {
    // The reviewed record must be taken before the review is released on the next line.
    record = review.held->record();
    review.held.reset();
    const review::Summary summary = review::summaryOf(*record);
    const auto over = [&](const std::vector<std::string>& n) {
        return "Over the match " + n[0] + " gave away " + points(summary.player1.givenAway) + ", " + n[1] + " " +
               points(summary.player2.givenAway) + ".";
    };
    const std::vector<std::string> both{record->player1.name, record->player2.name};
    std::string said = viewStatus != nullptr ? fitNames(app(), *viewStatus, both, over) : over(both);
    // A record opened from a file has an empty name and is not written. If writing fails, the
    // verdicts are still shown from memory, and the problem is both logged and added to the
    // status.
    if (records::MatchShelf* shelf = shelfOf(app()); shelf != nullptr && !recordName.empty()) {
        if (const std::string problem = shelf->write(recordName, records::encodeMatchRecord(*record)); !problem.empty()) {
            app().log().warning("The review of " + shelf->describe(recordName) + " was not kept: " + problem);
            said += " It could not be kept: " + problem;
        }
    }
    setText(viewStatus, said);
    // The bar goes, as `held` is empty, and the placement is drawn again where the viewer had got
    // to, now with its verdict.
    showReviewProgress();
    showPlacement();
}

// Writes the record as it stands in memory, verdicts included once a review has finished. The
// writer returns an empty text on success and the problem otherwise.
void MatchesBrowser::exportRecord() {
    if (!record) return;
    const std::string path = exportField != nullptr ? exportField->text() : std::string();
    if (path.empty()) {
        setText(viewStatus, "Type the path of the file to export to first.");
        return;
    }
    const std::string problem = engine::writeFileAtomically(path, records::encodeMatchRecord(*record));
    setText(viewStatus, problem.empty() ? "Exported to " + path : "Not exported: " + problem);
}

// Unlike close, returns to the list, on the page it was left at. The rows are read afresh.
void MatchesBrowser::back() {
    review.held.reset();
    record.reset();
    setShown(viewScreen, false);
    setShown(listScreen, true);
    showPage();
}

void MatchesBrowser::onUpdate() {
    // Keys count only while the match view is visible, so the list and the menu do not react to
    // them.
    if (viewScreen == nullptr || !viewScreen->activeInHierarchy()) return;
    for (const engine::KeyPress& press : app().input().keysPressedThisFrame()) {
        switch (press.key) {
            case engine::Key::left: previous(); break;
            case engine::Key::right: next(); break;
            // Goes to the start of the previous round, not of this one; in the first round it
            // returns to that round's start.
            case engine::Key::up: showRound(round > 0 ? round - 1 : 0); break;
            case engine::Key::down: showRound(round + 1); break;
            // Later presses in the same frame do no harm: the record is gone, and the stepping
            // methods return without one.
            case engine::Key::escape: back(); break;
            default: break;
        }
    }
}

// [Round slider]

void RoundSlider::slideToWorld(float worldX) {
    if (browser == nullptr) return;
    const float scale = node().worldScale().x;
    const float width = node().size().x * scale;
    if (width <= 0) return;
    browser->slideTo((worldX - node().worldPosition().x) / width + 0.5);
}

void RoundSlider::OnPointerDown(const engine::PointerEvent* event) {
    if (event != nullptr) slideToWorld(event->worldPosition.x);
}

// The pointer may be let go beyond either end of the track; slideTo then settles on the first or
// last round.
void RoundSlider::OnPointerUp(const engine::PointerEvent* event) {
    if (event != nullptr) slideToWorld(event->worldPosition.x);
}

}  // namespace screens
