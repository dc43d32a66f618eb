/*
 * Converts between UTF-8 and code points, and edits a text field with them. The field stores UTF-8
 * but counts its caret in characters, so each edit decodes the content, changes the character
 * string and encodes it back. Edits update content and caret before changed() reports, so a
 * callback sees both in step.
 */
#include "engine/TextInput.h"

#include "engine/App.h"

namespace engine {

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many bytes follow; -1 marks a byte that can't start a
        // character.
        int extra = byte < 0x80 ? 0 : (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : -1;
        // For a multi-byte character this tests whether its last byte would lie past the end of
        // the text.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(U'\uFFFD');  // a broken sequence stands as one replacement character
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 A9, C3 & 1F is 3, and (3 << 6) | 29
        // gives E9.
        char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
        bool broken = false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) broken = true;
            point = (point << 6) | (next & 0x3F);
        }
        if (broken) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so what follows is read afresh: C3 41 gives a
            // replacement character and then 'A'.
            ++i;
            continue;
        }
        out.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Uses one byte below 80 hex, two below 800, three below 10000 and four from there on, with six
// bits in each following byte.
std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool TextInput::isFocused() const { return app().focusedTextInput() == this; }

void TextInput::setText(std::string value) {
    setTextWithoutNotify(std::move(value));
    changed();
}

void TextInput::setTextWithoutNotify(std::string value) {
    content = std::move(value);
    caretIndex = decodeUtf8(content).size();
}

void TextInput::insertText(const std::string& utf8) {
    if (!interactable) return;
    std::u32string chars = decodeUtf8(content);
    bool any = false;
    for (const char32_t typed : decodeUtf8(utf8)) {
        if (typed < 0x20 || typed == 0x7F) continue;  // control characters never enter a field
        // With a limit of 5 and 4 characters present, inserting "abc" adds only the 'a'.
        if (characterLimit != 0 && chars.size() >= characterLimit) break;
        // The check sees the text with the characters already accepted in this call, and its
        // answer replaces the typed one. A refusal skips one character, not the rest.
        const char32_t accepted = inputCheck ? inputCheck(encodeUtf8(chars), caretIndex, typed) : typed;
        if (accepted == 0) continue;
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caretIndex), accepted);
        ++caretIndex;
        any = true;
    }
    if (!any) return;
    content = encodeUtf8(chars);
    changed();
}

// Keys that only move the caret return early, so they report no change and also work while the
// field is not interactable.
void TextInput::applyEditKey(EditKey key) {
    std::u32string chars = decodeUtf8(content);
    switch (key) {
        case EditKey::backspace:
            if (caretIndex == 0 || !interactable) return;
            chars.erase(caretIndex - 1, 1);
            --caretIndex;
            break;
        case EditKey::deleteForward:
            if (caretIndex >= chars.size() || !interactable) return;
            chars.erase(caretIndex, 1);
            break;
        case EditKey::left: if (caretIndex > 0) --caretIndex; return;
        case EditKey::right: if (caretIndex < chars.size()) ++caretIndex; return;
        case EditKey::home: caretIndex = 0; return;
        case EditKey::end: caretIndex = chars.size(); return;
        case EditKey::enter: endEdit(); return;
    }
    content = encodeUtf8(chars);
    changed();
}

void TextInput::endEdit() {
    if (onEndEdit) {
        // A copy is called, so a callback that replaces onEndEdit does not destroy the function
        // being run.
        const auto report = onEndEdit;
        report(content);
    }
}

void TextInput::changed() {
    if (onValueChanged) {
        const auto report = onValueChanged;
        report(content);
    }
}

}  // namespace engine
