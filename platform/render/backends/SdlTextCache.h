#pragma once
// The pictures of text an SdlRenderBackend draws, as textures of its renderer: plain lines as
// white letters (tinted where they are drawn), one per (string, size bucket, weight); dressed
// lines (outline, shadow) whole, one per line and style; and the sizes of lines measured but not
// drawn plain. The fonts behind them are opened once per size and weight and kept while used.
// A new screen's lines are made side by side on the worker pool; what is not used for a while,
// or not by the screen shown now, is freed.
#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/RenderBackend.h"

typedef struct _TTF_Font TTF_Font;

namespace fb {

namespace late {
struct Ttf;
}

struct StyledPicture;
struct StyledSpec;

class SdlTextCache {
public:
    struct TextEntry {
        SDL_Texture* texture = nullptr;  // white text; null when the string draws nothing
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
        uint32_t colorMod = 0xFFFFFFFF;  // current ARGB modulation of the texture
    };
    struct StyledEntry {
        SDL_Texture* texture = nullptr;  // null when the line draws nothing
        int width = 0, height = 0;       // of the picture
        int textWidth = 0, textHeight = 0;  // of the letters' own box inside it
        int padLeft = 0, padTop = 0;
        uint64_t lastUsed = 0;
    };

    /// Text in the faces of `fontDir` (DejaVuSans.ttf and DejaVuSans-Bold.ttf); nothing is made
    /// before start().
    explicit SdlTextCache(std::string fontDir);
    /// Destroys the textures and closes the fonts: before the renderer is destroyed.
    ~SdlTextCache();
    SdlTextCache(const SdlTextCache&) = delete;
    SdlTextCache& operator=(const SdlTextCache&) = delete;

    /// Makes textures with `renderer` from now on (`software`: SDL's software renderer, where a
    /// dressed line's texture can be read back). Starts SDL2_ttf and learns the face's line
    /// height; a failure is logged and leaves text off.
    void start(SDL_Renderer* renderer, bool software);
    /// False once a font failed to load; text is then not drawn.
    bool available() const { return textAvailable_; }
    /// The frame being drawn: what it uses is marked with it.
    void setFrame(uint64_t frame) { frame_ = frame; }

    /// Text is rendered at a few sizes only, so a label that grows does not render every frame.
    static int sizeBucket(float pixelHeight);
    /// The scale a line rendered `renderedHeight` high is drawn at for `pixelHeight`: 1 within a
    /// pixel or so, since unscaled copies are crisp and fast.
    static float textScale(float pixelHeight, int renderedHeight);

    /// The white picture of a plain line; null when its font cannot be opened.
    TextEntry* textEntry(const std::string& text, int bucket, bool bold);
    /// The picture of a dressed line, its lengths `toRendered` times the style's; null when its
    /// font cannot be opened.
    StyledEntry* styledEntry(const std::string& text, int bucket, const Color& color, const TextStyle& style,
                             float toRendered);
    /// Width and height in pixels of `text` drawn `pixelHeight` high.
    glm::vec2 measureTextStyled(const std::string& text, float pixelHeight, bool bold);
    /// The lines not made yet are made side by side on the worker pool (a new screen has a dozen
    /// or more); their pictures are the same as those made one by one where drawn. It returns as
    /// they start, so the frame draws what lies under them meanwhile: a line drawn waits for its
    /// own picture, and endPreparedText waits for the rest.
    void prepareText(const std::vector<TextLine>& lines);
    /// The lines prepareText started are all made and kept (the frame that asked for them is drawn).
    void endPreparedText();

    /// Forgets the sizes measured and frees the lines not used for kTextIdleFrames.
    void sweep();
    /// Destroys the lines last drawn before frame `before`.
    void dropBefore(uint64_t before);
    /// A new scene begins: the fonts it borrows from now on are its own.
    void sceneStarted();
    /// The new scene's first frame is shown: the lines and fonts last used before `firstFrame`
    /// (the scene's first) are freed; of the fonts the workers opened, one of each stays.
    void sceneShown(uint64_t firstFrame);

    /// Strings rendered to textures since creation (a steady label renders once).
    uint64_t rendersTotal() const { return textRenders_; }
    /// Fonts kept open for measuring and plain lines.
    size_t fontsKept() const { return fonts_.size(); }
    size_t size() const { return textCache_.size() + styledCache_.size(); }

    /// Frames a line may go unused before it is freed.
    static constexpr uint64_t kTextIdleFrames = 300;

private:
    struct TextKey {
        std::string text;
        int bucket;
        bool bold;
    };
    struct TextKeyView {
        std::string_view text;
        int bucket;
        bool bold;
    };
    struct TextKeyHash {
        using is_transparent = void;
        size_t operator()(const TextKey& k) const { return hash(k.text, k.bucket, k.bold); }
        size_t operator()(const TextKeyView& k) const { return hash(k.text, k.bucket, k.bold); }
        static size_t hash(std::string_view t, int bucket, bool bold);
    };
    struct TextKeyEq {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return a.bucket == b.bucket && a.bold == b.bold && std::string_view(a.text) == std::string_view(b.text);
        }
    };
    TTF_Font* font(int bucket, bool bold);
    /// Closes the fonts last asked for before frame `before` (those of a scene left).
    void closeFontsBefore(uint64_t before);
    TextEntry textPicture(SDL_Surface* s);  // takes the surface
    // Fills `spec` and the cache `key` of a line; true when it is dressed (outline or shadow).
    bool styledSpec(const std::string& text, int bucket, const Color& color, const TextStyle& style, float toRendered,
                    StyledSpec& spec, std::string& key) const;
    StyledEntry styledTexture(StyledPicture& picture);
    struct Prepared;
    // The line of `prepared_` with this key taken into the caches once made; null when there is
    // none or it could not be made.
    TextEntry* takePreparedPlain(const std::string& text, int bucket, bool bold);
    StyledEntry* takePreparedStyled(const std::string& key);

    std::string fontDir_;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    uint64_t frame_ = 0;
    const late::Ttf* ttf_ = nullptr;  // SDL2_ttf, loaded with the first backend that draws text
    bool ttfInit_ = false;
    bool textAvailable_ = true;
    float fontHeightPerPoint_ = 0.0f;  // line height of the regular face per point
    struct OpenFont {
        TTF_Font* font = nullptr;
        uint64_t lastUsed = 0;
    };
    std::map<int, OpenFont> fonts_;  // by bucket * 2 + bold

    std::unordered_map<TextKey, TextEntry, TextKeyHash, TextKeyEq> textCache_;
    std::unordered_map<std::string, StyledEntry> styledCache_;  // by text, size and style packed
    struct Measured {
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    // Sizes of lines not rendered plain (dressed labels), so a frame's areas measure no text again.
    std::unordered_map<TextKey, Measured, TextKeyHash, TextKeyEq> measured_;
    std::string styledKey_;  // reused lookup key
    uint64_t textRenders_ = 0;
    std::shared_ptr<Prepared> prepared_;  // lines being made on workers, until endPreparedText
};

}  // namespace fb
