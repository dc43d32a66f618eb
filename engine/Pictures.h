#pragma once
// Pictures: the picture handles of one device.
//
// A picture is a handle with a name. Headless, the handle is all there is (tests ask which picture a
// card shows); a windowed backend gives each handle its pixels, painted from code at start-up.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PictureId {
    std::uint32_t value = 0;  // 0: no picture
    explicit operator bool() const { return value != 0; }
    friend bool operator==(PictureId, PictureId) = default;
};

class Pictures {
public:
    PictureId create(std::string name) {
        names.push_back(std::move(name));
        return PictureId{static_cast<std::uint32_t>(names.size())};
    }
    // The name the picture was created with; empty for no picture.
    const std::string& name(PictureId id) const {
        static const std::string none;
        return id.value == 0 || id.value > names.size() ? none : names[id.value - 1];
    }
    std::size_t count() const { return names.size(); }

private:
    std::vector<std::string> names;
};

}  // namespace engine
