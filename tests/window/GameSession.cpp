/*
 * Starts the game as a child process on a given X server and drives its window by watching
 * pictures and tapping. The constructor prepares the profile, launches the process and looks for
 * its window; the other methods dereference that window, so a test has to check it first. Waits go
 * through waitToSee, which leaves a picture behind when one times out.
 */
#include "GameSession.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "Layout.h"
#include "Looks.h"

namespace test {

std::filesystem::path windowArtefacts() {
    const char* chosen = std::getenv("PELLANDRY_WINDOW_ARTEFACTS");
    // A variable set to an empty string counts as unset, so the folder compiled in is used.
    return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : std::filesystem::path(PELLANDRY_WINDOW_ARTEFACTS);
}

namespace {

const std::filesystem::path artefacts = windowArtefacts();

}  // namespace

// The name also picks the folders, so games running at once need different names: the second would
// delete the first one's profile.
GameSession::GameSession(const XServer& x, const std::string& sessionName, const GameStart& start)
    : name(sessionName), profile(artefacts / "profiles" / name), log(artefacts / "logs" / (name + ".log")) {
    std::filesystem::remove_all(profile);
    for (const auto& [path, text] : start.profileFiles) {
        std::filesystem::create_directories((profile / path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the game starts.
        std::ofstream(profile / path) << text;
    }
    std::vector<std::string> environment = x.environment();
    environment.push_back("LSAN_OPTIONS=suppressions=" PELLANDRY_LEAK_SUPPRESSIONS ":print_suppressions=0");
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    std::vector<std::string> command{PELLANDRY_GAME_PATH, "--profile", profile.string()};
    command.insert(command.end(), start.arguments.begin(), start.arguments.end());
    command.insert(command.end(), {"--windowed", std::to_string(start.width) + "x" + std::to_string(start.height),
                                   "--software-renderer"});
    game = std::make_unique<Process>(command, environment, log);
    // By its process: several games may share the X server.
    window = GameWindow::waitForWindow(x, 30s, game->processId());
}

void GameSession::save(const Image& image, const std::string& step) const {
    writePng(image, artefacts / "screenshots" / (name + "-" + step + ".png"));
}

bool GameSession::waitToSee(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit,
                            const std::string& what, Image* last) const {
    Image shot;
    const bool seen = window->waitFor(holds, limit, &shot);
    // Saved before the move below, which may leave shot empty. A missed "chooser" in session
    // "local-game" becomes local-game-FAILED-chooser.png.
    if (!seen) save(shot, "FAILED-" + what);
    if (last != nullptr) *last = std::move(shot);
    return seen;
}

OwnXServer::OwnXServer(const std::string& name, int width, int height)
    : x(width, height, artefacts / "logs" / (name + "-xvfb.log")) {}

// A failed ASSERT_TRUE returns from this function only; the calling test carries on unless it
// checks for the failure itself.
void GameSession::startFromTheMenus(const std::string& choice) const {
    const Layout menu = Layout::ofMenuScreen({"PlayButton", choice, "StartGameButton"}, window->designArea());
    ASSERT_TRUE(waitToSee([&](const Image& s) { return showsButton(s, *window, menu["PlayButton"]); }, 10s, "main-menu"));
    window->tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(waitToSee([&](const Image& s) { return showsButton(s, *window, menu[choice]); }, 10s, "chooser"));
    window->tap(menu.centreOf(choice));
    ASSERT_TRUE(waitToSee([&](const Image& s) { return showsButton(s, *window, menu["StartGameButton"]); }, 10s, "setup"));
    window->tap(menu.centreOf("StartGameButton"));
}

bool GameSession::waitForTurnCue(const Rect& cue, Image& shot) const {
    if (!waitToSee([&](const Image& s) { return showsYellowText(s, *window, cue); }, 20s, "my-turn", &shot)) return false;
    // True vouches for the cue alone: whether the window came to rest within 5 s is not checked.
    window->waitForStillness(5s, &shot);
    return true;
}

}  // namespace test
