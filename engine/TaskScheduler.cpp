/*
 * Keeps suspended coroutines and timers in two vectors and runs them once the clock reaches their
 * time. A started task runs straight away; its waits come back through scheduleWait and wait,
 * which stamp its entry with a due time or frame, and resumeDueTasks continues it later. Tasks and
 * timer actions may start or cancel others, so entries are found by handle or id rather than held
 * across such calls. An ended entry keeps an empty handle or action until dropFinished removes it.
 */
#include "engine/TaskScheduler.h"

#include <algorithm>
#include <limits>

#include "engine/FrameClock.h"

namespace engine {
namespace {
// Times are sums of frame durations; a wait of exactly n frames must not slip by one through rounding.
constexpr double timeTolerance = 1e-9;
}  // namespace

void scheduleWait(TaskScheduler& scheduler, Task::Handle handle, WaitRequest request) {
    scheduler.wait(handle, request);
}

TaskScheduler::~TaskScheduler() {
    for (auto& entry : entries)
        if (entry.handle) entry.handle.destroy();
}

void TaskScheduler::start(Task task, Component& owner) {
    Task::Handle handle = task.release();
    if (!handle) return;
    // The scheduler pointer and the entry must both be in place before the first resume, because a
    // co_await in the body follows the pointer and then searches for the entry.
    handle.promise().scheduler = this;
    entries.push_back(Entry{handle, &owner});
    resume(handle);
}

void TaskScheduler::resume(Task::Handle handle) {
    const auto find = [&] {
        return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handle == handle; });
    };
    find()->running = true;
    ++resumeDepth;
    handle.resume();
    --resumeDepth;

    // The body may have started tasks and moved the vector's storage, hence the second search. The
    // failure lives in the promise, so it is copied out before destroy and rethrown after the
    // bookkeeping.
    auto entry = find();
    entry->running = false;
    std::exception_ptr failure = handle.promise().failure;
    if (handle.done() || entry->cancelled) {
        handle.destroy();
        entry->handle = {};
    }
    if (resumeDepth == 0) dropFinished();
    if (failure) std::rethrow_exception(failure);
}

void TaskScheduler::wait(Task::Handle handle, WaitRequest request) {
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handle == handle; });
    entry->waiting = true;
    entry->kind = request.kind;
    // Waits count from the moment of suspension: waitSeconds(0.03) at time 2.0 is due at 2.03, and
    // nextFrame in frame 7 is due in frame 8.
    switch (request.kind) {
        case WaitKind::scaledSeconds: entry->dueAt = clock.time + request.seconds; break;
        case WaitKind::realSeconds: entry->dueAt = clock.realTime + request.seconds; break;
        case WaitKind::nextFrame: entry->dueFrame = clock.frameCount + 1; break;
    }
}

bool TaskScheduler::isDue(const Entry& entry) const {
    if (!entry.handle || !entry.waiting || entry.cancelled) return false;
    switch (entry.kind) {
        case WaitKind::scaledSeconds: return clock.time + timeTolerance >= entry.dueAt;
        case WaitKind::realSeconds: return clock.realTime + timeTolerance >= entry.dueAt;
        case WaitKind::nextFrame: return clock.frameCount >= entry.dueFrame;
    }
    return false;
}

void TaskScheduler::resumeDueTasks() {
    // Listing the due tasks first keeps one that waits zero seconds again from looping within this
    // pass. If a task throws, those after it stay waiting and are due at the next call.
    std::vector<Task::Handle> due;
    for (const auto& entry : entries)
        if (isDue(entry)) due.push_back(entry.handle);
    for (const Task::Handle handle : due) {
        // An earlier task of this step may have cancelled this one.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.handle == handle; });
        if (entry == entries.end() || !isDue(*entry)) continue;
        entry->waiting = false;
        resume(handle);
    }
    dropFinished();
}

double TaskScheduler::realSecondsUntilDue() const {
    double soonest = std::numeric_limits<double>::infinity();
    const auto scaled = [&](double dueAt) {
        // Scaled time left becomes real time: 1 second at time scale 2 is 0.5 real seconds. At
        // scale 0 these waits add nothing.
        if (clock.timeScale > 0) soonest = std::min(soonest, (dueAt - clock.time) / clock.timeScale);
    };
    for (const auto& entry : entries) {
        if (!entry.handle || !entry.waiting || entry.cancelled) continue;
        switch (entry.kind) {
            case WaitKind::nextFrame: return 0;
            case WaitKind::scaledSeconds: scaled(entry.dueAt); break;
            case WaitKind::realSeconds: soonest = std::min(soonest, entry.dueAt - clock.realTime); break;
        }
    }
    for (const auto& timer : timers)
        if (timer.action) scaled(timer.nextAt);
    return std::max(soonest, 0.0);
}

void TaskScheduler::cancelOwnedBy(const Component& owner) {
    for (auto& entry : entries) {
        if (entry.owner != &owner || !entry.handle) continue;
        // Only a suspended coroutine may be destroyed, so for a running one resume reads the flag
        // and destroys it.
        if (entry.running) {
            entry.cancelled = true;  // it is on the call stack: end it when it next suspends
        } else {
            entry.handle.destroy();
            entry.handle = {};
        }
    }
    for (auto& timer : timers)
        if (timer.owner == &owner) timer.action = nullptr;
    if (resumeDepth == 0) dropFinished();
}

std::size_t TaskScheduler::taskCountOwnedBy(const Component& owner) const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.owner == &owner && e.handle && !e.cancelled;
    }));
}

void TaskScheduler::dropFinished() {
    std::erase_if(entries, [](const Entry& e) { return !e.handle; });
    std::erase_if(timers, [](const Timer& t) { return !t.action; });
}

TaskScheduler::TimerId TaskScheduler::repeat(Component& owner, std::function<void()> action, double firstDelay,
                                             double interval) {
    // Timers run on scaled time, and even a zero delay waits for fireDueTimers.
    const TimerId id = nextTimerId++;
    timers.push_back(Timer{id, &owner, std::move(action), clock.time + firstDelay, interval});
    return id;
}

void TaskScheduler::fireDueTimers() {
    std::vector<TimerId> due;
    for (const auto& timer : timers)
        if (timer.action && clock.time + timeTolerance >= timer.nextAt) due.push_back(timer.id);
    for (const TimerId id : due) {
        auto timer = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.id == id; });
        if (timer == timers.end() || !timer->action) continue;
        // A long frame fires a timer once, not once per missed interval.
        if (timer->interval <= 0) {
            timer->nextAt = 1e300;  // no interval: fires once
        } else {
            // With interval 0.5 and nextAt 1.0, firing at 1.1 gives 1.5 and keeps the rhythm;
            // firing at 2.3 also gives 1.5, already past, so 2.8 is used.
            timer->nextAt += timer->interval;
            if (timer->nextAt <= clock.time) timer->nextAt = clock.time + timer->interval;
        }
        std::function<void()> action = timer->action;  // the action may cancel or add timers
        action();
    }
    dropFinished();
}

}  // namespace engine
