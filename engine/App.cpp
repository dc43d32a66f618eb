/*
 * Runs one device frame by frame: each step moves the clock on, hands queued input to the node
 * under the pointer or to the focused text field, then starts, updates and destroys components of
 * the loaded screen's tree. Rather than walk that tree every frame, it keeps side lists
 * (components by kind, a start queue, an update list, live colliders), which the note methods
 * adjust as components come, go or change liveness. Destroys and screen loads asked for during a
 * frame wait for its end, so a running callback keeps its tree. Lookups and hit tests use the same
 * lists and settle ties by tree order.
 */
#include "engine/App.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/BoxCollider2D.h"
#include "engine/MainView.h"
#include "engine/TextInput.h"
#include "engine/WebLink.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

Log::Options logOptions(const AppOptions& options) {
    Log::Options log;
    log.toStandardError = options.logToStandardError;
    log.keepLines = options.keepLogLines;
    if (!options.profileDirectory.empty()) log.file = options.profileDirectory / "pellandry.log";
    return log;
}

// A place supplied by the options wins over the profile's file. With neither, the null result
// means that there is no place to keep preferences.
std::unique_ptr<PreferencePlace> preferencePlaceOf(const AppOptions& options, Log& log) {
    if (options.preferencePlace) return options.preferencePlace(log);
    if (options.profileDirectory.empty()) return nullptr;
    return preferenceFile(options.profileDirectory / "prefs.json", log);
}

Random makeRandom(const AppOptions& options) {
    return options.seed ? Random(*options.seed) : Random::fromEntropy();
}

}  // namespace

// Members are initialised in the order the class declares them, so the logger exists before the
// preferences that report to it, and the helpers read `settings` because `options` has already
// been moved from.
App::App(AppOptions options, std::unique_ptr<Backend> backend)
    : settings(std::move(options)),
      window(backend ? std::move(backend) : std::make_unique<HeadlessBackend>()),
      logger(logOptions(settings)),
      preferences(preferencePlaceOf(settings, logger), logger),
      randomSource(makeRandom(settings)),
      scheduler(frameClock) {
    // An unnamed root stands in until the first screen is built, so `root()` and the lookups have
    // a tree to work on. It is made in the body, once the members a node may reach through the app
    // exist.
    sceneRoot = std::make_unique<Node>(*this, "");
    sceneRoot->refreshLiveness();
}

App::~App() {
    // Components may still talk to services as they end, so the screen goes before everything else.
    unloadScreen();
    // Cleared here, while the log, the preferences and the scheduler still exist for a service
    // that uses them as it ends.
    services.clear();
}

void App::setScreenSleepNever() {
    neverSleep = true;
    window->setScreenSleepAllowed(false);
}

void App::setClipboardText(const std::string& text) {
    if (!window->setClipboardText(text)) logger.warning("Could not put the text on the clipboard");
}

bool App::openLink(const std::string& url) {
    // The check comes before the backend sees the address, so a refused one goes no further than
    // this warning.
    if (!isWebLink(url)) {
        logger.warning("Not opening a link that is not a plain http or https address");
        return false;
    }
    if (!window->openLink(url)) {
        logger.warning("Could not start the desktop's opener for a link");
        return false;
    }
    return true;
}

void App::sleepRealSeconds(double seconds) {
    window->sleepRealSeconds(seconds);
    // Only real time moves on; game time and the frame count stay as they were, so the sleep does
    // not advance anything measured in game time.
    frameClock.realTime += seconds;
}

// [Frame loop]

void App::step(double realSeconds) {
    // While this is set, `loadScreen` queues its request instead of replacing the tree under the
    // running callbacks.
    inFrame = true;
    frameBegan = std::chrono::steady_clock::now();
    frameIntervalAllowed = 0;
    ++frameClock.frameCount;
    frameClock.unscaledDeltaTime = realSeconds;
    // With a time scale of 0.5, a frame of 0.1 real seconds moves game time on by 0.05 and real
    // time by 0.1.
    frameClock.deltaTime = realSeconds * frameClock.timeScale;
    frameClock.time += frameClock.deltaTime;
    frameClock.realTime += realSeconds;

    window->pollEvents(*this);
    takeInput();

    if (!frameHooks.empty()) {
        // The ids are copied first because a hook may add or remove hooks and so move the vector's
        // elements. One added now waits for the next frame, and one removed by an earlier hook is
        // no longer found and is skipped.
        std::vector<HookId> hookIds;
        for (const auto& [id, hook] : frameHooks) hookIds.push_back(id);
        for (const HookId id : hookIds) {
            const auto found =
                std::find_if(frameHooks.begin(), frameHooks.end(), [&](const auto& h) { return h.first == id; });
            if (found == frameHooks.end()) continue;
            auto hook = found->second;  // the hook may remove itself
            hook();
        }
    }

    startPending();
    updateLive();
    scheduler.resumeDueTasks();
    scheduler.fireDueTimers();
    destroyPending();
    if (!pendingScreens.empty()) {
        // One request is taken a frame, after the destroys, so the new screen gets its start and
        // update steps before the next request can replace it.
        const std::string next = pendingScreens.front();
        pendingScreens.pop_front();
        replaceScreen(next);
    }
    inFrame = false;
    window->present(*this);
}

// The condition is tested before each frame and once more after the last, so a condition that
// already holds runs no frame, and a limit of 0 only tests it.
bool App::stepUntil(const std::function<bool()>& done, double frameSeconds, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        step(frameSeconds);
    }
    return done();
}

void App::run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    double rested = 0;
    while (!quitRequested()) {
        const auto now = Clock::now();
        // A frame after a long stall (a debugger, a dragged window) counts as a tenth of a second, so
        // card moves and waits do not jump; a rest the loop chose itself counts whole.
        const double seconds = std::min(std::chrono::duration<double>(now - last).count(), rested + 0.1);
        last = now;
        step(seconds);
        // Kept for the next turn's cap: after a chosen rest of 0.03 seconds, a measured gap of 0.5
        // counts as 0.13. If an event ends the wait early, the measured gap is the smaller value
        // and is used as it is.
        rested = secondsToRest(window->secondsStill());
        if (rested > 0) window->waitForEvents(rested);
    }
}

// Stillness reported by the window decides first; only when there is none does the interval
// allowed by this frame's motion count. Pending work then cancels the rest, and the scheduler's
// next due time shortens it.
double App::secondsToRest(double stillFor) const {
    double rest = std::min(stillFor, restingFrameSeconds);
    if (rest <= 0 && frameIntervalAllowed > 0) {
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameBegan).count();
        // The time already used by the frame is taken off: with 0.025 allowed and 0.010 spent,
        // 0.015 is left. A frame that overran gives a negative value, which the next test turns
        // into no rest.
        rest = std::min(frameIntervalAllowed - spent, restingFrameSeconds);
    }
    if (rest <= 0) return 0;
    // A drag follows the pointer frame by frame, and whatever was queued or asked for is taken at once.
    if (inputState.held || !inputState.queued.empty() || !pendingScreens.empty() || !startQueue.empty() ||
        destroyRequested)
        return 0;
    return std::min(rest, scheduler.realSecondsUntilDue());
}

void App::allowFrameInterval(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative values. Zero
    // has to stay out because it marks that nothing was asked for in this frame.
    if (!(seconds > 0)) return;
    frameIntervalAllowed = frameIntervalAllowed > 0 ? std::min(frameIntervalAllowed, seconds) : seconds;
}

App::HookId App::addFrameHook(std::function<void()> hook) {
    // Ids count upwards and are not handed out again, so removing a hook with an old id cannot hit
    // a newer one.
    const HookId id = nextHookId++;
    frameHooks.emplace_back(id, std::move(hook));
    return id;
}

void App::removeFrameHook(HookId id) {
    std::erase_if(frameHooks, [&](const auto& h) { return h.first == id; });
}

void App::takeInput() {
    // These three describe one frame only and are reset before the queue is read; `held` and
    // `position` carry over from earlier frames.
    inputState.pressedThisFrame = false;
    inputState.releasedThisFrame = false;
    inputState.keysThisFrame.clear();
    // Runs until the queue is empty, so an event queued by a handler during this loop is still
    // taken in this frame.
    while (!inputState.queued.empty()) {
        const Input::Event event = std::move(inputState.queued.front());
        inputState.queued.pop_front();
        switch (event.kind) {
            case Input::Event::Kind::press: {
                inputState.position = event.position;
                inputState.held = true;
                inputState.pressedThisFrame = true;
                const Vec3 world = screenToWorld(event.position);
                const PointerEvent pointer{event.position, world};
                pressedTarget = nullptr;
                Node* focusNode = nullptr;
                // The press goes to the nearest node, from the hit collider's upwards, that has an
                // active pointer target. A collider on a child can therefore serve a button on its
                // parent.
                if (BoxCollider2D* hit = firstHit({world.x, world.y})) {
                    for (Node* n = &hit->node(); n != nullptr && pressedTarget == nullptr; n = n->parent())
                        for (const auto& part : n->components())
                            if (part->isActiveAndEnabled() && dynamic_cast<PointerTarget*>(part.get()) != nullptr)
                                pressedTarget = n;
                    focusNode = &hit->node();
                }
                // Only a text field on the hit node itself takes the keyboard, not one further up.
                // Pressing the field that already has it keeps the edit going, while a press
                // anywhere else ends that edit, and all this happens before the pointer targets
                // hear of the press.
                auto* typing = focusNode != nullptr ? focusNode->getComponent<TextInput>() : nullptr;
                if (focusedText != nullptr && focusedText != typing) focusedText->endEdit();
                focusedText = typing != nullptr && typing->isActiveAndEnabled() ? typing : nullptr;
                if (pressedTarget != nullptr) {
                    // Walked by index, with the size read anew each time, because a handler may
                    // add components to the node and invalidate an iterator.
                    for (std::size_t i = 0; i < pressedTarget->components().size(); ++i) {
                        Component& part = *pressedTarget->components()[i];
                        if (auto* target = dynamic_cast<PointerTarget*>(&part); target && part.isActiveAndEnabled())
                            target->OnPointerDown(&pointer);
                    }
                }
                break;
            }
            case Input::Event::Kind::move: inputState.position = event.position; break;
            case Input::Event::Kind::release: {
                inputState.position = event.position;
                inputState.held = false;
                inputState.releasedThisFrame = true;
                // The release goes to the node that took the press, wherever the pointer is by
                // now. The pointer is cleared first, so each press is answered by one release at
                // most.
                Node* target = std::exchange(pressedTarget, nullptr);
                if (target == nullptr || target->isPendingDestroy()) break;
                const PointerEvent pointer{event.position, screenToWorld(event.position)};
                for (std::size_t i = 0; i < target->components().size(); ++i) {
                    Component& part = *target->components()[i];
                    if (auto* handler = dynamic_cast<PointerTarget*>(&part); handler && part.isActiveAndEnabled())
                        handler->OnPointerUp(&pointer);
                }
                break;
            }
            case Input::Event::Kind::text:
                if (focusedText != nullptr && focusedText->isActiveAndEnabled()) focusedText->insertText(event.text);
                break;
            case Input::Event::Kind::key:
                if (focusedText != nullptr && focusedText->isActiveAndEnabled()) focusedText->applyEditKey(event.key);
                break;
            case Input::Event::Kind::playKey:
                // Keys reach the game only while no active text field has the keyboard, so typing
                // does not also play.
                if (focusedText == nullptr || !focusedText->isActiveAndEnabled()) inputState.keysThisFrame.push_back(event.playKey);
                break;
        }
    }
}

namespace {

std::size_t indexOnNode(const Component& part) {
    const auto& parts = part.node().components();
    return static_cast<std::size_t>(
        std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.get() == &part; }) - parts.begin());
}

int depthOf(const Node* node) {
    int depth = 0;
    for (; node->parent() != nullptr; node = node->parent()) ++depth;
    return depth;
}

// Whether `a` comes before `b` in tree order (parent first, then the children in order), for two nodes
// of one tree: below the nearest node above both, the child that leads to `a` comes first among its
// siblings.
bool comesBefore(const Node& a, const Node& b) {
    const Node* x = &a;
    const Node* y = &b;
    // Both walks are brought to the same depth first: for depths 4 and 2, `x` climbs two levels.
    // If they meet there, one node is the other's ancestor or both are the same node.
    int depthX = depthOf(x);
    int depthY = depthOf(y);
    for (; depthX > depthY; --depthX) x = x->parent();
    for (; depthY > depthX; --depthY) y = y->parent();
    if (x == y) return x == &a && &a != &b;  // one lies above the other, and comes first
    // Climbing in step keeps the depths equal, so the loop ends at siblings, or at two roots whose
    // parents are both null.
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    const Node* parent = x->parent();
    if (parent == nullptr) return false;  // two trees: no order
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
        if (&parent->child(i) == x) return true;
        if (&parent->child(i) == y) return false;
    }
    return false;
}

// The order in which a walk of the tree meets components: tree order, then their order on a node.
bool comesBefore(const Component& a, const Component& b) {
    if (&a.node() != &b.node()) return comesBefore(a.node(), b.node());
    return indexOnNode(a) < indexOnNode(b);
}

}  // namespace

// The climb must also end at the current root: a node in a subtree that has been detached, or in
// another tree, is not reached even if its own flags look right.
bool App::reaches(const Node& node) const {
    const Node* n = &node;
    for (; n->parentNode != nullptr; n = n->parentNode)
        if (n->pendingDestroy || !n->liveInTree) return false;
    return n == sceneRoot.get() && !n->pendingDestroy && n->liveInTree;
}

// Scans the kind's list for the earliest component in tree order. The list itself has no useful
// order, since `noteDetached` moves its last entry into the gap.
Component* App::firstReachedOfKind(const ComponentKind* kind) const {
    const auto found = byKind.find(kind);
    if (found == byKind.end()) return nullptr;
    Component* first = nullptr;
    for (Component* part : found->second)
        if (reaches(part->node()) && (first == nullptr || comesBefore(*part, *first))) first = part;
    return first;
}

// A started component only affects who gets updates, so the update list is marked for rebuilding.
// One that has not started enters or leaves the start queue instead, so its `onStart` is still to
// come whenever it goes live.
void App::noteLiveness(Component& part, bool nowLive) {
    if (part.started) updateListStale = true;
    else if (nowLive) startQueue.push_back(&part);
    else std::erase(startQueue, &part);
    if (part.kind() == &componentKindOf<BoxCollider2D>) {
        auto* box = static_cast<BoxCollider2D*>(&part);
        if (nowLive) liveColliders.push_back(box);
        else std::erase(liveColliders, box);
    }
}

void App::noteAttached(Component& part) {
    if (part.kind() == nullptr) return;
    auto& list = byKind[part.kind()];
    part.kindSlot = list.size();
    list.push_back(&part);
}

// Removes in constant time by moving the last entry into the freed slot. With five entries and
// slot 1 going, the entry from slot 4 moves to slot 1, its `kindSlot` becomes 1, and four remain.
// When the component is itself the last, the copy changes nothing and the pop removes it.
void App::noteDetached(Component& part) {
    if (part.kind() == nullptr) return;
    auto& list = byKind[part.kind()];
    Component* last = list.back();
    list[part.kindSlot] = last;
    last->kindSlot = part.kindSlot;
    list.pop_back();
}

// Each pass starts what is queued at that moment, and an `onStart` may queue more for the next
// pass. The limit of 16 stops components that keep making others from holding up the frame; what
// is left waits in the queue for the next one.
void App::startPending() {
    // Components made live by another's onStart start in this same frame, before any update.
    for (int pass = 0; pass < 16 && !startQueue.empty(); ++pass) {
        // Those on nodes waiting to be destroyed stay in the queue, never to start.
        std::vector<Component*> pending;
        // The batch is taken out of the queue before any `onStart` runs, because those calls can
        // add to the queue or erase from it.
        std::erase_if(startQueue, [&](Component* part) {
            if (!reaches(part->node())) return false;
            pending.push_back(part);
            return true;
        });
        if (pending.empty()) return;
        if (pending.size() <= 8) {
            std::sort(pending.begin(), pending.end(), [](const Component* a, const Component* b) { return comesBefore(*a, *b); });
        } else {
            // Many at once (a screen being built): one walk meets them in order.
            pending.clear();
            visitNodes(
                [&](Node& node) {
                    for (const auto& part : node.parts)
                        if (part->live && !part->started) pending.push_back(part.get());
                    return false;
                },
                false);
        }
        for (Component* part : pending) {
            // An earlier `onStart` in the batch may have switched this one off. It has left the
            // queue already, and `noteLiveness` puts it back when it becomes live again.
            if (!part->live || part->started) continue;
            // Set before the call, so a change of liveness inside `onStart` is treated as that of
            // a started component and does not queue it a second time.
            part->started = true;
            std::erase(startQueue, part);  // if it stopped and became live again in this pass
            updateListStale = true;
            part->onStart();
        }
    }
}

void App::updateLive() {
    if (updateListStale) {
        updateList.clear();
        visitNodes(
            [&](Node& node) {
                for (const auto& part : node.parts)
                    if (part->live && part->started) updateList.push_back(part.get());
                return false;
            },
            false);
        updateListStale = false;
    }
    // The frame's updates go to the components as they were when the step began, whatever the updates
    // change; a copy of its own, in case an update steps a frame.
    std::vector<Component*> current;
    // Borrows the member's storage, so the frames need not allocate a new list each time. An
    // update that steps a nested frame finds the member empty and works on its own list; the
    // storage is handed back at the end.
    current.swap(updating);
    current.assign(updateList.begin(), updateList.end());
    // Liveness is tested again at each turn because an earlier update may have switched the
    // component off or destroyed its node. One that becomes live during this loop is not in the
    // copy and waits for a later frame.
    for (Component* part : current)
        if (part->live && !part->owner->pendingDestroy) part->onUpdate();
    current.swap(updating);
}

namespace {

// The nodes waiting to be destroyed, in tree order, each without the subtree it takes along.
void collectDoomed(Node& node, std::vector<Node*>& doomed) {
    for (std::size_t i = 0; i < node.childCount(); ++i) {
        Node& kid = node.child(i);
        // The walk does not go below a doomed node, so no node in the list lies under another, and
        // freeing one cannot leave a later entry dangling.
        if (kid.isPendingDestroy()) doomed.push_back(&kid);
        else collectDoomed(kid, doomed);
    }
}

}  // namespace

void App::destroyPending() {
    // A component's onDestroy may destroy further nodes; keep going until none is left. The walk runs
    // only in a frame in which something was destroyed.
    for (int pass = 0; pass < 64 && destroyRequested; ++pass) {
        // Cleared before the walk, so a destroy asked for by an `onDestroy` sets it again and
        // brings another pass. If the passes run out, the flag stays set and the next frame
        // carries on.
        destroyRequested = false;
        std::vector<Node*> doomed;
        collectDoomed(*sceneRoot, doomed);
        if (doomed.empty()) return;
        for (Node* node : doomed) {
            // Both pointers are dropped if they lead into the subtree about to go; otherwise the
            // next release or key would reach freed memory.
            if (pressedTarget != nullptr && (pressedTarget == node || pressedTarget->isDescendantOf(*node)))
                pressedTarget = nullptr;
            if (focusedText != nullptr &&
                (&focusedText->node() == node || focusedText->node().isDescendantOf(*node)))
                focusedText = nullptr;
            // Components end while the node still hangs in the tree. Detaching then hands over
            // ownership, and the subtree is freed as `owned` leaves scope.
            node->endComponents();
            std::unique_ptr<Node> owned = node->detachFromParent();
        }
    }
}

// [Screens]

void App::registerScreen(std::string name, ScreenBuilder builder) { screenBuilders[std::move(name)] = std::move(builder); }

void App::loadScreen(const std::string& name) {
    // Only the very first screen is built at once. With a screen already loaded, a request made
    // between frames waits for the end of the next step.
    if (!inFrame && screenName.empty()) {
        replaceScreen(name);
        return;
    }
    // The same screen asked for twice in a row is one load; another one waits its turn, so every screen
    // asked for is built and started, one a frame, in order.
    if (pendingScreens.empty() || pendingScreens.back() != name) pendingScreens.push_back(name);
}

void App::loadScreenNow(const std::string& name) { replaceScreen(name); }

// The components end while the root is still in place, and only then is the tree freed. Without a
// tree it just clears the two pointers.
void App::unloadScreen() {
    pressedTarget = nullptr;
    focusedText = nullptr;
    if (!sceneRoot) return;
    sceneRoot->endComponents();
    sceneRoot.reset();
}

void App::replaceScreen(const std::string& name) {
    // Looked up before anything is unloaded, so an unknown name leaves the present screen running.
    const auto builder = screenBuilders.find(name);
    if (builder == screenBuilders.end()) {
        logger.warning("No screen named \"" + name + "\"; staying on \"" + screenName + "\"");
        return;
    }
    unloadScreen();
    // Name and frame number are set before the builder runs, so code it calls already sees the new
    // screen as the active one.
    screenName = name;
    screenLoadFrame = frameClock.frameCount;
    sceneRoot = std::make_unique<Node>(*this, name);
    sceneRoot->refreshLiveness();
    builder->second(*this, *sceneRoot);
}

// [Lookups]

Node* App::findNode(std::string_view name, bool includeInactive) const {
    Node* found = nullptr;
    visitNodes(
        [&](Node& node) {
            // The root carries the screen's own name and is left out, so a search for that name
            // finds only a node within the screen.
            if (node.name() == name && &node != sceneRoot.get()) found = &node;
            return found != nullptr;
        },
        includeInactive);
    return found;
}

std::vector<Node*> App::findNodesWithPrefix(std::string_view prefix, bool includeInactive) const {
    std::vector<Node*> found;
    visitNodes(
        [&](Node& node) {
            if (&node != sceneRoot.get() && node.nameStartsWith(prefix)) found.push_back(&node);
            return false;
        },
        includeInactive);
    return found;
}

std::vector<BoxCollider2D*> App::overlapPoint(Vec2 world) const {
    struct Hit {
        BoxCollider2D* collider;
        float depth;
    };
    std::vector<Hit> hits;
    // Goes through the live colliders instead of the tree. The point is tested first, and only
    // boxes that contain it pay for the climb to the root.
    for (BoxCollider2D* box : liveColliders)
        if (box->containsWorldPoint(world) && reaches(box->node()))
            hits.push_back({box, box->node().worldPosition().z});
    // Nearest first; at one depth the latest in tree order, and on one node the first added.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        const Node& nodeA = a.collider->node();
        const Node& nodeB = b.collider->node();
        // The arguments are swapped on purpose: at equal depth the later node in tree order sorts
        // first. Depth goes before that, so a box at z -2 comes ahead of one at 0.
        if (&nodeA != &nodeB) return comesBefore(nodeB, nodeA);
        return indexOnNode(*a.collider) < indexOnNode(*b.collider);
    });
    std::vector<BoxCollider2D*> result;
    for (const Hit& hit : hits) result.push_back(hit.collider);
    return result;
}

BoxCollider2D* App::firstHit(Vec2 world) const {
    const auto hits = overlapPoint(world);
    return hits.empty() ? nullptr : hits.front();
}

Vec3 App::screenToWorld(Vec2 screenPosition) const {
    if (const MainView* view = findFirstActive<MainView>()) return view->screenToWorld(screenPosition);
    // Without a main view, the screen's height spans 10 world units around a centre at the origin,
    // with y pointing up. On 1080 x 1920, the point (540, 960) maps to (0, 0) and the corner
    // (1080, 0) to (2.8125, 5).
    const float k = 10.0f / settings.screenSize.y;
    return {(screenPosition.x - settings.screenSize.x / 2) * k, (settings.screenSize.y / 2 - screenPosition.y) * k, 0};
}

}  // namespace engine
