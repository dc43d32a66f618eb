#pragma once
// TextInput: a one-line text field. A press on it gives it the keyboard; typed text goes in at the
// caret, one character at a time through the input check (which may change a character, or refuse it
// by returning 0), up to `characterLimit` characters. Editing keys move the caret and delete.
// onValueChanged reports every change of the text; onEndEdit reports the text when the field loses
// the keyboard or Enter is pressed. Text is UTF-8; the caret counts characters, not bytes.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/TextLabel.h"

namespace engine {

class TextInput final : public Behaviour<TextInput>, public PointerTarget {
public:
    const std::string& text() const { return content; }
    // Replaces the text (the caret goes to its end) and reports the change.
    void setText(std::string value);
    void setTextWithoutNotify(std::string value);
    std::size_t caret() const { return caretIndex; }
    bool isFocused() const;

    std::function<char32_t(const std::string& textSoFar, std::size_t caret, char32_t typed)> inputCheck;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    std::size_t characterLimit = 0;  // = 0 // no limit
    std::string placeholder;
    bool interactable = true;

    void insertText(const std::string& utf8);
    void applyEditKey(EditKey key);
    void endEdit();

    void OnPointerDown(const PointerEvent*) override {}
    void OnPointerUp(const PointerEvent*) override {}

private:
    void changed();

    std::string content;
    std::size_t caretIndex = 0;
};

// UTF-8 helpers shared by text fields and the renderer.
std::u32string decodeUtf8(const std::string& text);
std::string encodeUtf8(const std::u32string& text);

}  // namespace engine
