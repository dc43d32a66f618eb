/*
 * Passes shares to the page and brings their outcomes back through two queues. share() queues the
 * callback, page.js later reports through pellandry_share_finished(), and a frame hook runs
 * deliver(), which pairs results with callbacks purely by order.
 */
#include "apps/web/PageShareSheet.h"

#include <emscripten.h>

extern "C" {
// page.js
int pellandry_page_has_share_sheet();
void pellandry_page_share(web::PageShareSheet* sheet, const char* text);

EMSCRIPTEN_KEEPALIVE void pellandry_share_finished(web::PageShareSheet* sheet, int result) {
    if (sheet != nullptr) sheet->finishedOnPage(result);
}
}

namespace web {

PageShareSheet::PageShareSheet(engine::App& owner) : device(owner) {
    hook = device.addFrameHook([this] { deliver(); });
}

// The hook captures this, so it must not outlive the sheet.
PageShareSheet::~PageShareSheet() { device.removeFrameHook(hook); }

void PageShareSheet::share(const std::string& text, Finished finished) {
    waiting.push_back(std::move(finished));
    pellandry_page_share(this, text.c_str());
}

void PageShareSheet::finishedOnPage(int result) {
    // With one share waiting and one result already queued, 1 <= 1 drops a second report.
    if (waiting.size() <= results.size()) return;  // no share asked that is still to finish
    results.push_back(result == 0   ? services::ShareResult::Completed
                      : result == 1 ? services::ShareResult::Cancelled
                                    : services::ShareResult::Failed);
}

void PageShareSheet::deliver() {
    while (!results.empty() && !waiting.empty()) {
        const services::ShareResult result = results.front();
        results.pop_front();
        // Both entries leave their queues before the callback runs, so a callback may call share()
        // again.
        Finished finished = std::move(waiting.front());
        waiting.pop_front();
        // The browser names no app it shared with.
        if (finished) finished(result, "");
    }
}

void provideShareSheet(engine::App& device) {
    if (pellandry_page_has_share_sheet() != 0) device.provide<services::ShareSheet>(std::make_shared<PageShareSheet>(device));
}

}  // namespace web
