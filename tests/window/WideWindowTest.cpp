// The game in wide windows (960 x 540 and 1920 x 1080): the menus lead into a game, the board stands at
// the left as tall as the window allows, the bands and controls at its right, each in a place of its own,
// the type tall enough to read, and every control answers a click. A window turned from tall to wide and
// back keeps the match; tall windows keep the layout they always had. And a panel opened over another
// hides it. Screenshots go to screenshots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Legibility.h"
#include "Looks.h"
#include "XSession.h"

namespace test {
namespace {

constexpr Vec2 wideArea{1920, 1080};
constexpr Vec2 uprightArea{1080, 1920};
constexpr Rgb felt{13, 92, 51};
constexpr Rgb feltDark{8, 64, 36};
constexpr Rgb solidPanel{26, 31, 41};
// The least height of a line of writing, in window pixels, from the top of its capitals to the foot of its
// descenders: the hint's line of a 960 x 540 window was 8 pixels high before the wide layout.
constexpr float leastInk = 12;

// A game in a window of its own size on a screen that may be larger, so the window can be turned.
struct WideSession : OwnXServer, GameSession {
    WideSession(const std::string& name, int width, int height, int screenWidth = 0, int screenHeight = 0)
        : OwnXServer(name, std::max(width, screenWidth), std::max(height, screenHeight)),
          GameSession(x, name, {.width = width, .height = height}) {}
};

// How tall the writing in a place is, in window pixels: from its highest to its lowest row with ink.
int inkHeight(const Image& shot, const Rect& place, Rgb ground) {
    int top = -1;
    int bottom = -1;
    for (int y = static_cast<int>(place.y); y < static_cast<int>(place.y + place.h); ++y)
        for (int x = static_cast<int>(place.x); x < static_cast<int>(place.x + place.w); ++x)
            if (distance(shot.at(x, y), ground) > 80) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// The window rectangle of the pixels of `colour` in `area`.
Rect extentOf(const Image& shot, const Rect& area, Rgb colour) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = std::max(0, static_cast<int>(area.y)); y < std::min(shot.height, static_cast<int>(area.y + area.h)); ++y)
        for (int x = std::max(0, static_cast<int>(area.x)); x < std::min(shot.width, static_cast<int>(area.x + area.w)); ++x)
            if (isNear(shot.at(x, y), colour, 4)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
            static_cast<float>(bottom - top + 1)};
}

int emptyCell(const Image& shot, const GameWindow& window, const Layout& table, std::initializer_list<int> candidates) {
    for (int cell : candidates)
        if (cardShare(shot, window, table["Space" + std::to_string(cell)]) < 0.1) return cell;
    return -1;
}

struct WindowSize {
    int width;
    int height;
};

// The board's dark felt as drawn, checked to stand within `tolerance` pixels of where the layout puts it.
Rect feltAsLaidOut(const Image& shot, const GameWindow& window, const Rect& laidOut, float tolerance) {
    const Rect expected = window.toWindow(laidOut);
    const Rect felt = extentOf(shot, {expected.x - 4, expected.y - 4, expected.w + 8, expected.h + 8}, feltDark);
    EXPECT_NEAR(felt.x, expected.x, tolerance);
    EXPECT_NEAR(felt.y, expected.y, tolerance);
    EXPECT_NEAR(felt.w, expected.w, tolerance);
    EXPECT_NEAR(felt.h, expected.h, tolerance);
    return felt;
}

class WideWindow : public ::testing::TestWithParam<WindowSize> {};

// [Wide] Against the computer in a wide window: the board at the left, as tall as the room under the
// banner; the bands at its right, nothing drawn outside the places of their elements; the writing at least
// `leastInk` tall; Hint, a tap on a cell, Undo, Confirm and the menu all answer.
TEST_P(WideWindow, TheTableUsesTheWidthAndEveryControlAnswers) {
    const WindowSize size = GetParam();
    const std::string name = "wide-" + std::to_string(size.width) + "x" + std::to_string(size.height);
    WideSession session(name, size.width, size.height);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const std::vector<std::string> parts{"Player1Stack",   "Player2Stack",  "Player1Name",   "Player2Name",
                                         "Player1Score",   "Player2Score",  "Player1Dealer", "Player2Dealer",
                                         "Player1TurnCue", "Player2TurnCue", "MenuButton",   "HintText",
                                         "BoardFelt",      "GameBoard",     "ResumeButton"};
    std::vector<std::string> wanted = parts;
    wanted.push_back("ConfirmBtn");
    wanted.push_back("UndoBtn");
    const Layout table = Layout::ofGameScreen(wanted, 1, wideArea);
    session.startFromTheMenus("SinglePlayerButton");
    if (HasFatalFailure()) return;

    Image shot;
    ASSERT_TRUE(session.waitForTurnCue(table["Player1TurnCue"], shot));
    session.save(shot, "1-my-turn");

    // The board, by its felt: at the left, as tall as the room under the banner, where the layout says.
    const float windowW = static_cast<float>(size.width);
    const float windowH = static_cast<float>(size.height);
    const Rect boardFelt = feltAsLaidOut(shot, window, table["BoardFelt"], 3);
    EXPECT_GT(boardFelt.h, windowH * 0.75f) << "the board is " << boardFelt.w << " x " << boardFelt.h << " pixels";
    EXPECT_GT(boardFelt.w, windowW * 0.3f);

    // Right of the board and under the banner, nothing is drawn outside the places of the table's elements.
    const Rect board = window.toWindow(table["GameBoard"]);
    const float bannerBottom = windowH * 150 / 1080;  // the banner's band, 150 design pixels
    const Rect side{board.x + board.w, bannerBottom, windowW - board.x - board.w, windowH - bannerBottom};
    std::vector<Rect> places;
    for (const std::string& part : parts) places.push_back(window.toWindow(table[part]));
    places.push_back(window.toWindow(table["ConfirmBtn"]));  // where Hint stands
    EXPECT_EQ(strayPixels(shot, side, felt, places), 0);

    // The writing of the bands reads.
    const auto inkOfPlace = [&](const std::string& place) { return inkHeight(shot, window.toWindow(table[place]), felt); };
    for (const char* text : {"Player1Name", "Player1TurnCue", "Player2Name"})
        EXPECT_GE(inkOfPlace(text), leastInk * windowH / 540) << text;
    EXPECT_GE(std::max(inkOfPlace("Player1Dealer"), inkOfPlace("Player2Dealer")), leastInk * windowH / 540) << "Dealer";

    // Hint: its line, in the middle of the right side, reads too.
    window.tap(table.centreOf("ConfirmBtn"));
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) { return inkHeight(s, window.toWindow(table["HintText"]), felt) > 0; }, 10s, "hint", &shot));
    window.waitForStillness(3s, &shot);
    session.save(shot, "2-hint");
    EXPECT_GE(inkHeight(shot, window.toWindow(table["HintText"]), felt), leastInk * windowH / 540);

    // A tap on a cell, Undo, the tap again and Confirm; the computer answers and it is our turn again.
    const int cell = emptyCell(shot, window, table, {0, 1, 2, 3, 5, 6, 7, 8});
    ASSERT_GE(cell, 0);
    const Rect& cellRect = table["Space" + std::to_string(cell)];
    window.tap(table.centreOf("Space" + std::to_string(cell)));
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            return cardShare(s, window, cellRect) > 0.45 && showsButton(s, window, table["ConfirmBtn"]) &&
                   showsSecondaryButton(s, window, table["UndoBtn"]);
        },
        10s, "placed", &shot));
    session.save(shot, "3-placed");
    window.tap(table.centreOf("UndoBtn"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, cellRect) < 0.1; }, 10s, "undone"));
    window.tap(table.centreOf("Space" + std::to_string(cell)));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, table["ConfirmBtn"]); }, 10s, "again"));
    window.tap(table.centreOf("ConfirmBtn"));
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            return cardShare(s, window, cellRect) > 0.45 && !showsButton(s, window, table["ConfirmBtn"]) &&
                   showsYellowText(s, window, table["Player1TurnCue"]);
        },
        15s, "confirmed", &shot));

    window.tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, table["ResumeButton"]); }, 10s, "menu", &shot));
    session.save(shot, "4-menu");
    window.tap(table.centreOf("ResumeButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !showsButton(s, window, table["ResumeButton"]); }, 10s, "resumed"));
    EXPECT_GT(cardShare(window.capture(), window, cellRect), 0.45) << "the card played before the menu stays";
}

INSTANTIATE_TEST_SUITE_P(Sizes, WideWindow, ::testing::Values(WindowSize{960, 540}, WindowSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// [Turning] A tall window with a card played turns wide: the card stays on its cell, a card is played in
// the wide layout, and the window turned tall again shows both where the upright layout has them.
TEST(WideWindowTurn, TurningTheWindowKeepsTheMatchAndItsInput) {
    WideSession session("wide-turning", 540, 960, 1000, 1000);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    GameWindow& window = *session.window;
    const Layout upright = Layout::ofGameScreen({"Player1TurnCue", "ConfirmBtn"}, 1, uprightArea);
    const Layout wide = Layout::ofGameScreen({"Player1TurnCue", "ConfirmBtn"}, 1, wideArea);
    session.startFromTheMenus("SinglePlayerButton");
    if (HasFatalFailure()) return;

    const auto play = [&](const Layout& table, std::initializer_list<int> candidates, const std::string& what) {
        Image shot;
        EXPECT_TRUE(session.waitToSee([&](const Image& s) { return showsYellowText(s, window, table["Player1TurnCue"]); }, 20s,
                                      what + "-turn", &shot));
        window.waitForStillness(5s, &shot);
        const int cell = emptyCell(shot, window, table, candidates);
        EXPECT_GE(cell, 0);
        if (cell < 0) return cell;
        window.tap(table.centreOf("Space" + std::to_string(cell)));
        EXPECT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, table["ConfirmBtn"]); }, 10s, what));
        window.tap(table.centreOf("ConfirmBtn"));
        EXPECT_TRUE(session.waitToSee(
            [&](const Image& s) {
                return !showsButton(s, window, table["ConfirmBtn"]) &&
                       cardShare(s, window, table["Space" + std::to_string(cell)]) > 0.45;
            },
            10s, what + "-confirmed"));
        return cell;
    };
    const int first = play(upright, {0, 1, 2, 3}, "upright");
    ASSERT_GE(first, 0);

    window.resize(960, 540);
    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, wide["Space" + std::to_string(first)]) > 0.45; },
                                  10s, "turned-wide", &shot))
        << "the card played upright is not on its cell in the wide layout";
    session.save(shot, "1-turned-wide");
    const int second = play(wide, {20, 21, 22, 23}, "wide");
    ASSERT_GE(second, 0);

    window.resize(540, 960);
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            return cardShare(s, window, upright["Space" + std::to_string(first)]) > 0.45 &&
                   cardShare(s, window, upright["Space" + std::to_string(second)]) > 0.45 &&
                   showsYellowText(s, window, upright["Player1TurnCue"]);
        },
        20s, "turned-back", &shot));
    session.save(shot, "2-turned-back");
    EXPECT_GE(play(upright, {5, 6, 7, 8}, "upright-again"), 0);
}

// [Upright] Tall windows keep the layout they always had: the board's felt, the starter card and the
// names stand where the upright layout puts them, at the two sizes of a phone held upright.
TEST_P(WideWindow, TallWindowsKeepTheUprightLayout) {
    const WindowSize wideSize = GetParam();
    const WindowSize size{wideSize.height, wideSize.width};
    WideSession session("upright-" + std::to_string(size.width) + "x" + std::to_string(size.height), size.width, size.height);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout table = Layout::ofGameScreen({"Player1TurnCue", "Player1Name", "BoardFelt"}, 1, uprightArea);
    session.startFromTheMenus("SinglePlayerButton");
    if (HasFatalFailure()) return;
    Image shot;
    ASSERT_TRUE(session.waitForTurnCue(table["Player1TurnCue"], shot));
    session.save(shot, "1-my-turn");
    feltAsLaidOut(shot, window, table["BoardFelt"], 2);
    EXPECT_GT(cardShare(shot, window, table["Space12"]), 0.45) << "the starter card";
    EXPECT_GT(inkHeight(shot, window.toWindow(table["Player1Name"]), felt), 0);
}

// Plays a round of a game of two with Enter alone, up to its summary.
bool playARoundByKeyboard(const GameSession& session, const Layout& table, Image& shot) {
    const GameWindow& window = *session.window;
    const auto cueShown = [&](const Image& s) {
        return showsYellowText(s, window, table["Player1TurnCue"]) || showsYellowText(s, window, table["Player2TurnCue"]);
    };
    const auto summaryShown = [&](const Image& s) { return showsButton(s, window, table["NextRoundBtn"]); };
    if (!session.waitToSee(cueShown, 15s, "deal")) return false;
    window.keys(std::vector<std::string>(46, "Return"), 12);
    for (int press = 0; press < 6; ++press) {
        std::this_thread::sleep_for(400ms);
        if (summaryShown(window.capture())) break;
        window.keys({"Return"});
    }
    if (!session.waitToSee(summaryShown, 5s, "summary", &shot)) return false;
    window.waitForStillness(3s, &shot);
    return true;
}

// The pixels of `area` that are not `colour` and lie in none of `places` (each taken `margin` wider).
int pixelsNotOf(const Image& shot, const Rect& area, Rgb colour, const std::vector<Rect>& places, float margin) {
    int found = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x) {
            if (isNear(shot.at(x, y), colour, 2)) continue;
            const bool placed = std::any_of(places.begin(), places.end(), [&](const Rect& p) {
                return x >= p.x - margin && x < p.x + p.w + margin && y >= p.y - margin && y < p.y + p.h + margin;
            });
            if (!placed) ++found;
        }
    return found;
}

// [Panels] The round summary's two boxes hide the players' bands beneath them: inside each nothing but its
// own writing and controls differs from its colour.
TEST_P(WideWindow, TheRoundSummaryHidesWhatLiesUnderIt) {
    const WindowSize size = GetParam();
    WideSession session("summary-" + std::to_string(size.width) + "x" + std::to_string(size.height), size.width, size.height);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const std::vector<std::string> own{"Scores/Title",        "Scores/RoundHeading",
                                       "Scores/TotalHeading", "Player1Text",
                                       "Player2Text",                 "Player1RoundScore",
                                       "Player2RoundScore",           "Player1TotalScore",
                                       "Player2TotalScore",           "HintsUsedText",
                                       "NextRoundBtn"};
    std::vector<std::string> names = own;
    for (const char* more : {"Scores", "Result", "Player1TurnCue", "Player2TurnCue"}) names.push_back(more);
    const Layout table = Layout::ofGameScreen(names, 0, window.designArea());
    session.startFromTheMenus("TwoPlayersButton");
    if (HasFatalFailure()) return;
    Image shot;
    ASSERT_TRUE(playARoundByKeyboard(session, table, shot));
    session.save(shot, "1-summary");
    std::vector<Rect> places;
    for (const std::string& part : own) places.push_back(window.toWindow(table[part]));
    // The summary's two boxes; the keyboard's focus ring lies around Next Round, outside it.
    for (const char* box : {"Scores", "Result"}) {
        const Rect panel = window.toWindow(table[box]);
        const Rect inside{panel.x + 3, panel.y + 3, panel.w - 6, panel.h - 6};
        EXPECT_EQ(pixelsNotOf(shot, inside, solidPanel, places, 14), 0) << "what lies under the round summary's " << box
                                                                        << " box shows through it";
    }
}

// [Panels] The in-game menu opened over the round summary hides what it covers: the summary's boxes lie
// over the bands, so the menu's box lies over the finished board, and there it shows its own colour alone.
TEST(WideWindowPanels, TheMenuOverTheRoundSummaryHidesIt) {
    WideSession session("menu-over-summary", 600, 960);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout table = Layout::ofGameScreen({"NextRoundBtn", "Player1TurnCue", "Player2TurnCue", "MenuButton",
                                               "ResumeButton", "MenuButtons", "MenuButtons/Title", "GameBoard"});
    session.startFromTheMenus("TwoPlayersButton");
    if (HasFatalFailure()) return;
    Image shot;
    ASSERT_TRUE(playARoundByKeyboard(session, table, shot));
    window.tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, table["ResumeButton"]); }, 10s, "menu", &shot));
    window.waitForStillness(3s, &shot);
    session.save(shot, "1-menu-over-summary");

    // Between the menu's title and Resume, across the summary's title beneath.
    const Rect& title = table["MenuButtons/Title"];
    const Rect& resume = table["ResumeButton"];
    const Rect& box = table["MenuButtons"];
    const Rect& beneath = table["GameBoard"];
    const Rect strip{box.x + box.w * 0.1f, title.y + title.h + 4, box.w * 0.8f, resume.y - title.y - title.h - 8};
    ASSERT_TRUE(overlap(strip, beneath)) << "the board does not lie under the strip";
    EXPECT_EQ(pixelsNotOf(shot, window.toWindow(strip), solidPanel, {}, 0), 0) << "the finished board shows through the menu";
}

}  // namespace
}  // namespace test
