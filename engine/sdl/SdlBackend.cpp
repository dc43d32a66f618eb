#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/App.h"
#include "engine/sdl/CardPainter.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/LinkOpener.h"
#include "engine/sdl/SceneDrawer.h"
#include "engine/sdl/SoundOutput.h"

namespace engine::sdl {
namespace {

constexpr Vec2 designArea{1080, 1920};
constexpr double frameSeconds = 1.0 / 60;

std::optional<EditKey> editKeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE: return EditKey::backspace;
        case SDLK_DELETE: return EditKey::deleteForward;
        case SDLK_LEFT: return EditKey::left;
        case SDLK_RIGHT: return EditKey::right;
        case SDLK_HOME: return EditKey::home;
        case SDLK_END: return EditKey::end;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return EditKey::enter;
        default: return std::nullopt;
    }
}

// The keys of keyboard play; a held key repeats only where repeating makes sense (moving the cursor).
std::optional<Key> playKeyOf(SDL_Keycode key, bool repeat) {
    switch (key) {
        case SDLK_LEFT: return Key::left;
        case SDLK_RIGHT: return Key::right;
        case SDLK_UP: return Key::up;
        case SDLK_DOWN: return Key::down;
        case SDLK_TAB: return Key::tab;
        default: break;
    }
    if (repeat) return std::nullopt;
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::enter;
        case SDLK_SPACE: return Key::space;
        case SDLK_BACKSPACE: return Key::backspace;
        case SDLK_ESCAPE: return Key::escape;
        case SDLK_h: return Key::hint;
        default: return std::nullopt;
    }
}

// A portrait window as tall as the display comfortably allows, never larger than the design area.
void defaultWindowSize(int& width, int& height) {
    SDL_Rect usable{0, 0, 1080, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    height = std::clamp(static_cast<int>(usable.h * 0.9), 480, static_cast<int>(designArea.y));
    width = static_cast<int>(std::lround(height * designArea.x / designArea.y));
    if (width > usable.w * 0.95) {
        width = std::max(270, static_cast<int>(usable.w * 0.95));
        height = static_cast<int>(std::lround(width * designArea.y / designArea.x));
    }
}

// Whether the machine has a graphics device at all: a DRM node (any card with a kernel driver) or NVIDIA's
// own. Without one every OpenGL is drawn on the processor, and merely making one loads it (tens of MB).
bool hasGraphicsDevice() {
    std::error_code failed;
    if (std::filesystem::exists("/dev/nvidia0", failed)) return true;
    for (std::filesystem::directory_iterator it("/dev/dri", failed), end; !failed && it != end; it.increment(failed)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("card") || name.starts_with("renderD")) return true;
    }
    return false;
}

// The name of the OpenGL implementation behind the renderer just made, when it draws on the processor:
// Mesa's llvmpipe, softpipe or swrast, or another software rasteriser. Such an OpenGL is several times
// slower than SDL's own software renderer and holds far more memory. Empty for a graphics card's.
std::string softwareOpenGlName(const std::string& rendererName) {
    if (!rendererName.starts_with("opengl")) return {};
    // The renderer left its context current; glGetString is in every OpenGL.
    using GetString = const unsigned char* (*)(unsigned int);
    auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return {};
    constexpr unsigned int glRenderer = 0x1F01;
    const unsigned char* text = getString(glRenderer);
    if (text == nullptr) return {};
    const std::string name(reinterpret_cast<const char*>(text));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (lower.find(soft) != std::string::npos) return name;
    return {};
}

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

struct SdlBackend::State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string rendererName;
    bool vsync = false;
    bool pacing = true;
    std::unique_ptr<Fonts> fonts;
    std::unique_ptr<SceneDrawer> drawer;
    LinkOpener links;
    std::unique_ptr<SoundOutput> sound;  // none: the game is silent
    std::string whySilent;               // said once in the device's log, then cleared
    std::string rendererNote;            // why the renderer is not the one asked for; said once, then cleared

    bool closed = false;
    std::deque<SDL_Event> waiting;  // events held back for the next frame
    bool textInputOn = false;
    Uint64 lastFrameEnd = 0;
    bool redrawWanted = true;   // the window lost what it showed (uncovered, resized, shown again)
    double still = 0;           // what the last frame left stays for this long unless the scene changes

    // [Pointer] the mouse's left button or one finger, whichever pressed first
    bool mouseHeld = false;
    std::optional<SDL_FingerID> finger;
    Vec2 lastPointer{};

    ~State() {
        sound.reset();
        drawer.reset();
        fonts.reset();
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        if (TTF_WasInit() != 0) TTF_Quit();
        SDL_Quit();
    }

    Letterbox letterbox(Vec2 design) const {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return Letterbox::fit(w, h, design);
    }

    // Window coordinates (what mouse events carry) to design pixels, through the drawable size, which
    // differs from the window size on a high-density display.
    Vec2 fromWindow(float x, float y, Vec2 design) const {
        int windowW = 1;
        int windowH = 1;
        SDL_GetWindowSize(window, &windowW, &windowH);
        const Letterbox box = letterbox(design);
        return box.toDesign(x * box.outputWidth / std::max(windowW, 1), y * box.outputHeight / std::max(windowH, 1));
    }

    // A window wider than tall lays the design area on its side, so that the screens use its width.
    void turnToTheWindow(App& app) const {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const Vec2 area = app.screenSize();
        const bool wide = w > h;
        if (wide != (area.x > area.y)) app.setScreenSize({area.y, area.x});
    }

    Vec2 fromTouch(float x, float y, Vec2 design) const {
        const Letterbox box = letterbox(design);
        return box.toDesign(x * box.outputWidth, y * box.outputHeight);
    }
};

std::unique_ptr<SdlBackend> SdlBackend::open(const WindowOptions& options) {
    auto state = std::make_unique<State>();
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A screen saver is the device's own business until the game asks it to stay awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL falls back on its offscreen driver when no display answers, which would run the game in a
    // window nobody sees; unless a driver is asked for by name, only a real display will do.
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    if (!driverChosen) {
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
            throw DisplayUnavailable("no display available (DISPLAY is not set)");
        // Over an empty SDL_VIDEODRIVER too, which SDL would read as "try every driver".
        if (!isSet("WAYLAND_DISPLAY")) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw DisplayUnavailable("no display available (the X server cannot be reached: " + std::string(SDL_GetError()) + ")");
    if (const char* driver = SDL_GetCurrentVideoDriver(); !driverChosen && driver != nullptr &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy"))
        throw DisplayUnavailable("no display available (the display cannot be reached)");
    if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    // A machine without sound still plays the game, silently.
    state->sound = SoundOutput::open(state->whySilent);

    int width = options.width;
    int height = options.height;
    if (width <= 0 || height <= 0) defaultWindowSize(width, height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    state->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (state->window == nullptr)
        throw DisplayUnavailable(std::string("the display refused the window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(state->window, 180, 320);

    // SDL's software renderer would otherwise hand its finished frames to an OpenGL texture when the
    // system has one, which on a machine without a graphics card is a second software renderer.
    bool software = options.softwareRenderer;
    if (!software && !hasGraphicsDevice()) {
        software = true;
        state->rendererNote = "No graphics device (/dev/dri); drawing with the software renderer";
    }
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!software)
        state->renderer = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (state->renderer != nullptr) {
        // Without a graphics card the accelerated renderer is an OpenGL drawn on the processor: SDL's own
        // software renderer draws the same frames in a fraction of the time.
        SDL_RendererInfo made{};
        SDL_GetRendererInfo(state->renderer, &made);
        if (const std::string soft = softwareOpenGlName(made.name != nullptr ? made.name : ""); !soft.empty()) {
            state->rendererNote = "OpenGL is drawn by the processor (" + soft + "); drawing with the software renderer";
            SDL_DestroyRenderer(state->renderer);
            state->renderer = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (state->renderer == nullptr) state->renderer = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_SOFTWARE);
    if (state->renderer == nullptr) throw DisplayUnavailable(std::string("no renderer for the window: ") + SDL_GetError());
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(state->renderer, &info);
    state->rendererName = info.name != nullptr ? info.name : "unknown";
    state->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    state->pacing = options.framePacing;

    // SDL starts taking text as soon as video starts; fields ask for it when they get the keyboard.
    SDL_StopTextInput();
    SDL_EnableScreenSaver();

    state->fonts = std::make_unique<Fonts>(findDejaVuFonts());
    state->drawer = std::make_unique<SceneDrawer>(*state->renderer, *state->fonts);
    const float scale = state->letterbox(designArea).scale;
    state->drawer->paintPictures(static_cast<int>(std::lround(cardDesignWidth * scale)),
                                 static_cast<int>(std::lround(cardDesignHeight * scale)));
    if (state->rendererName == "software") state->drawer->fillDirectly(state->window);
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(state)));
}

SdlBackend::SdlBackend(std::unique_ptr<State> s) : state(std::move(s)) {}

SdlBackend::~SdlBackend() = default;

bool SdlBackend::closeRequested() const { return state->closed; }

void SdlBackend::setScreenSleepAllowed(bool allowed) {
    if (allowed) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

bool SdlBackend::setClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

bool SdlBackend::openLink(const std::string& url) { return state->links.open(url); }

void SdlBackend::playSound(Sound sound) {
    if (state->sound) state->sound->play(sound);
}

bool SdlBackend::soundAvailable() const { return state->sound != nullptr; }

void SdlBackend::setSuitColours(const SuitColours& colours) { state->drawer->setSuitColours(colours); }

float SdlBackend::textWidth(const std::string& text, float size, bool bold) const {
    int width = 0;
    int height = 0;
    const int pixels = std::max(1, static_cast<int>(std::lround(size)));
    if (text.empty() || TTF_SizeUTF8(state->fonts->font(pixels, bold), text.c_str(), &width, &height) != 0) return 0;
    return static_cast<float>(width) * size / static_cast<float>(pixels);
}

void SdlBackend::sleepRealSeconds(double seconds) {
    if (seconds > 0) SDL_Delay(static_cast<Uint32>(std::lround(seconds * 1000)));
}

void SdlBackend::setFramePacing(bool on) { state->pacing = on; }

void SdlBackend::redrawNextFrame() { state->redrawWanted = true; }

double SdlBackend::secondsStill() const { return state->still; }

void SdlBackend::waitForEvents(double seconds) {
    // An event held back for the next frame (a release after its press) is already waiting.
    if (!state->waiting.empty() || seconds <= 0) return;
    // Whole milliseconds, rounded up: waking a little early would only find nothing due yet.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
}

std::string SdlBackend::describe() const {
    const Letterbox box = state->letterbox(designArea);
    return state->rendererName + " " + std::to_string(box.outputWidth) + "x" + std::to_string(box.outputHeight);
}

void SdlBackend::pollEvents(App& app) {
    State& s = *state;
    if (!s.rendererNote.empty()) {
        app.log().line(s.rendererNote);
        s.rendererNote.clear();
    }
    if (!s.whySilent.empty()) {
        app.log().line("Sound is off: " + s.whySilent);
        s.whySilent.clear();
    }
    const bool wantText = app.focusedTextInput() != nullptr;
    if (wantText != s.textInputOn) {
        s.textInputOn = wantText;
        if (wantText) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) s.waiting.push_back(event);

    s.turnToTheWindow(app);
    const Vec2 design = app.screenSize();
    Input& input = app.input();
    bool pressedThisFrame = false;
    const auto press = [&](Vec2 at) {
        input.pressPointer(at);
        s.lastPointer = at;
        pressedThisFrame = true;
    };
    const auto release = [&](Vec2 at) {
        input.releasePointer(at);
        s.lastPointer = at;
    };
    while (!s.waiting.empty()) {
        const SDL_Event e = s.waiting.front();
        // A release in the same frame as its press waits for the next frame, so that every tap is seen
        // held for at least one frame, however quick the hand or the test.
        const bool isRelease = (e.type == SDL_MOUSEBUTTONUP && e.button.which != SDL_TOUCH_MOUSEID) || e.type == SDL_FINGERUP;
        if (isRelease && pressedThisFrame) break;
        s.waiting.pop_front();
        switch (e.type) {
            case SDL_QUIT: s.closed = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.closed = true;
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    s.redrawWanted = true;
                // A press that was under way when the window lost the pointer ends where it was last seen.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && (s.mouseHeld || s.finger)) {
                    s.mouseHeld = false;
                    s.finger.reset();
                    release(s.lastPointer);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || s.mouseHeld || s.finger) break;
                s.mouseHeld = true;
                press(s.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), design));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouseHeld) break;
                s.lastPointer = s.fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), design);
                input.movePointer(s.lastPointer);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !s.mouseHeld) break;
                s.mouseHeld = false;
                release(s.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), design));
                break;
            case SDL_FINGERDOWN:
                if (s.finger || s.mouseHeld) break;
                s.finger = e.tfinger.fingerId;
                press(s.fromTouch(e.tfinger.x, e.tfinger.y, design));
                break;
            case SDL_FINGERMOTION:
                if (!s.finger || *s.finger != e.tfinger.fingerId) break;
                s.lastPointer = s.fromTouch(e.tfinger.x, e.tfinger.y, design);
                input.movePointer(s.lastPointer);
                break;
            case SDL_FINGERUP:
                if (!s.finger || *s.finger != e.tfinger.fingerId) break;
                s.finger.reset();
                release(s.fromTouch(e.tfinger.x, e.tfinger.y, design));
                break;
            case SDL_TEXTINPUT:
                if (app.focusedTextInput() != nullptr) input.typeText(e.text.text);
                break;
            case SDL_KEYDOWN:
                if (app.focusedTextInput() == nullptr) {
                    if (const auto key = playKeyOf(e.key.keysym.sym, e.key.repeat != 0))
                        input.pressKey(*key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
                    break;
                }
                if (const auto key = editKeyOf(e.key.keysym.sym)) input.pressEditKey(*key);
                break;
            default: break;
        }
    }
}

void SdlBackend::present(App& app) {
    State& s = *state;
    const Letterbox box = s.letterbox(app.screenSize());

    // A frame that would draw what the window already shows is not drawn at all.
    const bool changed = s.drawer->prepare(app, box, SDL_GetTicks());
    const bool drawn = changed || s.redrawWanted;
    // The software renderer draws into the window's own pixels, which keep the last frame: only what
    // differs from it is drawn and sent to the display, past the renderer's present and its vsync.
    const bool inPlace = changed && !s.redrawWanted && s.rendererName == "software" && s.drawer->changesFound();
    if (inPlace) {
        const std::vector<SDL_Rect>& changes = s.drawer->renderChanges();
        SDL_RenderFlush(s.renderer);
        if (!changes.empty()) SDL_UpdateWindowSurfaceRects(s.window, changes.data(), static_cast<int>(changes.size()));
    } else if (drawn) {
        // The bars beside the design area; the area itself is painted whole by the drawer.
        SDL_RenderSetClipRect(s.renderer, nullptr);
        SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
        const SDL_Rect area = box.area();
        const SDL_Rect bars[] = {{0, 0, box.outputWidth, area.y},
                                 {0, area.y + area.h, box.outputWidth, box.outputHeight - area.y - area.h},
                                 {0, area.y, area.x, area.h},
                                 {area.x + area.w, area.y, box.outputWidth - area.x - area.w, area.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(s.renderer, &bar);
        s.drawer->render();
        SDL_RenderPresent(s.renderer);
        s.redrawWanted = false;
    }
    s.still = changed ? 0 : s.drawer->secondsUntilChange();

    // With vsync the present waits for the display, but a driver may claim vsync and not wait: a frame far
    // quicker than any display is held back too, though never so long that it would miss a real vsync.
    // A frame not presented by the renderer has no vsync to wait for.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const double shortest = s.vsync && drawn && !inPlace ? frameSeconds / 2 : frameSeconds;
    if (s.pacing && s.lastFrameEnd != 0) {
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - s.lastFrameEnd) / static_cast<double>(frequency);
        if (spent < shortest) SDL_Delay(static_cast<Uint32>((shortest - spent) * 1000));
    }
    s.lastFrameEnd = SDL_GetPerformanceCounter();
}

}  // namespace engine::sdl
