#pragma once
// MatchesBrowser: the menu screen's "Matches": the matches kept on the device's shelf (records/MatchShelf.h),
// newest first, a page at a time; one opened is replayed placement by placement, the board as it stood,
// the round's scores at its end and the expert's verdict on each placement once reviewed. The review runs
// over frames (a timed task), expertStepsPerFrame of the expert's steps each, with its progress shown, and is kept in the
// record on the shelf once made. A record may also be opened from a file, and exported to one.
//
// The panels are built by MatchesPanels.cpp; any field left unset is skipped.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Task.h"
#include "records/MatchRecord.h"

namespace engine {
class Button;
class Node;
class Picture;
class TextInput;
class TextLabel;
}  // namespace engine
namespace review {
class MatchReview;
}

namespace screens {

class MatchesBrowser final : public engine::Behaviour<MatchesBrowser> {
public:
    static constexpr std::size_t rowsPerPage = 7;

    // [The list]
    engine::Node* mainMenu = nullptr;
    engine::Node* listScreen = nullptr;
    std::array<engine::Button*, rowsPerPage> rows{};
    std::array<engine::TextLabel*, rowsPerPage> rowTexts{};    // when, how, and how it ended
    std::array<engine::TextLabel*, rowsPerPage> rowPlayers{};  // who played
    engine::TextLabel* pageText = nullptr;
    engine::Button* newerButton = nullptr;  // greyed on the first page, as the older one is on the last
    engine::Button* olderButton = nullptr;
    engine::TextLabel* listStatus = nullptr;
    engine::TextInput* openField = nullptr;
    // [The match opened]
    engine::Node* viewScreen = nullptr;
    engine::TextLabel* viewTitle = nullptr;
    std::array<engine::Picture*, 25> cells{};
    std::array<engine::Node*, 25> cellNodes{};
    engine::Node* playedMark = nullptr;  // a frame round the cell just played
    engine::Node* bestMark = nullptr;    // and round the expert's cell, when it is another
    engine::TextLabel* roundText = nullptr;      // the round and its dealer
    engine::TextLabel* placementText = nullptr;  // the placement last shown
    engine::TextLabel* verdictText = nullptr;
    engine::TextLabel* scoresText = nullptr;
    std::array<engine::TextLabel*, 2> summaryTexts{};  // each player's, of the round
    engine::TextLabel* viewStatus = nullptr;
    engine::Node* roundSlider = nullptr;   // its track; the knob is its child "Knob"
    engine::Node* progressTrack = nullptr;  // the review's bar; the fill is its child "Fill"
    engine::Button* reviewButton = nullptr;
    engine::TextInput* exportField = nullptr;

    // [List]
    void open();
    void close();
    void olderPage();
    void newerPage();
    void openRow(std::size_t row);
    void openFromFile();
    // [Match]
    void previous();
    void next();
    void roundStart();
    void roundEnd();
    // The round at a share (0 to 1) of the slider's track.
    void slideTo(double share);
    void showRound(std::size_t round);
    void startReview();
    void exportRecord();
    void back();

    // [What is shown]
    const records::MatchRecord* shownRecord() const { return record ? &*record : nullptr; }
    std::size_t roundShown() const { return round; }
    std::size_t placementsShown() const { return placed; }
    bool reviewing() const { return review.held != nullptr; }
    // The shelf's entries on the page shown, newest first.
    const std::vector<std::string>& pageNames() const { return names; }

protected:
    void onUpdate() override;

private:
    void showPage();
    void openRecord(records::MatchRecord opened, std::string shelfName);
    void showPlacement();
    void showReviewProgress();
    void keepReview();
    engine::Task reviewOverFrames(std::uint64_t begun);

    std::size_t page = 0;
    std::vector<std::string> names;  // of the page
    std::vector<bool> readable;      // of the page's rows
    std::optional<records::MatchRecord> record;
    std::string recordName;  // its entry on the shelf; empty for a file opened
    std::size_t round = 0;
    std::size_t placed = 0;  // placements of the round shown on the board
    // A copy of the browser (a template's clone) holds no review: it belongs to the record opened.
    struct HeldReview {
        HeldReview();
        HeldReview(const HeldReview&);
        HeldReview& operator=(const HeldReview&);
        ~HeldReview();
        std::unique_ptr<review::MatchReview> held;
    };
    HeldReview review;
    std::uint64_t reviewsBegun = 0;
};

// Takes presses on the round slider's track: the share of its width pressed picks the round, and the
// release picks again where the pointer was let go (a drag along the track).
class RoundSlider final : public engine::Behaviour<RoundSlider>, public engine::PointerTarget {
public:
    MatchesBrowser* browser = nullptr;
    void OnPointerDown(const engine::PointerEvent* event) override;
    void OnPointerUp(const engine::PointerEvent* event) override;

private:
    void slideToWorld(float worldX);
};

// "4 Jan 2027 21:03" of a record's start.
std::string startedWords(const std::string& started);
// "Computer (Expert, strength 5)", "Ann", ...
std::string playerWords(const records::PlayerRecord& player);

}  // namespace screens
