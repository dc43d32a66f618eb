#pragma once
// App: one device. It owns everything a device has: the frame clock, the log, the preference store,
// the random source, the input, the timed tasks, the pictures, the registered screens and the tree of
// the loaded screen, and the services that the game plugs in (room service, analytics, ...).
//
// There is no global state: a process may run several Apps side by side (a test runs two devices and
// steps them in turn).
//
// One frame (App::step), in this order:
//   1. input:    the backend's events, then the queued pointer and text events, each reported to its
//                target as it is taken;
//   2. delivery: the frame hooks (the room service hands over what has arrived);
//   3. start:    onStart of every live component that has not started;
//   4. update:   onUpdate of every live, started component, in tree order;
//   5. tasks:    resume the timed tasks whose wait is over;
//   6. timers:   fire the repeating timers that are due;
//   7. end:      carry out deferred destroys, then a requested screen load;
//   8. draw:     the backend presents the tree (a window only when what it shows would change).

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Backend.h"
#include "engine/FrameClock.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Pictures.h"
#include "engine/PreferencePlace.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/TaskScheduler.h"

namespace engine {

class BoxCollider2D;
class TextInput;

struct AppOptions {
    std::filesystem::path profileDirectory;  // = none // none: preferences in memory, no log file
    // Where the preferences are kept when not in the profile's prefs.json (a browser's storage).
    std::function<std::unique_ptr<PreferencePlace>(Log&)> preferencePlace;  // = none
    std::optional<std::uint64_t> seed;       // = none // none: the random source is seeded from entropy
    bool logToStandardError = true;
    bool keepLogLines = false;               // tests read the log back
    std::string platformName = "Linux";      // what the device reports as its platform
    Vec2 screenSize{1080, 1920};             // the design area, in design pixels
    // Design pixels per density-independent unit: the design area is a 1080 x 1920 phone at density 3,
    // 360 x 640 units, which is what sizes given in those units (a banner's 320 x 50) are measured by.
    float screenDensity = 3;
};

class App {
public:
    explicit App(AppOptions options = {}, std::unique_ptr<Backend> backend = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // [Device]
    Log& log() { return logger; }
    PreferenceStore& prefs() { return preferences; }
    Random& random() { return randomSource; }
    // A fresh generator for a component that keeps its own (drawn from the device's source).
    Random newRandom() { return Random(randomSource.nextSeed()); }
    Input& input() { return inputState; }
    Pictures& pictures() { return pictureTable; }
    const FrameClock& clock() const { return frameClock; }
    void setTimeScale(double scale) { frameClock.timeScale = scale; }
    TaskScheduler& tasks() { return scheduler; }
    const AppOptions& options() const { return settings; }
    Backend& backend() { return *window; }
    Vec2 screenSize() const { return settings.screenSize; }
    // The window turns the design area on its side when it is wider than tall (and back): what is laid
    // out on the screen follows it, so the match on it goes on as it was.
    void setScreenSize(Vec2 size) { settings.screenSize = size; }
    float screenDensity() const { return settings.screenDensity; }
    const std::string& platformName() const { return settings.platformName; }

    // [Platform]
    void setScreenSleepNever();
    bool screenSleepNever() const { return neverSleep; }
    void quit() { quitWanted = true; }
    bool quitRequested() const { return quitWanted || window->closeRequested(); }
    void sleepRealSeconds(double seconds);
    void setClipboardText(const std::string& text);
    // Opens an http or https address in the desktop's browser; anything else is refused with a warning.
    // Returns whether the address was handed on.
    bool openLink(const std::string& url);

    // [Frame loop]
    // One frame of `realSeconds`; the game's clock advances by that times the time scale.
    void step(double realSeconds);
    // Steps frames of `frameSeconds` until `done` holds or `maxFrames` have run; returns whether it held.
    bool stepUntil(const std::function<bool()>& done, double frameSeconds = 1.0 / 60, int maxFrames = 100000);
    // Runs frames on the real clock until quit (the windowed game). While nothing moves on screen, the
    // loop waits for the window's events between frames, running a frame at least every
    // `restingFrameSeconds` (for the frame hooks, the room service among them, and the updates) and when
    // the next task or timer is due.
    void run();
    static constexpr double restingFrameSeconds = 1.0 / 30;
    // How long the loop may wait after a frame when the window stays as it is for `stillFor` seconds: not
    // at all while the pointer is held, input is queued, a screen load, a start or a destroy is pending, or
    // a task waits for the next frame; at most until the next task or timer is due.
    double secondsToRest(double stillFor) const;
    // A motion that reads as smooth at fewer frames than the display can show (the menu's falling cards)
    // lets the loop wait, while the window changes at every frame, until `seconds` after the start of
    // this frame (at most `restingFrameSeconds`); asked anew in every frame that moves it. The shortest
    // asked for in a frame holds, and whatever cannot wait (above) still takes the next frame at once.
    void allowFrameInterval(double seconds);
    using HookId = std::uint64_t;
    HookId addFrameHook(std::function<void()> hook);
    void removeFrameHook(HookId id);

    // [Screens]
    using ScreenBuilder = std::function<void(App&, Node& root)>;
    void registerScreen(std::string name, ScreenBuilder builder);
    // Loads the screen at the end of the current frame (at once when no frame is running and no screen
    // is loaded yet). Every object of the old screen ends first. Loads asked for in one frame are done in
    // order, one at the end of each frame, so each screen starts before the next replaces it.
    void loadScreen(const std::string& name);
    void loadScreenNow(const std::string& name);
    bool screenLoadPending() const { return !pendingScreens.empty(); }
    const std::string& activeScreenName() const { return screenName; }
    // The frame at whose end the loaded screen was built (0 for a screen loaded before the first frame).
    std::uint64_t screenLoadedAtFrame() const { return screenLoadFrame; }
    Node& root() { return *sceneRoot; }

    // [Lookups over the loaded screen; nodes waiting to be destroyed are skipped]
    // The first component that is a T on an active node, in tree order (parent first).
    template <class T>
    T* findFirstActive() const;
    template <class T>
    std::vector<T*> findAll(bool includeInactive) const;
    Node* findNode(std::string_view name, bool includeInactive = false) const;
    std::vector<Node*> findNodesWithPrefix(std::string_view prefix, bool includeInactive = false) const;

    // [2D hit tests, in world units]
    // Every live collider that contains the point, nearest first (lowest depth, then latest in tree order).
    std::vector<BoxCollider2D*> overlapPoint(Vec2 world) const;
    BoxCollider2D* firstHit(Vec2 world) const;
    // The main view's conversion of a screen position to the world (the first active MainView).
    Vec3 screenToWorld(Vec2 screenPosition) const;
    // The text field that has the keyboard, if any.
    TextInput* focusedTextInput() const { return focusedText; }

    // [Services: one instance of each kind per device]
    template <class T>
    void provide(std::shared_ptr<T> service) { services[typeid(T)] = std::move(service); }
    template <class T>
    T* findService() const {
        const auto found = services.find(typeid(T));
        return found == services.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    template <class T>
    T& service() const;

private:
    friend class Node;
    friend class Component;

    void takeInput();
    void startPending();
    void updateLive();
    void destroyPending();
    void replaceScreen(const std::string& name);
    void unloadScreen();
    // Visits the loaded screen's nodes in tree order, parent first, leaving out nodes waiting to be
    // destroyed (and inactive ones, unless asked) with their subtrees, until `visit` returns true.
    template <class Visit>
    bool visitNodes(Visit&& visit, bool includeInactive) const {
        return sceneRoot && visitSubtree(*sceneRoot, visit, includeInactive);
    }
    template <class Visit>
    static bool visitSubtree(Node& node, Visit& visit, bool includeInactive);
    // Called as a component becomes live or stops being live.
    void noteLiveness(Component& part, bool nowLive);
    // Called as a component is put on a node, and as its node goes.
    void noteAttached(Component& part);
    void noteDetached(Component& part);
    // Whether the lookups reach the node: it and every node above it up to the root are active and not
    // waiting to be destroyed.
    bool reaches(const Node& node) const;
    Component* firstReachedOfKind(const ComponentKind* kind) const;

    AppOptions settings;
    std::unique_ptr<Backend> window;
    FrameClock frameClock;
    Log logger;
    PreferenceStore preferences;
    Random randomSource;
    Input inputState;
    Pictures pictureTable;
    TaskScheduler scheduler;

    std::map<std::string, ScreenBuilder> screenBuilders;
    std::deque<std::string> pendingScreens;
    std::string screenName;
    std::uint64_t screenLoadFrame = 0;
    // Every component on a node of this device, by kind (for the kinds of Behaviour classes); a
    // component's place in its list is kept in it. Declared before the tree, which leaves it as it goes.
    std::unordered_map<const ComponentKind*, std::vector<Component*>> byKind;
    std::unique_ptr<Node> sceneRoot;
    bool inFrame = false;
    std::chrono::steady_clock::time_point frameBegan;  // on the real clock, for the interval allowed
    double frameIntervalAllowed = 0;                   // = 0 // 0: no motion of the frame asked to wait
    bool neverSleep = false;
    bool quitWanted = false;

    std::vector<std::pair<HookId, std::function<void()>>> frameHooks;
    HookId nextHookId = 1;
    Node* pressedTarget = nullptr;  // the node whose pointer targets took the current press
    TextInput* focusedText = nullptr;

    // [What the frame loop keeps instead of walking the tree every frame]
    std::vector<Component*> startQueue;  // the live components whose onStart has not run, in no order
    bool updateListStale = true;         // a liveness, a start or the tree's order changed since `updateList`
    std::vector<Component*> updateList;  // the live, started components, in tree order
    std::vector<Component*> updating;    // the frame's copy of it, so that updates may change the tree
    bool destroyRequested = false;       // a node was destroyed since the last destroy step
    std::vector<BoxCollider2D*> liveColliders;  // in no particular order

    std::map<std::type_index, std::shared_ptr<void>> services;
};

template <class Visit>
bool App::visitSubtree(Node& node, Visit& visit, bool includeInactive) {
    if (node.pendingDestroy || (!includeInactive && !node.liveInTree)) return false;
    if (visit(node)) return true;
    for (std::size_t i = 0; i < node.kids.size(); ++i)
        if (visitSubtree(*node.kids[i], visit, includeInactive)) return true;
    return false;
}

template <class T>
T* App::findFirstActive() const {
    if constexpr (HasOwnKind<T>) {
        return static_cast<T*>(firstReachedOfKind(&componentKindOf<T>));
    } else {
        T* found = nullptr;
        visitNodes(
            [&](Node& node) {
                found = node.getComponent<T>();
                return found != nullptr;
            },
            false);
        return found;
    }
}

template <class T>
std::vector<T*> App::findAll(bool includeInactive) const {
    std::vector<T*> all;
    visitNodes(
        [&](Node& node) {
            for (const auto& c : node.components()) {
                if constexpr (HasOwnKind<T>) {
                    if (c->kind() == &componentKindOf<T>) all.push_back(static_cast<T*>(c.get()));
                } else if (auto* match = dynamic_cast<T*>(c.get())) {
                    all.push_back(match);
                }
            }
            return false;
        },
        includeInactive);
    return all;
}

template <class T>
T& App::service() const {
    T* found = findService<T>();
    if (found == nullptr) throw std::logic_error(std::string("no service of kind ") + typeid(T).name());
    return *found;
}

}  // namespace engine
