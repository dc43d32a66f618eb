// pellandry in a browser page: one device on the page's canvas, the menu screen first. The page's frame
// loop (engine/web/canvas.js) calls in through the functions below with the device it was started with.

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "apps/web/PageAddress.h"
#include "apps/web/PageMatchShelf.h"
#include "apps/web/PageShareSheet.h"
#include "apps/web/SceneReport.h"
#include "engine/App.h"
#include "engine/web/PageStorage.h"
#include "engine/web/WebBackend.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace {

struct PageDevice {
    engine::web::WebBackend* backend;
    engine::App app;
    std::string scene;  // the last report, kept for the page to read

    explicit PageDevice(std::unique_ptr<engine::web::WebBackend> window)
        : backend(window.get()), app(options(), std::move(window)) {}

    static engine::AppOptions options() {
        engine::AppOptions appOptions;
        appOptions.platformName = "Web";
        // The page has the profile to itself by now: one-tab.js starts the game only in the tab holding it.
        appOptions.preferencePlace = [](engine::Log&) { return engine::web::pageStorage(); };
        return appOptions;
    }
};

}  // namespace

extern "C" {

void pellandry_page_start(PageDevice* device);
void pellandry_page_watch_fragment(PageDevice* device);

// One frame of `seconds`; returns how long the page may rest before the next one.
EMSCRIPTEN_KEEPALIVE double pellandry_web_frame(PageDevice* device, double seconds) {
    try {
        device->app.step(seconds);
        return device->app.secondsToRest(device->backend->secondsStill());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellandry: %s\n", error.what());
        return engine::App::restingFrameSeconds;
    }
}

EMSCRIPTEN_KEEPALIVE void pellandry_web_pointer(PageDevice* device, int kind, float x, float y) {
    if (kind < 0 || kind > 2) return;
    device->backend->queuePointer(static_cast<engine::web::WebBackend::PointerKind>(kind), x, y);
}

EMSCRIPTEN_KEEPALIVE void pellandry_web_key(PageDevice* device, int key, int shift) {
    if (key < static_cast<int>(engine::web::PageKey::backspace) || key > static_cast<int>(engine::web::PageKey::hint)) return;
    device->backend->queueKey(static_cast<engine::web::PageKey>(key), shift != 0);
}

// A character typed, as UTF-8; the page sends one at a time.
EMSCRIPTEN_KEEPALIVE void pellandry_web_text(PageDevice* device, const char* utf8) {
    constexpr std::size_t mostBytes = 16;
    if (utf8 == nullptr) return;
    std::string text(utf8, strnlen(utf8, mostBytes + 1));
    if (text.empty() || text.size() > mostBytes) return;
    device->backend->queueText(std::move(text));
}

EMSCRIPTEN_KEEPALIVE void pellandry_web_resized(PageDevice* device) { device->backend->redrawNextFrame(); }

// What the page shows, as JSON (for its tests); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* pellandry_web_scene(PageDevice* device) {
    device->scene = web::sceneReport(device->app, device->backend->designAreaNow(device->app));
    return device->scene.c_str();
}

// The page's fragment changed (an invitation link opened in the tab that already plays): followed as at
// the start, when the menu screen is up.
EMSCRIPTEN_KEEPALIVE void pellandry_web_fragment_changed(PageDevice* device) { web::followPageAddress(device->app); }

}  // extern "C"

int main() {
    // The page keeps the device for as long as it is open: the runtime stays alive after main returns.
    auto* device = new PageDevice(std::make_unique<engine::web::WebBackend>());
    // The house banners as on the desktop, from the list banners.js fetched beside the page.
    screens::DeviceOptions options;
    options.ads = true;
    options.houseBannerFolders = {"/ads"};
    screens::setUpDevice(device->app, options);
    device->app.provide<records::MatchShelf>(web::pageMatchShelf());
    web::provideShareSheet(device->app);
    web::connectToPageRelay(device->app);
    device->app.loadScreen(screens::menuScreen);
    web::followPageAddress(device->app);
    pellandry_page_watch_fragment(device);
    pellandry_page_start(device);
    return 0;
}
