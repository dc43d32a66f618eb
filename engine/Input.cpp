/*
 * Appends injected events to one queue, so pointer, text and key events keep their order of
 * arrival; the state getters don't change here. Fields that an event's kind doesn't use are left
 * empty.
 */
#include "engine/Input.h"

namespace engine {

void Input::pressPointer(Vec2 p) { queued.push_back({Event::Kind::press, p, {}, {}, {}}); }
void Input::movePointer(Vec2 p) { queued.push_back({Event::Kind::move, p, {}, {}, {}}); }
void Input::releasePointer(Vec2 p) { queued.push_back({Event::Kind::release, p, {}, {}, {}}); }
void Input::typeText(std::string utf8) { queued.push_back({Event::Kind::text, {}, std::move(utf8), {}, {}}); }
void Input::pressEditKey(EditKey key) { queued.push_back({Event::Kind::key, {}, {}, key, {}}); }
void Input::pressKey(Key key, bool shift) { queued.push_back({Event::Kind::playKey, {}, {}, {}, {key, shift}}); }

}  // namespace engine
