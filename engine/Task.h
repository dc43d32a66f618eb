#pragma once
// Task: a timed step sequence written as a C++20 coroutine.
//
//     engine::Task Game::Deal(std::vector<std::string> deck) {
//         co_await engine::waitSeconds(0.03);   // scaled game time
//         co_await engine::waitRealSeconds(1);  // real time, whatever the time scale
//         co_await engine::nextFrame();         // the task step of the next frame
//     }
//     startTask(Deal(deck));                    // from a member of the owning component
//
// A task is started by its owning component (Component::startTask) and runs at once, inside that call,
// up to its first wait; the frame loop resumes it in the task step of the first frame whose clock has
// passed the wait. It ends when its body returns, or when its owner is destroyed or leaves the active
// hierarchy, whichever comes first. An exception escaping a task's body is rethrown from the call that
// resumed it (startTask or App::step).

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class TaskScheduler;

class Task {
public:
    struct promise_type {
        TaskScheduler* scheduler = nullptr;
        std::exception_ptr failure;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle) handle.destroy();
    }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle, {}); }

private:
    explicit Task(Handle h) : handle(h) {}
    Handle handle;
};

enum class WaitKind { scaledSeconds, realSeconds, nextFrame };

// What a suspended task waits for; the scheduler turns it into a due time.
struct WaitRequest {
    WaitKind kind;
    double seconds;
};

// Registers the waiting task with its scheduler; defined in Task.cpp so that this header stays small.
void scheduleWait(TaskScheduler& scheduler, Task::Handle handle, WaitRequest request);

struct WaitAwaitable {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle handle) const { scheduleWait(*handle.promise().scheduler, handle, request); }
    void await_resume() const noexcept {}
};

inline WaitAwaitable waitSeconds(double seconds) { return {{WaitKind::scaledSeconds, seconds}}; }
inline WaitAwaitable waitRealSeconds(double seconds) { return {{WaitKind::realSeconds, seconds}}; }
inline WaitAwaitable nextFrame() { return {{WaitKind::nextFrame, 0}}; }

}  // namespace engine
