#pragma once
// PageShareSheet: the share sheet of a browser that has one (navigator.share, a phone's browser mostly),
// behind the game's ShareSheet. The page gives itself one only where the browser offers it. The outcome
// comes back from the page's promise and is handed on at the next frame, on the frame thread.

#include <deque>
#include <memory>

#include "engine/App.h"
#include "services/ShareSheet.h"

namespace web {

class PageShareSheet final : public services::ShareSheet {
public:
    explicit PageShareSheet(engine::App& device);
    ~PageShareSheet() override;
    PageShareSheet(const PageShareSheet&) = delete;
    PageShareSheet& operator=(const PageShareSheet&) = delete;

    void share(const std::string& text, Finished finished) override;
    // From the page: 0 shared, 1 cancelled, anything else failed.
    void finishedOnPage(int result);

private:
    void deliver();

    engine::App& device;
    engine::App::HookId hook = 0;
    std::deque<Finished> waiting;               // in the order the shares were asked
    std::deque<services::ShareResult> results;  // come, not yet handed on
};

// Gives the device a share sheet when the browser has one.
void provideShareSheet(engine::App& device);

}  // namespace web
