#include "screens/FittedNames.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextFit.h"
#include "engine/TextLabel.h"

namespace screens {

std::string fitNames(engine::App& app, const engine::TextLabel& label, const std::vector<std::string>& names,
                     const LineOfNames& line) {
    const std::string whole = line(names);
    const float size = label.fitSmallest > 0 ? label.fitSmallest : label.fontSize;
    const engine::Backend& backend = app.backend();
    const engine::TextMeasure measure = [&](const std::string& text, float at) {
        return backend.textWidth(text, at, label.bold);
    };
    // The window measures again in whole pixels, at its own scale: a little room keeps the ellipsis that it
    // would add at the end away.
    const float room = label.node().size().x * 0.97f;
    if (room <= 0 || measure(whole, size) <= room) return whole;
    const auto shortenedTo = [&](float nameWidth) {
        std::vector<std::string> shown;
        for (const std::string& name : names) shown.push_back(engine::fitLine(name, size, size, 0, nameWidth, measure).text);
        return line(shown);
    };
    float fits = 1;
    float tooWide = room;
    while (tooWide - fits > 1) {
        const float middle = (fits + tooWide) / 2;
        if (measure(shortenedTo(middle), size) <= room) fits = middle;
        else tooWide = middle;
    }
    return shortenedTo(fits);
}

}  // namespace screens
