/*
 * Drives an app frame by frame with hand-fed seconds to check when tasks and repeating timers run,
 * what ends them, and how long the loop may rest between frames. The fixture loads a screen
 * holding one component; the tests start that component's coroutines, call step, then read the
 * steps it noted or the running task count. Later tests ask secondsToRest, whose argument is how
 * long the window itself stays still, and the answer is bounded by waits, timers, input and screen
 * loads. Order matters throughout: time, input and pending loads move on only when a step runs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/App.h"

using engine::App;
using engine::Node;
using engine::Task;

namespace {

// A component whose tasks write down when each of their steps ran.
class Stepper : public engine::Behaviour<Stepper> {
public:
    std::vector<std::string> steps;

    // The body uses steps and app() after it has been suspended, so the component must outlive the
    // coroutine.
    Task scaledWaits() {
        steps.push_back("begin");
        co_await engine::waitSeconds(0.03);
        steps.push_back("after 0.03 at frame " + std::to_string(app().clock().frameCount));
        co_await engine::nextFrame();
        steps.push_back("next frame " + std::to_string(app().clock().frameCount));
    }
    Task realWait() {
        co_await engine::waitRealSeconds(1);
        steps.push_back("real second at " + std::to_string(app().clock().frameCount));
    }
    // Never returns by itself, so it stays counted as running until something outside ends it.
    Task forever() {
        for (;;) co_await engine::nextFrame();
    }
    // The seconds are taken by value, so they live in the coroutine frame and not in the caller's
    // expression.
    Task waitScaled(double seconds) { co_await engine::waitSeconds(seconds); }
    Task waitReal(double seconds) { co_await engine::waitRealSeconds(seconds); }
    Task failing() {
        co_await engine::nextFrame();
        throw std::runtime_error("task failed");
    }
};

// A motion that reads as smooth at fewer frames than the display shows.
class Unhurried : public engine::Behaviour<Unhurried> {
public:
    double frameSeconds = 0;  // = 0 // none asked for

protected:
    // Asks anew in every update, because a request holds only for the frame that made it; zero
    // asks for nothing.
    void onUpdate() override {
        if (frameSeconds > 0) app().allowFrameInterval(frameSeconds);
    }
};

// Builds a fresh app for each test, so frame counts start over. The component belongs to the app's
// node tree, and stepper only points at it.
struct TaskTest : ::testing::Test {
    TaskTest() {
        engine::AppOptions options;
        options.logToStandardError = false;
        app = std::make_unique<App>(options);
        app->registerScreen("S", [](App&, Node& root) { root.createChild("stepper").addComponent<Stepper>(); });
        app->loadScreen("S");
        // Found without a step in between: this first load builds the screen at once.
        stepper = app->findFirstActive<Stepper>();
    }
    std::unique_ptr<App> app;
    Stepper* stepper;
};

TEST_F(TaskTest, RunsAtOnceToItsFirstWaitThenResumesOnTheClock) {
    stepper->startTask(stepper->scaledWaits());
    EXPECT_EQ(stepper->steps, (std::vector<std::string>{"begin"})) << "a task runs inside startTask";
    app->step(0.01);  // frame 1, t = 0.01
    app->step(0.01);  // frame 2, t = 0.02
    EXPECT_EQ(stepper->steps.size(), 1u);
    app->step(0.01);  // frame 3, t = 0.03: exactly due
    app->step(0.01);  // frame 4
    EXPECT_EQ(stepper->steps, (std::vector<std::string>{"begin", "after 0.03 at frame 3", "next frame 4"}));
    EXPECT_EQ(stepper->runningTaskCount(), 0u);
}

TEST_F(TaskTest, ScaledWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
    app->setTimeScale(0.5);
    stepper->startTask(stepper->scaledWaits());
    stepper->startTask(stepper->realWait());
    // Ten steps of 0.1 make one real second but half a game second. The first step alone adds 0.05
    // game seconds, already past the 0.03 wait.
    for (int i = 0; i < 10; ++i) app->step(0.1);
    EXPECT_EQ(stepper->steps[1], "after 0.03 at frame 1");
    EXPECT_EQ(stepper->steps.back(), "real second at 10");
}

TEST_F(TaskTest, TasksEndWithTheirComponent) {
    stepper->startTask(stepper->forever());
    app->step(0.016);
    EXPECT_EQ(stepper->runningTaskCount(), 1u);

    stepper->node().setActive(false);
    EXPECT_EQ(stepper->runningTaskCount(), 0u) << "leaving the active hierarchy ends its tasks";
    // The earlier task does not come back with the node, so a new one is started.
    stepper->node().setActive(true);
    stepper->startTask(stepper->forever());
    stepper->setEnabled(false);
    EXPECT_EQ(stepper->runningTaskCount(), 1u) << "disabling the component alone does not";

    stepper->node().destroy();
    app->step(0.016);  // the coroutine frame is freed here; the sanitizer run checks nothing leaks
    EXPECT_EQ(app->findFirstActive<Stepper>(), nullptr);
}

TEST_F(TaskTest, AFailingTaskReportsFromTheFrameThatResumedIt) {
    // The task suspends before it throws, so startTask returns normally and the exception comes
    // out of step.
    stepper->startTask(stepper->failing());
    EXPECT_THROW(app->step(0.016), std::runtime_error);
    app->step(0.016);  // the loop goes on afterwards
}

TEST_F(TaskTest, RepeatingTimerFiresAtItsFirstDelayThenEachInterval) {
    std::vector<std::uint64_t> fired;
    // First delay 0, interval 3. The first step reaches t = 1 and fires what was due at 0; the
    // next are due at 3, 6 and 9. Counting from the actual firing would give 4, 7 and 10 instead.
    stepper->invokeRepeating([&] { fired.push_back(app->clock().frameCount); }, 0, 3);
    for (int i = 0; i < 10; ++i) app->step(1.0);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{1, 3, 6, 9}));
}

// [Resting] How long the windowed loop may wait for events after a frame: never past what is due, and not at
// all while something cannot wait.
TEST_F(TaskTest, ARestingLoopWakesForWhatIsDue) {
    // Infinity means the window never changes by itself, so only tasks, timers, input and loads
    // can shorten the rest.
    const double still = std::numeric_limits<double>::infinity();
    app->step(0.016);
    EXPECT_EQ(app->secondsToRest(0), 0) << "the window is changing";
    EXPECT_DOUBLE_EQ(app->secondsToRest(still), App::restingFrameSeconds) << "a still window, nothing due";
    EXPECT_DOUBLE_EQ(app->secondsToRest(0.01), 0.01) << "a caret about to blink";

    stepper->startTask(stepper->waitScaled(0.02));
    EXPECT_NEAR(app->secondsToRest(still), 0.02, 1e-9);
    // At half speed the remaining 0.02 game seconds take 0.04 real ones, which the resting frame
    // then caps.
    app->setTimeScale(0.5);
    EXPECT_DOUBLE_EQ(app->secondsToRest(still), App::restingFrameSeconds) << "0.04 real seconds away";
    stepper->startTask(stepper->waitReal(0.01));
    EXPECT_NEAR(app->secondsToRest(still), 0.01, 1e-9);
    // The first delay is game time: 0.002 at half speed is 0.004 real seconds, sooner than the
    // real wait of 0.01.
    stepper->invokeRepeating([] {}, 0.002, 1);
    EXPECT_NEAR(app->secondsToRest(still), 0.004, 1e-9);
    // Two steps are needed: one adds only 0.015 game seconds, short of the 0.02 the scaled wait
    // asked for.
    app->step(0.03);
    app->step(0.03);
    EXPECT_DOUBLE_EQ(app->secondsToRest(still), App::restingFrameSeconds)
        << "both tasks done, and the timer fires next a game second later, two real seconds away";

    stepper->startTask(stepper->forever());
    EXPECT_EQ(app->secondsToRest(still), 0) << "a task waits for the next frame";
    stepper->stopAllTasks();
    EXPECT_GT(app->secondsToRest(still), 0);
    app->input().pressPointer({10, 10});
    EXPECT_EQ(app->secondsToRest(still), 0) << "input waiting to be taken";
    app->step(0.016);
    EXPECT_EQ(app->secondsToRest(still), 0) << "the pointer held";
    app->input().releasePointer({10, 10});
    app->step(0.016);
    EXPECT_GT(app->secondsToRest(still), 0);
    app->loadScreen("S");
    EXPECT_EQ(app->secondsToRest(still), 0) << "a screen load waits for the next frame";
}

}  // namespace

// The window changes at every frame; a motion that can wait lets the loop rest, up to the shortest interval
// asked for and never past a resting frame, only in the frames it moves, and never over what cannot wait.
TEST_F(TaskTest, AnUnhurriedMotionLetsAChangingWindowWait) {
    Node& root = stepper->node();
    auto& slow = root.createChild("slow").addComponent<Unhurried>();
    auto& slower = root.createChild("slower").addComponent<Unhurried>();
    // The other component still asks for nothing, and that does not cancel this request; 10
    // seconds is cut to a resting frame.
    slower.frameSeconds = 10;
    app->step(0.016);
    EXPECT_DOUBLE_EQ(app->secondsToRest(0), App::restingFrameSeconds);
    slow.frameSeconds = 0.02;
    app->step(0.016);
    // Only bounds can be checked, since real time spent since the frame began is taken off the
    // interval.
    const double rest = app->secondsToRest(0);
    EXPECT_GE(rest, 0);
    EXPECT_LE(rest, 0.02) << "the shortest interval holds, counted from the frame's start";
    // The request stretches only a rest of zero; a positive still time remains the limit.
    EXPECT_DOUBLE_EQ(app->secondsToRest(0.005), 0.005) << "a window still for less than that";

    stepper->startTask(stepper->forever());
    EXPECT_EQ(app->secondsToRest(0), 0) << "a task waits for the next frame";
    stepper->stopAllTasks();
    app->input().pressPointer({10, 10});
    EXPECT_EQ(app->secondsToRest(0), 0) << "input waiting to be taken";
    app->step(0.016);
    EXPECT_EQ(app->secondsToRest(0), 0) << "the pointer held";
    app->input().releasePointer({10, 10});
    app->step(0.016);

    slow.frameSeconds = 0;
    slower.frameSeconds = 0;
    app->step(0.016);
    EXPECT_EQ(app->secondsToRest(0), 0) << "a frame in which nothing asked";
}
