#pragma once
// SceneDrawer: draws the loaded screen's tree into the letterboxed design area (see SdlBackend.h for how
// each element looks), and keeps the textures of the painted pictures.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "engine/Math.h"
#include "engine/Pictures.h"
#include "engine/SceneLayout.h"
#include "engine/SuitColours.h"
#include "engine/TextFit.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/TextCache.h"

namespace engine {
class App;
class Node;
class TextInput;
}  // namespace engine

namespace engine::sdl {

// Where the design area lies in the window's drawable pixels: scaled to fit, centred.
struct Letterbox {
    float scale = 1;  // drawable pixels per design pixel
    float left = 0;
    float top = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    Vec2 design{1080, 1920};

    static Letterbox fit(int outputWidth, int outputHeight, Vec2 design);
    SDL_FPoint toPixels(Vec2 designPoint) const { return {left + designPoint.x * scale, top + designPoint.y * scale}; }
    Vec2 toDesign(float pixelX, float pixelY) const { return {(pixelX - left) / scale, (pixelY - top) / scale}; }
    SDL_Rect area() const;
};

class SceneDrawer {
public:
    SceneDrawer(SDL_Renderer& renderer, Fonts& fonts);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    // Paints the game's pictures, the cards at this size in pixels. The drawer paints them again by itself
    // when cards settle at another size (a resize, a scaled board).
    void paintPictures(int cardWidth, int cardHeight);
    // The ink of the suits; a change paints the cards again, at the size they are painted at.
    void setSuitColours(const SuitColours& colours);
    // With the software renderer, opaque fills are stored straight into the window's surface: SDL's own
    // fill is several times slower than a plain store of the pixels.
    void fillDirectly(SDL_Window* window) { directWindow = window; }
    // The same for a software renderer that draws into a surface of its own.
    void fillDirectly(SDL_Surface* surface) { directSurface = surface; }

    void draw(App& app, const Letterbox& box, std::uint32_t nowMilliseconds);
    // The two halves of draw: the frame collected, and whether it differs from the last one drawn (in what
    // it draws, where, or at which window size, or the pictures were painted again) ...
    bool prepare(App& app, const Letterbox& box, std::uint32_t nowMilliseconds);
    // ... then drawn, which a frame that does not differ needs only when the window lost its pixels.
    void render();
    // ... or, onto a target that still holds the frame drawn last, only the parts of it that differ: the
    // places of what moved, appeared or went away. Returns the rectangles drawn (the whole design area
    // when too much changed to be worth the cutting).
    const std::vector<SDL_Rect>& renderChanges();
    // Whether the frame prepared last could be drawn that way: not the first, not after the pictures were
    // painted again or the window changed size.
    bool changesFound() const { return changesKnown; }
    // Real seconds from the last prepared frame until the same scene would draw differently: the next
    // blink of a caret, 0 while the cards wait to be painted at a new size, infinity otherwise.
    double secondsUntilChange() const;

private:
    void drawNode(App& app, const Node& node, const Placement& at);
    void drawPicture(App& app, const Node& node, const Placement& at);
    void drawToggle(const Node& node, const Placement& at);
    void drawLabel(const Node& node, const Placement& at);
    void drawTextInput(const TextInput& field, const Node& node, const Placement& at);
    struct Operation {
        SDL_Texture* texture = nullptr;  // none: a solid fill
        SDL_FRect rect{};
        SDL_Color colour{};
        float angle = 0;
        SDL_FPoint pivot{};
        SDL_Rect clip{};
        bool cardShaped = false;
        bool skip = false;
        std::size_t firstPiece = 0;  // an upright fill: the pieces of it left to draw
        std::size_t pieceCount = 0;
        SDL_FRect bounds() const;
        // As collected, before the hidden parts are cut away.
        bool sameAs(const Operation& other) const;
        // The pixels it surely paints opaque, if any.
        std::optional<SDL_Rect> opaquePixels() const;
    };

    void skipHidden();
    // The rectangles where the operations collected differ from those drawn last, or none when the
    // whole frame must be drawn.
    void findChanges(const std::vector<Operation>& collected);
    void addChange(const Operation& op);
    SDL_Rect pixelBounds(const Operation& op) const;
    // Whether the software renderer draws the operation clipped exactly as it draws it whole: not for an
    // upright copy it scales, whose clipped part it samples at rounded places.
    static bool clipsExactly(const Operation& op);
    void runWithin(const SDL_Rect& area);
    // A copy within a pixel of its texture's size is drawn at that size, on whole pixels.
    static void snapToTexture(SDL_Texture* texture, SDL_FRect& rect);
    void run();
    void fill(const Placement& at, SDL_FRect rect, Color colour);
    void copy(SDL_Texture* texture, const Placement& at, SDL_FRect rect, Color colour);
    SDL_Texture* textureFor(App& app, PictureId id);
    void notePictureSize();
    void fillStraight(SDL_Surface& surface, const Operation& op, const SDL_Rect& within);
    SDL_Texture* upload(SDL_Surface* surface);

    SDL_Renderer* renderer;
    Fonts* fonts;
    TextCache text;
    FittedLines fittedLines;  // measured by `text`, in pixels
    std::unordered_map<std::string, SDL_Texture*> pictures;  // by picture name
    std::unordered_map<std::string, SDL_Texture*> marks;
    std::unordered_map<const SDL_Texture*, SDL_Surface*> keptPixels;  // the painted pictures' pixels, as ARGB
    std::vector<SDL_Texture*> byId;       // index: PictureId value; resolved lazily from the name
    std::vector<bool> resolved;
    std::set<std::string> reportedUnknown;
    SDL_Texture* white = nullptr;
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(Size, Size) = default;
    };
    Size paintedCard;
    SuitColours suitColours;
    Size wantedCard;         // the size cards have been drawn at lately, when it is not the painted one
    int framesWanted = 0;    // frames in a row that wanted `wantedCard`
    SDL_Window* directWindow = nullptr;
    SDL_Surface* directSurface = nullptr;
    std::unordered_set<const SDL_Texture*> cardTextures;  // every one fills the card's rounded outline, opaque
    std::vector<Operation> operations;
    std::vector<Operation> drawnOperations;  // those of the frame last drawn, as collected
    std::vector<SDL_Color> drawnColours;     // and the colours they were drawn in, hidden parts cut away
    Letterbox drawnFrame;
    bool repaintWanted = true;
    bool hiddenSkipped = false;  // skipHidden has run over the operations collected last
    std::optional<std::uint32_t> nextCaretBlink;
    std::vector<SDL_Rect> pieces;
    std::vector<SDL_Rect> changes;  // where the frame last prepared differs from the one before it
    bool changesKnown = false;      // false: the whole frame differs (or nothing was drawn before it)
    SDL_Rect clip{};
    Letterbox frame;
    std::uint32_t now = 0;

    // The caret shows at once after each edit and then blinks.
    const TextInput* caretField = nullptr;
    std::string caretText;
    std::size_t caretIndex = 0;
    std::uint32_t caretSince = 0;
};

}  // namespace engine::sdl
