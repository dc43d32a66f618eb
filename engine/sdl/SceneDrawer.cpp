#include "engine/sdl/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/SceneLayout.h"
#include "engine/TextFit.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "engine/sdl/CardPainter.h"
#include "engine/sdl/TurnedCopy.h"

namespace engine::sdl {
namespace {

using ink::caretBlinkMilliseconds;
using ink::darker;
using ink::disabledControl;
using ink::greyed;
using ink::luminance;
constexpr Color darkInk = ink::dark;
constexpr Color lightInk = ink::light;

// Rounds to the nearest step, so 0.5 gives 127.5 + 0.5 = 128. An alpha below about 0.002 becomes
// 0, which the drawing code takes as invisible.
Uint8 channel(float value) { return static_cast<Uint8>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f); }

SDL_FRect rectOf(const Placement& at) { return {at.left(), at.top(), at.width, at.height}; }

// The component if it is present, active and enabled, otherwise null; the drawing code uses it
// both as a test and as a getter.
template <class T>
const T* live(const Node& node) {
    const T* part = node.getComponent<T>();
    return part != nullptr && part->isActiveAndEnabled() ? part : nullptr;
}

}  // namespace

// [Letterbox]

Letterbox Letterbox::fit(int outputWidth, int outputHeight, Vec2 design) {
    Letterbox box;
    box.outputWidth = outputWidth;
    box.outputHeight = outputHeight;
    box.design = design;
    // The smaller ratio keeps the whole design visible: an 800 x 400 design in a 1000 x 1000
    // output gets min(1.25, 2.5) = 1.25, so it covers 1000 x 500 with bars of 250 above and below.
    // The lower bound keeps the scale positive when the output has no size.
    box.scale = std::max(std::min(outputWidth / design.x, outputHeight / design.y), 1e-3f);
    box.left = (outputWidth - design.x * box.scale) / 2;
    box.top = (outputHeight - design.y * box.scale) / 2;
    return box;
}

SDL_Rect Letterbox::area() const {
    const int x = static_cast<int>(std::lround(left));
    const int y = static_cast<int>(std::lround(top));
    // The size is the difference of two rounded edges, not a rounded size. With left at 10.4 and a
    // scaled width of 20.3 the right edge is 30.7, so x is 10 and the width 21, which reaches the
    // rounded edge at 31.
    return {x, y, static_cast<int>(std::lround(left + design.x * scale)) - x, static_cast<int>(std::lround(top + design.y * scale)) - y};
}

SceneDrawer::SceneDrawer(SDL_Renderer& target, Fonts& fontSet)
    : renderer(&target), fonts(&fontSet), text(target, fontSet),
      fittedLines([this](const std::string& line, int pixels, bool bold) { return static_cast<float>(text.measure(line, pixels, bold)); }) {
    SDL_Surface* one = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    if (one != nullptr) {
        SDL_FillRect(one, nullptr, 0xFFFFFFFF);
        white = upload(one);
    }
    for (const PaintedPicture& mark : paintControlMarks()) marks[mark.name] = upload(mark.surface);
}

SceneDrawer::~SceneDrawer() {
    text.clear();
    for (auto& [name, texture] : pictures) SDL_DestroyTexture(texture);
    for (auto& [texture, kept] : keptPixels) SDL_FreeSurface(kept);
    for (auto& [name, texture] : marks) SDL_DestroyTexture(texture);
    if (white != nullptr) SDL_DestroyTexture(white);
}

SDL_Texture* SceneDrawer::upload(SDL_Surface* surface) {
    // Takes ownership of the surface and frees it even when no texture could be made. The result
    // is then null, which copy() ignores.
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

void SceneDrawer::paintPictures(int cardWidth, int cardHeight) {
    for (auto& [name, texture] : pictures) SDL_DestroyTexture(texture);
    pictures.clear();
    cardTextures.clear();
    for (auto& [texture, kept] : keptPixels) SDL_FreeSurface(kept);
    keptPixels.clear();
    for (const PaintedPicture& painted : paintGamePictures(*fonts, cardWidth, cardHeight, suitColours)) {
        SDL_Surface* kept = SDL_ConvertSurfaceFormat(painted.surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Texture* texture = upload(painted.surface);
        if (texture != nullptr && kept != nullptr) keptPixels[texture] = kept;
        else if (kept != nullptr) SDL_FreeSurface(kept);
        pictures[painted.name] = texture;
        if (painted.name.starts_with("card:")) cardTextures.insert(texture);
    }
    byId.clear();
    resolved.clear();
    repaintWanted = true;  // new textures, which may have the old ones' addresses
    paintedCard = {cardWidth, cardHeight};
    wantedCard = {};
    framesWanted = 0;
}

void SceneDrawer::setSuitColours(const SuitColours& colours) {
    if (colours == suitColours) return;
    suitColours = colours;
    // Without a painted size the colours are just stored, and the next paintPictures() uses them.
    if (paintedCard.width > 0) paintPictures(paintedCard.width, paintedCard.height);
}

// The size most of the upright cards on screen are drawn at; when it stays away from the painted size for
// a third of a second (a resize drags through many sizes), the cards are painted again at it. A screen
// with fewer cards follows the window's scale instead, and only when it has changed by more than a little.
void SceneDrawer::notePictureSize() {
    std::map<std::pair<int, int>, int> sizes;
    for (const Operation& op : operations)
        if (!op.skip && op.cardShaped && op.angle == 0)
            ++sizes[{static_cast<int>(std::lround(op.rect.w)), static_cast<int>(std::lround(op.rect.h))}];
    Size wanted{};
    int most = 0;
    // The sizes come in ascending order and a tie does not replace the leader, so equal counts go
    // to the narrower size.
    for (const auto& [size, count] : sizes)
        if (count > most) {
            most = count;
            wanted = {size.first, size.second};
        }
    // Three cards of one size are enough to follow the cards themselves. A pixel more or less is
    // accepted, as snapToTexture() evens out about that much.
    if (most >= 3) {
        if (std::abs(wanted.width - paintedCard.width) <= 1 && std::abs(wanted.height - paintedCard.height) <= 1) wanted = {};
    } else {
        wanted = {static_cast<int>(std::lround(cardDesignWidth * frame.scale)), static_cast<int>(std::lround(cardDesignHeight * frame.scale))};
        // At a scale of 1 the wanted width is 156. Cards painted 140 wide give a ratio of 1.11 and
        // are kept, while cards painted 130 wide give 1.2 and count as the wrong size.
        if (std::abs(static_cast<float>(wanted.width) / static_cast<float>(std::max(paintedCard.width, 1)) - 1) <= 0.15f) wanted = {};
    }
    if (wanted == Size{}) {
        framesWanted = 0;
        return;
    }
    // Counts the frames in a row that want the same size. Another size starts again at 1, so a
    // window being dragged does not cause a repaint at each step.
    framesWanted = wanted == wantedCard ? framesWanted + 1 : 1;
    wantedCard = wanted;
}

SDL_Texture* SceneDrawer::textureFor(App& app, PictureId id) {
    const std::size_t index = id.value;
    // The id is an index into byId, which grows on demand and is filled at the first request. A
    // name without a painting is remembered as null, and reportedUnknown outlives a repaint, so
    // its warning is logged once and not once a frame.
    if (index >= byId.size()) {
        byId.resize(index + 1, nullptr);
        resolved.resize(index + 1, false);
    }
    if (!resolved[index]) {
        resolved[index] = true;
        const std::string& name = app.pictures().name(id);
        if (const auto found = pictures.find(name); found != pictures.end()) byId[index] = found->second;
        else if (reportedUnknown.insert(name).second)
            app.log().warning("No painting for the picture \"" + name + "\"; its tint is drawn instead");
    }
    return byId[index];
}

// [Frame]

void SceneDrawer::draw(App& app, const Letterbox& box, std::uint32_t nowMilliseconds) {
    // Draws even when prepare() finds nothing changed, since its answer is not looked at.
    prepare(app, box, nowMilliseconds);
    render();
}

bool SceneDrawer::Operation::sameAs(const Operation& other) const {
    // Compares what the scene asked for. The fields that skipHidden() fills in (skip, firstPiece,
    // pieceCount) are left out because a fresh list does not have them yet.
    const auto sameF = [](const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    const auto sameI = [](const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    return texture == other.texture && sameF(rect, other.rect) && colour.r == other.colour.r && colour.g == other.colour.g &&
           colour.b == other.colour.b && colour.a == other.colour.a && angle == other.angle && pivot.x == other.pivot.x &&
           pivot.y == other.pivot.y && sameI(clip, other.clip) && cardShaped == other.cardShaped;
}

bool SceneDrawer::prepare(App& app, const Letterbox& box, std::uint32_t nowMilliseconds) {
    constexpr int settledFrames = 20;
    if (framesWanted >= settledFrames) paintPictures(wantedCard.width, wantedCard.height);
    frame = box;
    now = nowMilliseconds;
    nextCaretBlink.reset();
    clip = box.area();
    operations.clear();
    // The design area starts black; whatever the screen paints over it is cut away from this fill.
    fill({}, {static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w), static_cast<float>(clip.h)},
         {0, 0, 0, 1});

    const TextInput* focused = app.focusedTextInput();
    if (focused != caretField) caretField = nullptr;
    const DesignArea area{box.scale, box.left, box.top, box.design};
    for (const PlacedNode& placed : layOutScene(app, area)) drawNode(app, *placed.node, placed.at);

    // The frame is drawn again only when it differs from the one on screen in what it draws or where.
    const bool sameOutput = frame.outputWidth == drawnFrame.outputWidth && frame.outputHeight == drawnFrame.outputHeight &&
                            frame.design.x == drawnFrame.design.x && frame.design.y == drawnFrame.design.y;
    const bool same = !repaintWanted && sameOutput && operations.size() == drawnOperations.size() &&
                      std::equal(operations.begin(), operations.end(), drawnOperations.begin(),
                                 [](const Operation& a, const Operation& b) { return a.sameAs(b); });
    hiddenSkipped = !same;
    changes.clear();
    changesKnown = same;
    if (!same) {
        std::vector<Operation> collected = operations;
        skipHidden();
        changesKnown = !repaintWanted && sameOutput && !drawnOperations.empty();
        if (changesKnown) findChanges(collected);
        drawnOperations = std::move(collected);
        drawnColours.clear();
        for (const Operation& op : operations) drawnColours.push_back(op.colour);
        drawnFrame = frame;
        repaintWanted = false;
        notePictureSize();
    } else if (framesWanted > 0) {
        ++framesWanted;  // the same cards at the same sizes want what they wanted
    }
    text.endFrame();
    return !same;
}

void SceneDrawer::render() {
    // The list survives a render, so this can be called again without prepare(), and the marking
    // is not repeated.
    if (!hiddenSkipped) skipHidden();
    hiddenSkipped = true;
    run();
    // SDL keeps the last clip rectangle, which would otherwise cut off whatever is drawn next.
    SDL_RenderSetClipRect(renderer, nullptr);
}

const std::vector<SDL_Rect>& SceneDrawer::renderChanges() {
    if (!hiddenSkipped) skipHidden();
    hiddenSkipped = true;
    if (!changesKnown) changes.assign(1, frame.area());
    for (const SDL_Rect& area : changes) runWithin(area);
    SDL_RenderSetClipRect(renderer, nullptr);
    return changes;
}

double SceneDrawer::secondsUntilChange() const {
    if (framesWanted > 0) return 0;  // the cards are to be painted at another size once it settles
    // Infinity means that nothing in the scene is timed. With a blink due at 1530 and the clock at
    // 1000 the answer is 0.53 seconds.
    if (!nextCaretBlink) return std::numeric_limits<double>::infinity();
    return *nextCaretBlink > now ? (*nextCaretBlink - now) / 1000.0 : 0.0;
}

void SceneDrawer::drawNode(App& app, const Node& node, const Placement& at) {
    // The picture goes first so that marks and text lie on top of it. A text input uses a label on
    // its own node as a style, so that label is not drawn as well.
    if (live<Picture>(node)) drawPicture(app, node, at);
    if (live<Toggle>(node)) drawToggle(node, at);
    if (const TextInput* field = live<TextInput>(node)) drawTextInput(*field, node, at);
    else if (live<TextLabel>(node)) drawLabel(node, at);
}

void SceneDrawer::drawPicture(App& app, const Node& node, const Placement& at) {
    const Picture& picture = *node.getComponent<Picture>();
    Color tint = picture.tint;
    if (disabledControl(node)) tint = greyed(tint);
    else if (const Button* button = live<Button>(node); button != nullptr && button->isPressed()) tint = darker(tint);
    if (channel(tint.a) == 0 || at.width < 0.5f || at.height < 0.5f) return;
    const PictureId shown = picture.shownPicture();
    if (shown) {
        if (SDL_Texture* texture = textureFor(app, shown)) copy(texture, at, rectOf(at), tint);
        else fill(at, rectOf(at), tint);
    } else if (picture.fillWhenEmpty) {
        fill(at, rectOf(at), tint);
    }
}

void SceneDrawer::drawToggle(const Node& node, const Placement& at) {
    const Toggle& toggle = *node.getComponent<Toggle>();
    if (at.height < 1) return;
    const Picture* background = live<Picture>(node);
    // Dark ink needs a background that is both light and solid enough: a white one with an alpha
    // of 0.2 still gets light ink.
    Color ink = background != nullptr && luminance(background->tint) > 0.6f && background->tint.a > 0.3f ? darkInk : lightInk;
    if (!toggle.interactable) ink = greyed(ink);
    // Half the height, limited to 40 percent of the width. A 200 x 40 toggle gets a mark of
    // min(20, 80) = 20 pixels that starts 5.6 pixels from its left edge.
    const float side = std::min(at.height * 0.5f, std::max(at.width * 0.4f, 1.0f));
    const float left = at.centreX - at.width / 2 + at.height * 0.14f;
    const SDL_FRect mark{left, at.centreY - side / 2, side, side};
    const bool round = toggle.group != nullptr;
    // A name that is not in the map yields a null texture, which copy() ignores.
    copy(marks[round ? "mark:ring" : "mark:box"], at, mark, ink);
    if (!toggle.isOn()) return;
    if (round) {
        const float inner = side * 0.5f;
        copy(marks["mark:dot"], at, {mark.x + (side - inner) / 2, mark.y + (side - inner) / 2, inner, inner}, ink);
    } else {
        copy(marks["mark:tick"], at, mark, ink);
    }
}

void SceneDrawer::drawLabel(const Node& node, const Placement& at) {
    const TextLabel& label = *node.getComponent<TextLabel>();
    if (label.text.empty()) return;
    Color colour = label.color;
    if (disabledControl(node) || (node.parent() != nullptr && disabledControl(*node.parent()))) colour = greyed(colour);
    if (channel(colour.a) == 0) return;
    int pixels = static_cast<int>(std::lround(label.fontSize * at.unit));
    if (pixels < 2) return;
    int wrap = at.width >= 1 ? static_cast<int>(at.width) : 0;
    const std::string* shown = &label.text;
    FittedLine fitted;
    if (label.fitSmallest > 0 && wrap > 0) {
        const int smallest = static_cast<int>(std::lround(label.fitSmallest * at.unit));
        fitted = fittedLines.fit(label.text, pixels, smallest, label.fitKeptEnd, label.bold, wrap);
        pixels = static_cast<int>(fitted.size);
        shown = &fitted.text;
        wrap = 0;
    }
    if (pixels < 2) return;
    const TextCache::Rendered* rendered = text.render(*shown, pixels, label.bold, wrap, label.align);
    if (rendered == nullptr) return;
    const float w = static_cast<float>(rendered->width);
    const float h = static_cast<float>(rendered->height);
    float x = at.centreX - w / 2;
    if (at.width >= 1 && label.align == TextAlign::left) x = at.centreX - at.width / 2;
    if (at.width >= 1 && label.align == TextAlign::right) x = at.centreX + at.width / 2 - w;
    copy(rendered->texture, at, {std::round(x), std::round(at.centreY - h / 2), w, h}, colour);
}

void SceneDrawer::drawTextInput(const TextInput& field, const Node& node, const Placement& at) {
    const SDL_FRect box = rectOf(at);
    if (box.w < 2 || box.h < 2) return;
    const Picture* background = live<Picture>(node);
    if (background == nullptr) {
        fill(at, box, {0.55f, 0.57f, 0.62f, 1});
        fill(at, {box.x + 2, box.y + 2, box.w - 4, box.h - 4}, {0.98f, 0.98f, 0.97f, 1});
    }
    const TextLabel* style = node.getComponent<TextLabel>();
    Color ink = style != nullptr ? style->color
                                 : (background != nullptr && luminance(background->tint) < 0.5f ? lightInk : darkInk);
    if (!field.interactable) ink = greyed(ink);
    int pixels = static_cast<int>(std::lround(style != nullptr ? style->fontSize * at.unit : box.h * 0.5f));
    const bool bold = style != nullptr && style->bold;
    if (pixels < 2) return;

    const bool focused = field.isFocused();
    const std::string& typed = field.text();
    const std::string& shown = typed.empty() ? field.placeholder : typed;
    const float pad = std::max(box.h * 0.18f, 4.0f);
    const SDL_FRect inner{box.x + pad, box.y, box.w - 2 * pad, box.h};
    // A field that fits its text is drawn smaller for a long one, never shortened (it is being written);
    // beyond the smallest size it scrolls. The caret's width is kept free at the end.
    if (style != nullptr && style->fitSmallest > 0 && !shown.empty()) {
        const int smallest = static_cast<int>(std::lround(style->fitSmallest * at.unit));
        pixels = static_cast<int>(fittedLines.fit(shown, pixels, smallest, shown.size(), bold, static_cast<int>(inner.w) - 4).size);
    }
    const std::u32string characters = decodeUtf8(typed);
    const std::size_t caret = std::min(field.caret(), characters.size());
    const float caretX = static_cast<float>(text.measure(encodeUtf8(characters.substr(0, caret)), pixels, bold));
    const float scroll = focused ? std::max(0.0f, caretX - inner.w + 2) : 0.0f;

    // Only the inside of the field shows its text, within the design area.
    const SDL_Rect inside{static_cast<int>(inner.x), static_cast<int>(inner.y), static_cast<int>(inner.w), static_cast<int>(inner.h)};
    const SDL_Rect area = frame.area();
    SDL_Rect visible{};
    if (!SDL_IntersectRect(&inside, &area, &visible)) return;
    clip = visible;
    if (!shown.empty()) {
        if (const TextCache::Rendered* rendered = text.render(shown, pixels, bold, 0, TextAlign::left)) {
            Color colour = ink;
            if (typed.empty()) colour.a *= 0.45f;
            const float h = static_cast<float>(rendered->height);
            copy(rendered->texture, {}, {std::round(inner.x - scroll), std::round(at.centreY - h / 2),
                                         static_cast<float>(rendered->width), h}, colour);
        }
    }
    if (focused) {
        if (caretField != &field || caretText != typed || caretIndex != caret) {
            caretField = &field;
            caretText = typed;
            caretIndex = caret;
            caretSince = now;
        }
        const std::uint32_t phase = (now - caretSince) / caretBlinkMilliseconds;
        nextCaretBlink = caretSince + (phase + 1) * caretBlinkMilliseconds;
        if (phase % 2 == 0) {
            const float h = pixels * 1.15f;
            fill({}, {std::round(inner.x - scroll + caretX), at.centreY - h / 2, std::max(2.0f, pixels * 0.08f), h}, ink);
        }
    }
    clip = area;
}

// [Primitives] `at` gives the turn about the node's centre; a default Placement draws upright. Nothing
// is drawn here: the frame's operations are collected first, so that what is hidden can be skipped.

void SceneDrawer::fill(const Placement& at, SDL_FRect rect, Color colour) {
    if (at.angle != 0) {
        copy(white, at, rect, colour);
        return;
    }
    Operation op;
    op.rect = rect;
    op.colour = {channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
    // The operation keeps its own copy of the clip, because it is carried out long after the
    // member has moved on.
    op.clip = clip;
    if (op.colour.a != 0) operations.push_back(op);
}

void SceneDrawer::copy(SDL_Texture* texture, const Placement& at, SDL_FRect rect, Color colour) {
    if (texture == nullptr) return;
    // Snapping comes before the pivot is worked out, so the pivot fits the rectangle as it was
    // moved.
    if (at.angle == 0) snapToTexture(texture, rect);
    Operation op;
    op.texture = texture;
    op.rect = rect;
    op.colour = {channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
    op.angle = at.angle;
    // SDL counts the pivot from the rectangle's corner: a node centred at 100 with a rectangle
    // starting at 80 gives 20. A toggle's mark therefore turns about its node and not about
    // itself.
    op.pivot = {at.centreX - rect.x, at.centreY - rect.y};
    op.clip = clip;
    op.cardShaped = cardTextures.contains(texture);
    if (op.colour.a != 0) operations.push_back(op);
}

// [Changes]
//
// Two frames are lined up operation by operation, in order; what one of them has and the other lacks (a
// card that moved is both) marks its pixels as changed. A pixel outside every mark is painted by the same
// operations in the same order in both frames, so it keeps its colour. Inside the marks the frame is drawn
// again, each mark on its own with every operation that reaches it.

namespace {

bool overlapOrTouch(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect unionOf(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u{};
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Joins the rectangles that overlap or touch, until none do.
void mergeTouching(std::vector<SDL_Rect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (overlapOrTouch(rects[i], rects[j])) {
                    rects[i] = unionOf(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

}  // namespace

SDL_Rect SceneDrawer::pixelBounds(const Operation& op) const {
    // A pixel to spare on each side for the filtering at the edges of a copy.
    const SDL_FRect b = op.bounds();
    const int x0 = static_cast<int>(std::floor(b.x)) - 1;
    const int y0 = static_cast<int>(std::floor(b.y)) - 1;
    const SDL_Rect reach{x0, y0, static_cast<int>(std::ceil(b.x + b.w)) + 1 - x0, static_cast<int>(std::ceil(b.y + b.h)) + 1 - y0};
    SDL_Rect visible{};
    if (!SDL_IntersectRect(&reach, &op.clip, &visible)) return {};
    return visible;
}

bool SceneDrawer::clipsExactly(const Operation& op) {
    if (op.texture == nullptr || op.angle != 0) return true;
    int w = 0;
    int h = 0;
    if (SDL_QueryTexture(op.texture, nullptr, nullptr, &w, &h) != 0) return false;
    return op.rect.w == static_cast<float>(w) && op.rect.h == static_cast<float>(h);
}

void SceneDrawer::addChange(const Operation& op) {
    if (const SDL_Rect r = pixelBounds(op); r.w > 0 && r.h > 0) changes.push_back(r);
}

void SceneDrawer::findChanges(const std::vector<Operation>& is) {
    // How far ahead a lost match is looked for: enough for the cards that come and go in one frame.
    constexpr std::size_t lookahead = 8;
    const std::vector<Operation>& was = drawnOperations;
    // A translucent fill is drawn opaque in its mixed colour only while one opaque fill lies under it
    // alone, and the two ways of drawing it may differ in the last bit: the same fill drawn the other way
    // has changed.
    const auto sameColour = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    std::size_t i = 0;
    std::size_t j = 0;
    const auto ahead = [&](const std::vector<Operation>& list, std::size_t from, const Operation& wanted) -> std::size_t {
        for (std::size_t k = 1; k <= lookahead && from + k < list.size(); ++k)
            if (list[from + k].sameAs(wanted)) return k;
        return 0;
    };
    while (i < was.size() && j < is.size()) {
        if (was[i].sameAs(is[j])) {
            if (!sameColour(drawnColours[i], operations[j].colour)) addChange(is[j]);
            ++i;
            ++j;
        } else if (const std::size_t added = ahead(is, j, was[i]); added > 0) {
            for (const std::size_t end = j + added; j < end; ++j) addChange(is[j]);
        } else if (const std::size_t removed = ahead(was, i, is[j]); removed > 0) {
            for (const std::size_t end = i + removed; i < end; ++i) addChange(was[i]);
        } else {
            addChange(was[i++]);
            addChange(is[j++]);
        }
    }
    for (; i < was.size(); ++i) addChange(was[i]);
    for (; j < is.size(); ++j) addChange(is[j]);

    // A copy that the renderer would sample differently when clipped is drawn whole or not at all.
    for (bool grown = true; grown;) {
        mergeTouching(changes);
        grown = false;
        for (const Operation& op : operations) {
            if (op.skip || clipsExactly(op)) continue;
            const SDL_Rect r = pixelBounds(op);
            if (r.w <= 0 || r.h <= 0) continue;
            for (SDL_Rect& change : changes)
                if (SDL_HasIntersection(&change, &r) && !contains(change, r)) {
                    change = unionOf(change, r);
                    grown = true;
                }
        }
    }
    // Past half the area, cutting the frame up costs more than it saves.
    long long changed = 0;
    for (const SDL_Rect& r : changes) changed += static_cast<long long>(r.w) * r.h;
    const SDL_Rect area = frame.area();
    if (2 * changed > static_cast<long long>(area.w) * area.h) changes.assign(1, area);
}

// [Hidden surfaces]
//
// The software renderer's time goes on pixels written, so a frame writes each one about once. Three cheap
// rules, enough for the table:
//   - a card lying exactly on another card hides it (the stacks are twelve cards deep);
//   - a translucent fill whose whole area shows one opaque fill below it is drawn opaque, in the mixed
//     colour (the board's cells), since a plain store is several times faster than a blend;
//   - a fill is cut into the pieces that no later opaque fill or card covers (the felt around the board,
//     the board's gaps between the cells, the cells' margins around their cards).

namespace {

bool nearlyEqual(const SDL_FRect& a, const SDL_FRect& b) {
    return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f && std::abs(a.w - b.w) < 0.5f && std::abs(a.h - b.h) < 0.5f;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The pixels a fill covers: edges rounded to the nearest pixel boundary.
SDL_Rect pixelsOf(const SDL_FRect& r) {
    // Rounding edges instead of sizes lets neighbours meet: fills from 0 to 10.4 and from 10.4 to
    // 20 share the boundary at 10, with no gap or overlap.
    const int x0 = static_cast<int>(std::lround(r.x));
    const int y0 = static_cast<int>(std::lround(r.y));
    return {x0, y0, static_cast<int>(std::lround(r.x + r.w)) - x0, static_cast<int>(std::lround(r.y + r.h)) - y0};
}

// Pixels that a card drawn over `r` surely paints opaque: inside its rounded corners, with a pixel to
// spare for the filtering at its edge.
SDL_Rect cardCoreOf(const SDL_FRect& r) {
    // A card 156 wide gets an inset of 12 + 1 = 13 on each side. The edges are then rounded
    // inwards, so a partly covered pixel is not counted as opaque.
    const float inset = std::ceil(r.w * 12 / 156) + 1;
    const int x0 = static_cast<int>(std::ceil(r.x + inset));
    const int y0 = static_cast<int>(std::ceil(r.y + inset));
    return {x0, y0, static_cast<int>(std::floor(r.x + r.w - inset)) - x0, static_cast<int>(std::floor(r.y + r.h - inset)) - y0};
}

bool inside(const SDL_Rect& outer, const SDL_Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// Replaces `pieces` by their parts outside `hole`.
void cutOut(std::vector<SDL_Rect>& pieces, const SDL_Rect& hole, std::vector<SDL_Rect>& scratch) {
    scratch.clear();
    for (const SDL_Rect& p : pieces) {
        SDL_Rect cut{};
        if (!SDL_IntersectRect(&p, &hole, &cut)) {
            scratch.push_back(p);
            continue;
        }
        // Full-width strips above and below, then the sides at the height of the cut, so the parts
        // do not overlap. A 10 x 10 piece with a 4 x 4 hole at (3, 3) leaves 30 + 30 + 12 + 12 =
        // 84 pixels.
        if (cut.y > p.y) scratch.push_back({p.x, p.y, p.w, cut.y - p.y});
        if (cut.y + cut.h < p.y + p.h) scratch.push_back({p.x, cut.y + cut.h, p.w, p.y + p.h - cut.y - cut.h});
        if (cut.x > p.x) scratch.push_back({p.x, cut.y, cut.x - p.x, cut.h});
        if (cut.x + cut.w < p.x + p.w) scratch.push_back({cut.x + cut.w, cut.y, p.x + p.w - cut.x - cut.w, cut.h});
    }
    // Swapping keeps the memory of both vectors for the next cut.
    pieces.swap(scratch);
}

}  // namespace

SDL_FRect SceneDrawer::Operation::bounds() const {
    if (angle == 0) return rect;
    // The box around the turned rectangle's corners.
    const float cx = rect.x + pivot.x;
    const float cy = rect.y + pivot.y;
    const float radians = angle * std::numbers::pi_v<float> / 180;
    const float c = std::abs(std::cos(radians));
    const float s = std::abs(std::sin(radians));
    const float left = -pivot.x;
    const float right = rect.w - pivot.x;
    const float above = -pivot.y;
    const float below = rect.h - pivot.y;
    // Half-extents about the pivot, taken generously for a pivot off the centre.
    const float halfX = std::max(std::abs(left), std::abs(right)) * c + std::max(std::abs(above), std::abs(below)) * s;
    const float halfY = std::max(std::abs(left), std::abs(right)) * s + std::max(std::abs(above), std::abs(below)) * c;
    return {cx - halfX, cy - halfY, 2 * halfX, 2 * halfY};
}

std::optional<SDL_Rect> SceneDrawer::Operation::opaquePixels() const {
    if (skip || colour.a != 255 || angle != 0) return std::nullopt;
    // Text and marks have transparent texels, so among the textures just the cards can hide what
    // lies below.
    if (texture != nullptr && !cardShaped) return std::nullopt;
    const SDL_Rect covered = texture == nullptr ? pixelsOf(rect) : cardCoreOf(rect);
    SDL_Rect visible{};
    if (!SDL_IntersectRect(&covered, &clip, &visible)) return std::nullopt;
    return visible;
}

void SceneDrawer::skipHidden() {
    // The order of the three passes matters: skipped cards no longer stand between fills, and
    // fills made opaque by mixing can serve as covers in the last pass.
    const std::size_t n = operations.size();
    // Cards under identical cards.
    for (std::size_t i = 0; i < n; ++i) {
        Operation& under = operations[i];
        if (!under.cardShaped || under.angle != 0) continue;
        for (std::size_t j = i + 1; j < n && !under.skip; ++j) {
            const Operation& over = operations[j];
            // The upper card has to be opaque and share the clip; otherwise part of the lower one
            // would still show.
            if (over.cardShaped && over.colour.a == 255 && over.angle == 0 && sameRect(over.clip, under.clip) &&
                nearlyEqual(over.rect, under.rect))
                under.skip = true;
        }
    }
    // Translucent fills over one opaque fill.
    for (std::size_t i = 0; i < n; ++i) {
        // Going from the bottom up lets a fill that has just been made opaque be the ground for
        // the next translucent one.
        Operation& top = operations[i];
        if (top.skip || top.texture != nullptr || top.colour.a == 255 || top.angle != 0) continue;
        const SDL_Rect area = pixelsOf(top.rect);
        // Looks downwards for the nearest operation that may touch the fill, with a pixel to
        // spare. The search ends there even if that one does not qualify, because mixing with
        // something deeper would lose what lies between.
        for (std::size_t k = i; k-- > 0;) {
            const Operation& below = operations[k];
            if (below.skip) continue;
            const SDL_FRect b = below.bounds();
            if (b.x >= area.x + area.w + 1 || area.x >= b.x + b.w + 1 || b.y >= area.y + area.h + 1 || area.y >= b.y + b.h + 1)
                continue;
            if (below.texture == nullptr && below.colour.a == 255 && below.angle == 0 && sameRect(below.clip, top.clip) &&
                inside(pixelsOf(below.rect), area)) {
                const auto mix = [&](Uint8 a, Uint8 b) {
                    // Adding 127 before the division rounds to the nearest value: 200 over 100 at
                    // an alpha of 128 is (25600 + 12700 + 127) / 255 = 150.
                    return static_cast<Uint8>((a * top.colour.a + b * (255 - top.colour.a) + 127) / 255);
                };
                top.colour = {mix(top.colour.r, below.colour.r), mix(top.colour.g, below.colour.g),
                              mix(top.colour.b, below.colour.b), 255};
            }
            break;
        }
    }
    // What is left of each fill.
    pieces.clear();
    std::vector<SDL_Rect> parts;
    std::vector<SDL_Rect> scratch;
    std::vector<SDL_Rect> covers;
    // From the top down, so that covers holds just what is drawn after the current fill.
    for (std::size_t i = n; i-- > 0;) {
        Operation& op = operations[i];
        if (!op.skip && op.texture == nullptr && op.angle == 0) {
            parts.clear();
            SDL_Rect visible{};
            const SDL_Rect whole = pixelsOf(op.rect);
            if (SDL_IntersectRect(&whole, &op.clip, &visible)) parts.push_back(visible);
            for (const SDL_Rect& cover : covers) {
                if (parts.empty()) break;
                cutOut(parts, cover, scratch);
            }
            // The fills share one list of pieces and remember their range in it, so the indices
            // hold until the list is built again.
            op.firstPiece = pieces.size();
            op.pieceCount = parts.size();
            pieces.insert(pieces.end(), parts.begin(), parts.end());
            if (parts.empty()) op.skip = true;
        }
        // Added after the operation itself was cut, or a fill would hide itself. Small cards can
        // have a core without any area, which covers nothing.
        if (const auto covered = op.opaquePixels(); covered && covered->w > 0 && covered->h > 0) covers.push_back(*covered);
    }
}

void SceneDrawer::snapToTexture(SDL_Texture* texture, SDL_FRect& rect) {
    int w = 0;
    int h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // Sizes further off are real scaling and stay as they are.
    if (std::abs(rect.w - fw) > 1.01f || std::abs(rect.h - fh) > 1.01f) return;
    // Takes the texture's own size about the same centre, at a whole pixel. A rectangle 155.4 wide
    // at x = 10 with a 156-wide texture moves to 9.7, which rounds to 10.
    rect = {std::round(rect.x + (rect.w - fw) / 2), std::round(rect.y + (rect.h - fh) / 2), fw, fh};
}

void SceneDrawer::fillStraight(SDL_Surface& surface, const Operation& op, const SDL_Rect& within) {
    const Uint32 colour = SDL_MapRGBA(surface.format, op.colour.r, op.colour.g, op.colour.b, 255);
    for (std::size_t i = 0; i < op.pieceCount; ++i) {
        SDL_Rect piece{};
        if (!SDL_IntersectRect(&pieces[op.firstPiece + i], &within, &piece)) continue;
        const int x0 = std::max(piece.x, 0);
        const int x1 = std::min(piece.x + piece.w, surface.w);
        const int y1 = std::min(piece.y + piece.h, surface.h);
        if (x1 <= x0) continue;
        for (int y = std::max(piece.y, 0); y < y1; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface.pixels) + y * surface.pitch);
            std::fill(row + x0, row + x1, colour);
        }
    }
}

void SceneDrawer::run() { runWithin(frame.area()); }

void SceneDrawer::runWithin(const SDL_Rect& area) {
    SDL_Surface* straight = directWindow != nullptr ? SDL_GetWindowSurface(directWindow) : directSurface;
    if (straight != nullptr && (straight->format->BytesPerPixel != 4 || straight->w != frame.outputWidth ||
                                straight->h != frame.outputHeight || SDL_MUSTLOCK(straight)))
        straight = nullptr;
    bool queued = true;  // the renderer may hold commands not yet carried out (the bars)
    SDL_Rect current{-1, -1, -1, -1};
    for (const Operation& op : operations) {
        if (op.skip) continue;
        const SDL_Rect reach = pixelBounds(op);
        SDL_Rect within{};
        if (!SDL_IntersectRect(&reach, &area, &within)) continue;
        if (straight != nullptr && op.texture == nullptr && op.colour.a == 255 && op.angle == 0) {
            // The renderer's queue runs first, so the pixels land in drawing order.
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            fillStraight(*straight, op, area);
            continue;
        }
        SDL_Rect clipped{};
        SDL_IntersectRect(&op.clip, &area, &clipped);
        if (const auto kept = keptPixels.find(op.texture);
            straight != nullptr && op.angle != 0 && kept != keptPixels.end() &&
            (straight->format->format == SDL_PIXELFORMAT_ARGB8888 || straight->format->format == SDL_PIXELFORMAT_RGB888)) {
            if (queued) SDL_RenderFlush(renderer);
            queued = false;
            SDL_Rect inside{};
            if (SDL_IntersectRect(&clipped, &within, &inside)) drawTurned(*straight, *kept->second, {op.rect, op.angle, op.pivot, op.colour}, inside);
            continue;
        }
        queued = true;
        if (!sameRect(clipped, current)) {
            current = clipped;
            SDL_RenderSetClipRect(renderer, &current);
        }
        if (op.texture == nullptr) {
            SDL_SetRenderDrawBlendMode(renderer, op.colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, op.colour.r, op.colour.g, op.colour.b, op.colour.a);
            if (op.angle == 0) SDL_RenderFillRects(renderer, pieces.data() + op.firstPiece, static_cast<int>(op.pieceCount));
            else SDL_RenderFillRectF(renderer, &op.rect);
            continue;
        }
        SDL_SetTextureColorMod(op.texture, op.colour.r, op.colour.g, op.colour.b);
        SDL_SetTextureAlphaMod(op.texture, op.colour.a);
        if (op.angle == 0) SDL_RenderCopyF(renderer, op.texture, nullptr, &op.rect);
        else SDL_RenderCopyExF(renderer, op.texture, nullptr, &op.rect, op.angle, &op.pivot, SDL_FLIP_NONE);
    }
}

}  // namespace engine::sdl
