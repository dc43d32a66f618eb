#pragma once
// ShareSheet: the phone's native sheet for passing a text to another app. Only Android and iOS have one;
// the game offers sharing there only, and a desktop device has no ShareSheet service at all.

#include <functional>
#include <string>

namespace services {

// How a share ended, as the sheet reports it.
enum class ShareResult { Completed, Cancelled, Failed };

const char* shareResultName(ShareResult result);

class ShareSheet {
public:
    using Finished = std::function<void(ShareResult result, const std::string& chosenApp)>;
    virtual ~ShareSheet() = default;
    // Opens the sheet with the text; `finished` is called once, later, on the frame thread.
    virtual void share(const std::string& text, Finished finished) = 0;
};

}  // namespace services
