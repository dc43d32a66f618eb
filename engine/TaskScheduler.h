#pragma once
// TaskScheduler: the timed tasks and repeating timers of one device, resumed by the frame loop.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Task.h"

namespace engine {

class Component;
struct FrameClock;

class TaskScheduler {
public:
    explicit TaskScheduler(const FrameClock& clock) : clock(clock) {}
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task at once up to its first wait.
    void start(Task task, Component& owner);
    // Ends every task and timer that `owner` started.
    void cancelOwnedBy(const Component& owner);
    std::size_t taskCountOwnedBy(const Component& owner) const;

    using TimerId = std::uint64_t;
    TimerId repeat(Component& owner, std::function<void()> action, double firstDelay, double interval);

    // Frame steps: resume the tasks whose wait is over, then fire the timers that are due.
    void resumeDueTasks();
    void fireDueTimers();
    // Real seconds until the next task or timer is due at the present time scale: 0 when one waits for
    // the next frame or is due already, infinity when nothing waits (or the game's time stands still).
    double realSecondsUntilDue() const;

    void wait(Task::Handle handle, WaitRequest request);

private:
    struct Entry {
        Task::Handle handle;
        Component* owner;
        bool waiting = false;
        bool running = false;    // on the call stack now
        bool cancelled = false;  // its owner ended while it was running
        WaitKind kind = WaitKind::nextFrame;
        double dueAt = 0;             // scaled or real time, by kind
        std::uint64_t dueFrame = 0;   // for nextFrame
    };
    struct Timer {
        TimerId id;
        Component* owner;
        std::function<void()> action;
        double nextAt;
        double interval;
    };

    bool isDue(const Entry& entry) const;
    void resume(Task::Handle handle);
    void dropFinished();

    const FrameClock& clock;
    std::vector<Entry> entries;
    std::vector<Timer> timers;
    TimerId nextTimerId = 1;
    int resumeDepth = 0;
};

}  // namespace engine
