// [Matches] A match played on the device is kept on its shelf; the menu screen's Matches lists the kept
// ones newest first, refuses what it cannot read without losing the rest, replays one placement by
// placement, reviews it over frames and keeps the verdicts, and exports and opens records as files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScreenDriver.h"
#include "cards/CardCode.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Node.h"
#include "engine/Picture.h"
#include "engine/SceneLayout.h"
#include "engine/TextFit.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "matches/MatchSimulation.h"
#include "opponent/ComputerPlayer.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"
#include "review/MatchReview.h"
#include "screens/MatchesBrowser.h"
#include "tests/support/SimulatedRecord.h"

namespace {

namespace fs = std::filesystem;
using test::ScreenDriver;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("pellandry-matches-" + name + "-" + std::to_string(::getpid()));
}

records::MatchShelf& giveShelf(ScreenDriver& device) {
    device.app().provide<records::MatchShelf>(records::memoryShelf());
    return *device.app().findService<records::MatchShelf>();
}

TEST(MatchesScreen, AMatchAgainstTheComputerIsKeptAtEachRoundsEndAndLeftWhenTheScreenGoes) {
    ScreenDriver device;
    records::MatchShelf& shelf = giveShelf(device);
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    // The computer sits in for the person once the match has begun, so the round plays itself out.
    match::Game& game = device.game();
    auto& stand = game.node().addComponent<opponent::ComputerPlayer>();
    game.player1ComputerPlayer = &stand;
    game.player1Computer = true;
    device.frame();
    if (game.currentPlayer == 1) game.ifComputerPlayerPlayCard();  // else it plays once the turn comes to it
    ASSERT_TRUE(device.app().stepUntil([&] { return game.scoringSummary->activeSelf(); }, 0.1, 20000))
        << game.currentPlayer << " " << game.player1CardList.size() << " " << game.player2CardList.size() << " "
        << game.computerThinking() << game.cardInMotion() << game.placementOpen() << " dt "
        << device.app().clock().deltaTime << " scale " << device.app().clock().timeScale << " frames "
        << device.app().clock().frameCount;

    ASSERT_EQ(shelf.names().size(), 1u);
    const auto readKept = [&] { return records::decodeMatchRecord(shelf.read(shelf.names()[0]).text); };
    records::MatchRecordRead kept = readKept();
    ASSERT_TRUE(kept.record) << kept.problem;
    EXPECT_EQ(kept.record->mode, records::MatchMode::computer);
    EXPECT_EQ(kept.record->you, 1);
    EXPECT_EQ(kept.record->player1.name, "Ada");
    EXPECT_EQ(kept.record->player2.difficulty, 1);
    ASSERT_EQ(kept.record->rounds.size(), 1u);
    EXPECT_EQ(kept.record->rounds[0].placements.size(), 24u);
    EXPECT_EQ(kept.record->rounds[0].player1Score, match::scoreOf(game.player1RoundScore));

    device.app().loadScreen("MainMenu");
    device.frames(2);
    kept = readKept();
    ASSERT_TRUE(kept.record) << kept.problem;
    EXPECT_EQ(kept.record->end, records::MatchEnd::left);
    EXPECT_EQ(records::resultText(*kept.record), "Left");
}

// A simulated match's record, as text.
std::string simulatedRecord(std::uint64_t seed) {
    matches::MatchSettings settings;
    settings.player1Difficulty = 0;
    settings.player2Difficulty = 3;
    settings.expertStrength = 1;
    settings.seed = seed;
    return test::simulatedRecordText(settings, scratch("simulated"));
}

std::string rowText(ScreenDriver& device, int row) {
    return device.shown("MatchRow" + std::to_string(row)).findChild("Text")->getComponent<engine::TextLabel>()->text;
}

// The card on a cell of the replayed board, or null for an empty cell.
const engine::Node* cardOn(ScreenDriver& device, std::int32_t cell) {
    const engine::Node* card = device.shown("ReplayCell" + std::to_string(cell)).findChild("Card");
    return card != nullptr && card->activeSelf() ? card : nullptr;
}

void tapAtShare(ScreenDriver& device, const std::string& name, float share) {
    const engine::Node& node = device.shown(name);
    const float width = node.size().x * node.worldScale().x;
    engine::Vec3 at = node.worldPosition();
    at.x += (share - 0.5f) * width;
    const engine::Vec2 screen = device.app().findFirstActive<engine::MainView>()->worldToScreen(at);
    device.app().input().pressPointer(screen);
    device.frame();
    device.app().input().releasePointer(screen);
    device.frame();
}

TEST(MatchesScreen, TheKeptMatchesAreListedNewestFirstAndOneIsReplayedAndReviewed) {
    ScreenDriver device;
    records::MatchShelf& shelf = giveShelf(device);
    const std::string older = "20270101T100000Z-aaaaaa.json";
    const std::string newer = "20270102T100000Z-bbbbbb.json";
    const std::string damaged = "20270103T100000Z-cccccc.json";
    ASSERT_EQ(shelf.write(older, simulatedRecord(3)), "");
    ASSERT_EQ(shelf.write(newer, simulatedRecord(5)), "");
    ASSERT_EQ(shelf.write(damaged, "{\"version\": 9}"), "");

    device.tap("MatchesButton");
    ASSERT_TRUE(device.isShown("MatchesScreen"));
    auto& browser = *device.app().findFirstActive<screens::MatchesBrowser>();
    EXPECT_EQ(browser.pageNames(), (std::vector<std::string>{damaged, newer, older}));
    EXPECT_NE(rowText(device, 0).find("cannot be read, it is of version 9"), std::string::npos)
        << rowText(device, 0);
    EXPECT_NE(rowText(device, 1).find("simulated"), std::string::npos) << rowText(device, 1);
    EXPECT_FALSE(device.isShown("MatchRow3"));
    device.tap("MatchRow0");
    EXPECT_FALSE(device.isShown("MatchViewScreen")) << "a record that cannot be read is not opened";
    EXPECT_NE(device.text("MatchesStatus").find("version 9"), std::string::npos);

    device.tap("MatchRow1");
    ASSERT_TRUE(device.isShown("MatchViewScreen"));
    const records::MatchRecord& shown = *browser.shownRecord();
    const records::RoundRecord& first = shown.rounds[0];
    ASSERT_NE(cardOn(device, 12), nullptr) << "the starter";
    EXPECT_EQ(device.app().pictures().name(cardOn(device, 12)->getComponent<engine::Picture>()->picture),
              "card:" + first.starter);
    device.tap("NextButton");
    device.app().input().pressKey(engine::Key::right);
    device.frame();
    EXPECT_EQ(browser.placementsShown(), 2u);
    EXPECT_NE(cardOn(device, first.placements[1].cell), nullptr);
    EXPECT_TRUE(device.isShown("PlayedMark"));
    device.app().input().pressKey(engine::Key::left);
    device.frame();
    EXPECT_EQ(cardOn(device, first.placements[1].cell), nullptr) << "back one placement, the card is off the board again";
    device.tap("RoundEndButton");
    EXPECT_NE(device.text("RoundScoresText").find("Totals " + std::to_string(first.player1Total)), std::string::npos)
        << device.text("RoundScoresText");
    tapAtShare(device, "RoundSlider", 0.99f);
    EXPECT_EQ(browser.roundShown(), shown.rounds.size() - 1);
    tapAtShare(device, "RoundSlider", 0.01f);
    EXPECT_EQ(browser.roundShown(), 0u);

    // The review goes on over frames, with its bar, and is kept in the record on the shelf.
    device.tap("ReviewButton");
    EXPECT_TRUE(browser.reviewing());
    EXPECT_TRUE(device.isShown("ReviewProgress"));
    int frames = 0;
    while (browser.reviewing() && frames < 20000) {
        device.frame();
        ++frames;
    }
    EXPECT_GT(frames, 100) << "the review is spread over frames";
    EXPECT_FALSE(device.isShown("ReviewProgress"));
    const records::MatchRecordRead kept = records::decodeMatchRecord(shelf.read(newer).text);
    ASSERT_TRUE(kept.record) << kept.problem;
    EXPECT_TRUE(kept.record->reviewed);
    EXPECT_TRUE(kept.record->rounds[0].placements[0].verdict);
    device.tap("NextButton");
    EXPECT_FALSE(device.text("VerdictText").empty());
    EXPECT_FALSE(device.text("Player1SummaryText").empty());

    // Out to a file, and back in from it; a file that is no record is refused.
    const fs::path exported = scratch("export.json");
    device.tap("ExportPathField");
    device.type(exported.string());
    device.tap("ExportButton");
    const records::MatchRecordRead back = records::decodeMatchRecord(shelf.read(newer).text);
    std::ifstream in(exported);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, records::encodeMatchRecord(*back.record));
    device.tap("MatchViewBackButton");
    ASSERT_TRUE(device.isShown("MatchesScreen"));

    const fs::path notes = scratch("notes.txt");
    std::ofstream(notes) << "not a match";
    device.tap("OpenPathField");
    device.type(notes.string());
    device.tap("OpenFileButton");
    EXPECT_FALSE(device.isShown("MatchViewScreen"));
    EXPECT_NE(device.text("MatchesStatus").find("is no match record: it is not JSON"), std::string::npos)
        << device.text("MatchesStatus");
    device.shown("OpenPathField").getComponent<engine::TextInput>()->setText(exported.string());
    device.tap("OpenFileButton");
    EXPECT_TRUE(device.isShown("MatchViewScreen"));
    EXPECT_TRUE(browser.shownRecord()->reviewed);
    EXPECT_EQ(shelf.names().size(), 3u) << "nothing of the shelf was lost";
    fs::remove(exported);
    fs::remove(notes);
}

// [Pages] Newer is greyed on the first page and Older on the last, and a press on either then does nothing;
// a single page greys both.
TEST(MatchesScreen, ThePagingButtonsAreGreyedWhereThereIsNoPageToGoTo) {
    const auto live = [](ScreenDriver& device, const std::string& name) {
        return device.shown(name).getComponent<engine::Button>()->interactable;
    };
    ScreenDriver device;
    records::MatchShelf& shelf = giveShelf(device);
    const std::string text = simulatedRecord(3);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(shelf.write("2027010" + std::to_string(i + 1) + "T100000Z-aaaaaa.json", text), "");
    device.tap("MatchesButton");
    auto& browser = *device.app().findFirstActive<screens::MatchesBrowser>();
    const std::vector<std::string> first = browser.pageNames();
    EXPECT_FALSE(live(device, "NewerMatchesButton"));
    EXPECT_TRUE(live(device, "OlderMatchesButton"));
    device.tap("NewerMatchesButton");
    EXPECT_EQ(browser.pageNames(), first);
    EXPECT_TRUE(engine::ink::disabledControl(device.shown("NewerMatchesButton"))) << "drawn greyed";

    device.tap("OlderMatchesButton");
    ASSERT_EQ(browser.pageNames().size(), 1u);
    EXPECT_TRUE(live(device, "NewerMatchesButton"));
    EXPECT_FALSE(live(device, "OlderMatchesButton"));
    device.tap("OlderMatchesButton");
    EXPECT_EQ(browser.pageNames().size(), 1u);
    device.tap("NewerMatchesButton");
    EXPECT_EQ(browser.pageNames(), first);

    for (int i = 1; i < 8; ++i) shelf.remove("2027010" + std::to_string(i + 1) + "T100000Z-aaaaaa.json");
    device.tap("MatchesCloseButton");
    device.tap("MatchesButton");
    EXPECT_FALSE(live(device, "NewerMatchesButton"));
    EXPECT_FALSE(live(device, "OlderMatchesButton"));
}

// [Wide] On a window wider than tall the list and the replay stand whole inside it, at a scale that fits.
TEST(MatchesScreen, AWideWindowShowsTheListAndTheReplayWhole) {
    ScreenDriver device;
    records::MatchShelf& shelf = giveShelf(device);
    ASSERT_EQ(shelf.write("20270102T100000Z-bbbbbb.json", simulatedRecord(5)), "");
    device.turnWindow({1920, 1080});
    device.tap("MatchesButton");
    const ScreenDriver::Rect area = device.area();
    EXPECT_TRUE(device.uiRect(*device.shown("MatchesScreen").findChild("Box")).inside(area));
    device.tap("MatchRow0");
    ASSERT_TRUE(device.isShown("MatchViewScreen"));
    EXPECT_TRUE(device.uiRect(*device.shown("MatchViewScreen").findChild("Box")).inside(area));
    EXPECT_TRUE(device.uiRect(device.shown("MatchViewBackButton")).inside(area));
}

// [Long names] The widest names the setup takes, in every line of the list and of the replay, upright on the
// smallest window and in a wide one: each line is drawn whole on one line inside its place (the ellipsis
// only inside the names, shortened alike), about as large as upright; no two lines, and no two parts of the
// screen, overlap, and all stand inside the screen's box.
const std::string widest(20, 'W');

void forEachShownLabel(engine::Node& node, const std::function<void(engine::TextLabel&)>& visit) {
    if (!node.activeInHierarchy()) return;
    if (auto* label = node.getComponent<engine::TextLabel>(); label != nullptr && !label->text.empty()) visit(*label);
    for (std::size_t i = 0; i < node.childCount(); ++i) forEachShownLabel(node.child(i), visit);
}

// The runs of Ws in a line: the names it shows, whole or shortened.
int namesIn(const std::string& text) {
    int runs = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == 'W' && (i == 0 || text[i - 1] != 'W')) ++runs;
    return runs;
}

void checkLinesOf(ScreenDriver& device, const std::string& screen, const std::string& when) {
    engine::Node& shown = device.shown(screen);
    const ScreenDriver::Rect box = device.uiRect(*shown.findChild("Box"));
    std::vector<const engine::TextLabel*> lines;
    forEachShownLabel(shown, [&](engine::TextLabel& label) {
        const std::string where = when + ", " + label.node().name() + " \"" + label.text + "\": ";
        const engine::FittedLine drawn = engine::shownLine(device.app(), label);
        EXPECT_EQ(drawn.text, label.text) << where << "the end of the line is cut";
        EXPECT_LE(device.app().backend().textWidth(drawn.text, drawn.size, label.bold), label.node().size().x)
            << where << "runs past its place onto the next line";
        EXPECT_TRUE(device.uiRect(label.node()).inside(box)) << where << "outside the box";
        const ScreenDriver::Rect at = device.uiRect(label.node());
        EXPECT_GE((at.top - at.bottom) / label.node().size().y, 0.89f) << where << "much smaller than upright";
        for (const engine::TextLabel* other : lines)
            EXPECT_FALSE(device.uiRect(label.node()).overlaps(device.uiRect(other->node())))
                << where << "overlaps " << other->node().name();
        lines.push_back(&label);
    });
    // The box's parts (rows, buttons, fields, the board, the slider) stand apart, inside it.
    const engine::Node& inBox = *shown.findChild("Box");
    std::vector<const engine::Node*> parts;
    for (std::size_t i = 0; i < inBox.childCount(); ++i) {
        const engine::Node& part = inBox.child(i);
        if (!part.activeInHierarchy() || part.size().x <= 0) continue;
        if (const auto* label = part.getComponent<engine::TextLabel>(); label != nullptr && label->text.empty()) continue;
        EXPECT_TRUE(device.uiRect(part).inside(box)) << when << ", " << part.name() << " outside the box";
        for (const engine::Node* other : parts)
            EXPECT_FALSE(device.uiRect(part).overlaps(device.uiRect(*other)))
                << when << ", " << part.name() << " overlaps " << other->name();
        parts.push_back(&part);
    }
}

TEST(MatchesScreen, TheWidestNamesKeepEveryLineWholeInsideItsPlace) {
    records::MatchRecord twoPlayers = *records::decodeMatchRecord(simulatedRecord(5)).record;
    twoPlayers.rounds.resize(1);
    twoPlayers.mode = records::MatchMode::twoPlayers;
    twoPlayers.you = 0;
    twoPlayers.player1 = {widest, -1, 0};
    twoPlayers.player2 = {widest, -1, 0};
    review::MatchReview review(twoPlayers);
    while (!review.step(1 << 20)) {
    }
    records::MatchRecord simulated = *records::decodeMatchRecord(simulatedRecord(3)).record;
    simulated.player1.name = widest;
    simulated.player2.name = widest;
    records::MatchRecord computer = simulated;
    computer.mode = records::MatchMode::computer;
    computer.you = 1;
    computer.player2.strength = 3;

    // A page lays the replay out without the export row, which it has no paths for.
    struct Case {
        engine::Vec2 area;
        std::string platform;
    };
    for (const Case& c : {Case{{1080, 1920}, "Linux"}, Case{{1920, 1080}, "Linux"}, Case{{1080, 1920}, "Web"},
                          Case{{1920, 1080}, "Web"}}) {
        const engine::Vec2 area = c.area;
        const std::string when = (area.x > area.y ? "wide " : "upright ") + c.platform;
        SCOPED_TRACE(when);
        ScreenDriver device(1, {}, c.platform);
        records::MatchShelf& shelf = giveShelf(device);
        ASSERT_EQ(shelf.write("20270101T100000Z-aaaaaa.json", records::encodeMatchRecord(computer)), "");
        ASSERT_EQ(shelf.write("20270102T100000Z-bbbbbb.json", records::encodeMatchRecord(simulated)), "");
        ASSERT_EQ(shelf.write("20270103T100000Z-cccccc.json", records::encodeMatchRecord(review.record())), "");
        if (area.x > area.y) device.turnWindow(area);
        device.tap("MatchesButton");
        checkLinesOf(device, "MatchesScreen", when + " list");
        for (const int row : {0, 1}) {
            const std::string& players =
                device.shown("MatchRow" + std::to_string(row)).findChild("Players")->getComponent<engine::TextLabel>()->text;
            EXPECT_EQ(namesIn(players), 2) << players;
        }

        device.tap("MatchRow0");
        ASSERT_TRUE(device.isShown("MatchViewScreen"));
        EXPECT_EQ(namesIn(device.text("MatchTitle")), 2) << device.text("MatchTitle");
        // At the first placement of a 10 (the widest face text), past the first few.
        const std::vector<records::PlacementRecord>& placements =
            device.app().findFirstActive<screens::MatchesBrowser>()->shownRecord()->rounds[0].placements;
        std::size_t at = 8;
        while (at + 1 < placements.size() && placements[at].card.find("10") == std::string::npos) ++at;
        for (std::size_t i = 0; i <= at; ++i) device.tap("NextButton");
        checkLinesOf(device, "MatchViewScreen", when + " a placement of " + placements[at].card);
        // The card as its face shows it ("K\u2663"), not its code.
        const std::string& card = placements[at].card;
        EXPECT_NE(device.text("PlacementText").find(" plays " + cards::cardFaceText(card) + " on "), std::string::npos)
            << device.text("PlacementText");
        // The status line follows the row above it closely: no empty row where a page has no export field.
        EXPECT_EQ(device.isShown("ExportButton"), c.platform != "Web");
        const ScreenDriver::Rect status = device.uiRect(device.shown("MatchViewStatus"));
        float above = 1e9f;
        for (const char* name : {"ReviewButton", "ExportButton"})
            if (device.isShown(name)) above = std::min(above, device.uiRect(device.shown(name)).bottom - status.top);
        EXPECT_LT(above, 60) << "an empty gap over the status and Back";
        device.tap("RoundEndButton");
        EXPECT_EQ(namesIn(device.text("RoundScoresText")), 2) << device.text("RoundScoresText");
        checkLinesOf(device, "MatchViewScreen", when + " round's end");
    }
}

}  // namespace
