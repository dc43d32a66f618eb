/*
 * Measures how fast the game draws and how much of a processor core it uses, and prints the
 * figures. The run first times the menu screen's opening frame and its frame loop, then starts an
 * offline match for two, taps cards onto the board, and times draws, whole frames and idle frames
 * before a last stretch of the real loop. Frame pacing is on only for the two stretches of real
 * loop, so that it does not stretch the single-frame timings. The order matters: the board figures
 * need a match at mid-round with its cards at rest.
 */
#include "apps/game/Bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;
// The game time that one scripted step advances, however long the step really takes.
constexpr double frame = 1.0 / 60;
constexpr int cardsPlaced = 12;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of the whole process (every thread, SDL's audio one included), in seconds.
double processSeconds() {
    // Adds the time spent in the program's own code and in the kernel on its behalf. With several
    // threads at work the sum can grow faster than real time, so a share of a core above 100
    // percent is possible.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval holds whole seconds and microseconds apart: 2 and 500000 make 2.5.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
    double mean;
    double median;
};

// Takes its own copy because it sorts. There must be at least one sample. For 5 samples the median
// is samples[2]; for 4 it is the mean of samples[1] and samples[2]. A few slow frames pull the
// mean up but hardly move the median, which is why both are given.
Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n), median};
}

// Press and release each get a step of their own, so that the game sees the pointer down in one
// frame and up in a later one. An active MainView must exist, as it turns the node's place into a
// screen position.
void tap(engine::App& app, const engine::Node& node) {
    const engine::Vec2 at = app.findFirstActive<engine::MainView>()->worldToScreen(node.worldPosition());
    app.input().pressPointer(at);
    app.step(frame);
    app.input().releasePointer(at);
    app.step(frame);
}

// Plays placements the way two people at one device do: a tap on the first empty cell, then Confirm.
bool placeCards(engine::App& app, int count) {
    for (int placed = 0; placed < count; ++placed) {
        auto* game = app.findFirstActive<match::Game>();
        // The match is looked up anew for each card, and the card before must have come to rest
        // before the next tap. If there is no match, the card does not settle, no cell is empty or
        // the button is absent, the function gives up with false.
        if (game == nullptr || !app.stepUntil([&] { return !game->cardInMotion(); }, frame, 600)) return false;
        const auto empty = std::find_if(game->boardSpaces.begin(), game->boardSpaces.end(), [](engine::Node* cell) {
            return cell->getComponent<match::BoardSpace>()->card == nullptr;
        });
        if (empty == game->boardSpaces.end()) return false;
        tap(app, **empty);
        // Looked for only after the cell has been tapped and those frames have run, since the
        // placement must be chosen before it is confirmed.
        engine::Node* confirm = app.findNode("ConfirmBtn");
        if (confirm == nullptr) return false;
        tap(app, *confirm);
    }
    return true;
}

struct LoopFigures {
    double shareOfCore;       // in percent
    double framesPerSecond;
};

// The frame loop as App::run drives it, for `span` of real time: the process's share of a core over it,
// and how many frames it ran a second.
LoopFigures runLoop(engine::App& app, std::chrono::duration<double> span) {
    const auto start = Clock::now();
    const double cpuBefore = processSeconds();
    const std::uint64_t framesBefore = app.clock().frameCount;
    auto last = start;
    while (Clock::now() - start < span) {
        const auto now = Clock::now();
        // Each step is given the real time since the one before, unlike the fixed step used
        // elsewhere here, so animations keep their true speed while being measured.
        app.step(std::chrono::duration<double>(now - last).count());
        last = now;
        // Waits for as long as the app can do without a new frame. Without this the loop could
        // spin between frames and the figure would show the spinning, not the game.
        if (const double rest = app.secondsToRest(app.backend().secondsStill()); rest > 0) app.backend().waitForEvents(rest);
    }
    // Divides by the time really taken, since the last turn can run past the span asked for. For
    // example, 0.06 s of processor time over 3 s is 2 percent.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {100 * (processSeconds() - cpuBefore) / seconds, static_cast<double>(app.clock().frameCount - framesBefore) / seconds};
}

// The menu screen as it stands open: cards falling behind its panels, drawn at the pace they ask for.
void measureMenu(engine::App& app, engine::sdl::SdlBackend& sdl) {
    // Long enough for the sky to fill: a card falls for 14 seconds and one starts every 3.
    constexpr int settlingFrames = 15 * 60;
    // These 900 steps make 15 s of game time, one second more than a card's fall, and run before
    // pacing is switched on so that they need not take 15 real seconds.
    for (int i = 0; i < settlingFrames; ++i) app.step(frame);
    sdl.setFramePacing(true);
    const LoopFigures menu = runLoop(app, std::chrono::seconds(3));
    sdl.setFramePacing(false);
    std::printf("menu screen with its falling cards, 3 s of the frame loop: %.1f%% of a core, %.0f frames a second\n",
                menu.shareOfCore, menu.framesPerSecond);
    std::fflush(stdout);
}

}  // namespace

// The start time comes from the caller, so the first-frame figure includes what the program did
// before this call.
int runBench(const Options& options, Clock::time_point started) {
    engine::sdl::WindowOptions window = options.window;
    window.framePacing = false;
    auto backend = engine::sdl::SdlBackend::open(window);
    // Taken before the backend is moved into the app, which owns it from then on; the reference
    // stays good for as long as the app lives.
    engine::sdl::SdlBackend& sdl = *backend;
    engine::AppOptions appOptions;
    // A fixed seed gives each run the same random start, so that figures from different runs can
    // be compared.
    appOptions.seed = 7;
    appOptions.logToStandardError = false;
    engine::App app(appOptions, std::move(backend));
    screens::setUpDevice(app);
    app.loadScreen(screens::menuScreen);
    app.step(frame);
    const double firstFrame = milliseconds(Clock::now() - started);

    std::printf("window: %s\n", sdl.describe().c_str());
    std::printf("first frame of the menu screen: %.1f ms after start\n", firstFrame);
    std::fflush(stdout);
    measureMenu(app, sdl);

    app.prefs().setInt(menus::prefs::numPlayers, 2);
    app.prefs().setString(menus::prefs::player1Name, "Ada");
    app.prefs().setString(menus::prefs::player2Name, "Bea");
    net::Multiplayer& room = net::multiplayer(app);
    // Offline mode is set before the room is created, so the match needs no server and both sides
    // can be played by taps in this window.
    room.setOfflineMode(true);
    room.createRoom("");
    app.loadScreen(screens::gameScreen);
    app.step(frame);
    // The match may not be there yet in the first frames, hence the null test. Tapping must wait
    // until the round is in play and the deal is over.
    const bool dealt = app.stepUntil(
        [&] {
            auto* g = app.findFirstActive<match::Game>();
            return g != nullptr && g->roundInPlay() && !g->dealInProgress();
        },
        frame, 2000);
    if (!dealt || !placeCards(app, cardsPlaced)) {
        std::fprintf(stderr, "pellandry: the benchmark match did not reach mid-round\n");
        return 1;
    }
    // The last card tapped may still be moving; its motion would otherwise count into the figures
    // for a still board.
    app.stepUntil([&] { return !app.findFirstActive<match::Game>()->cardInMotion(); }, frame, 600);

    // A frame of a still board draws nothing; the first figures are of the board drawn all the same.
    std::vector<double> draws;
    std::vector<double> frames;
    std::vector<double> idle;
    for (int i = 0; i < options.benchFrames; ++i) {
        sdl.redrawNextFrame();
        const auto before = Clock::now();
        // Only the drawing is timed here, as present is called without a step. The redraw is asked
        // for outside the timed part, and again for each frame.
        sdl.present(app);
        draws.push_back(milliseconds(Clock::now() - before));
    }
    for (int i = 0; i < options.benchFrames; ++i) {
        sdl.redrawNextFrame();
        const auto before = Clock::now();
        app.step(frame);
        frames.push_back(milliseconds(Clock::now() - before));
    }
    // No redraw is asked for in this loop, which is what makes it the idle case: the update runs,
    // but an unchanged board is not drawn.
    for (int i = 0; i < options.benchFrames; ++i) {
        const auto before = Clock::now();
        app.step(frame);
        idle.push_back(milliseconds(Clock::now() - before));
    }
    const Figures draw = summarise(draws);
    const Figures whole = summarise(frames);
    const Figures still = summarise(idle);
    std::printf("game screen mid-round (%d cards on the board), %d frames:\n", cardsPlaced + 1, options.benchFrames);
    std::printf("  draw one frame:             mean %.3f ms, median %.3f ms\n", draw.mean, draw.median);
    std::printf("  whole frame (update, draw): mean %.3f ms, median %.3f ms\n", whole.mean, whole.median);
    std::printf("  idle frame (nothing drawn): mean %.3f ms, median %.3f ms\n", still.mean, still.median);

    // The real loop over the still board, as while a player thinks: what the whole process spends.
    constexpr auto idleSpan = std::chrono::seconds(3);
    sdl.setFramePacing(true);
    const auto idleStart = Clock::now();
    const double cpuBefore = processSeconds();
    const std::uint64_t framesBefore = app.clock().frameCount;
    // Added before run(), which does not return until the app quits. The hook holds references to
    // local variables; they stay valid because run() returns within this function. The test is
    // made once a frame, so the real span can be a little over three seconds, and the measured one
    // is printed.
    app.addFrameHook([&] {
        if (Clock::now() - idleStart >= idleSpan) app.quit();
    });
    app.run();
    const double span = std::chrono::duration<double>(Clock::now() - idleStart).count();
    std::printf("  idle window, %.0f s of the frame loop: %.1f%% of a core, %.0f frames a second\n", span,
                100 * (processSeconds() - cpuBefore) / span, static_cast<double>(app.clock().frameCount - framesBefore) / span);
    return 0;
}

}  // namespace game
