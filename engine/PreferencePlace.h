#pragma once
// PreferencePlace: where a device's preference store keeps its text (a JSON object, the same everywhere):
// prefs.json in the profile on the desktop, the browser's storage in a page. The store reads and checks the
// text; the place only holds it, whole.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ProfileFile.h"

namespace engine {

class Log;

class PreferencePlace {
public:
    virtual ~PreferencePlace() = default;

    // The place as a message names it: "/home/ann/.local/share/pellandry/prefs.json" (name), "Preferences
    // file /home/ann/.local/share/pellandry/prefs.json" (described).
    virtual std::string name() const = 0;
    virtual std::string described() const = 0;
    // The text, at most maxProfileFileBytes; refused with the reason when it cannot be used.
    virtual ProfileFileRead read() = 0;
    // Puts `text` in place of the old text at once: a reader finds the old text or the new one, never a mix.
    // Empty, or what went wrong.
    virtual std::string write(const std::string& text) = 0;

    // What keepAside did: the new place's name, or why it could not be done.
    struct Kept {
        std::string name;
        std::string problem;
    };
    // Keeps the text as it is now under a new name tagged `tag`, never over another one; `move` takes it
    // away from here (a text that cannot be read), otherwise it is copied (entries that could not be taken).
    virtual Kept keepAside(std::string_view tag, bool move) = 0;
};

// prefs.json of a profile: written to a temporary beside it and renamed into place; temporaries left by
// saves that did not finish are cleared as it is made (the profile is this process's alone by then).
std::unique_ptr<PreferencePlace> preferenceFile(std::filesystem::path file, Log& log);

}  // namespace engine
