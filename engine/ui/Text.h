#pragma once
// Text for the UI: fonts as fallback chains found through fontconfig, glyphs rasterised by
// FreeType into CPU-side atlas pages on demand (the UI renderer uploads dirty rows), UTF-8
// decoding, a small rich-text tag parser and a layout with kerning, wrapping and best fit.
//
// Layout works in font design units scaled to the requested size, so measuring a string at
// many sizes (best fit) never rasterises anything; only drawn glyphs reach the atlas.
// Units: pixels. Threading: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {

// Invalid sequences decode as U+FFFD. Appends to `out`.
void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);
// True for characters a line may break before or after (CJK ideographs, kana, hangul, CJK punctuation).
bool IsBreakAnywhere(uint32_t cp);
// Punctuation that never starts a line (closing brackets, commas, full stops: "，。！？」）")
// and that never ends one (opening brackets: "「（《").
bool IsNoLineStart(uint32_t cp);
bool IsNoLineEnd(uint32_t cp);

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

class Font;

// One glyph in an atlas page (pixels), with its bitmap offset from the pen position.
struct AtlasGlyph {
  uint16_t page = 0;
  uint16_t x = 0, y = 0, w = 0, h = 0;
  int16_t left = 0, top = 0;  // bitmap left edge and top edge above the baseline, pixels
  bool empty = true;          // nothing to draw (space) or could not be rasterised
};

// A font: an ordered chain of faces; each codepoint is drawn by the first face that has it.
// Fonts live for the whole program; components keep plain pointers to them.
class Font {
 public:
  // DejaVu Sans (Latin, Cyrillic) then WenQuanYi Micro Hei (CJK), found through fontconfig.
  static Font* Default();
  static Font* DefaultBold();
  // Fontconfig patterns ("DejaVu Sans", "WenQuanYi Micro Hei:bold"), tried in order.
  static Font* FromFamilies(const std::vector<std::string>& families, bool bold = false);
  // Explicit font files (missing files are logged and skipped).
  static Font* FromFiles(const std::vector<std::string>& files, bool bold = false);

  const std::string& name() const { return name_; }
  size_t faceCount() const { return chain_.size(); }
  bool bold() const { return bold_; }
  // The bold variant of this chain (itself when already bold).
  Font* boldVariant();

  struct GlyphRef {
    int16_t face = -1;       // index into the library's faces; -1 when no face has it
    uint32_t index = 0;      // glyph index in that face
    bool synthBold = false;  // embolden the outline (face has no bold of its own)
  };
  // Resolves a codepoint through the chain (and, once per codepoint, a fontconfig fallback).
  GlyphRef Resolve(uint32_t cp);
  // Advance and kerning in em units (multiply by the font size).
  float Advance(const GlyphRef& g);
  float Kerning(const GlyphRef& left, const GlyphRef& right);
  float ascender() const { return ascender_; }    // em units, positive
  float descender() const { return descender_; }  // em units, positive below the baseline
  float lineHeight() const { return lineHeight_; }
  // Rasterises on first use; later calls are a hash lookup.
  const AtlasGlyph& Glyph(const GlyphRef& g, int pixelSize);

  int missingGlyphs() const { return missing_; }
  // The family of the face that draws a glyph ("DejaVu Sans"), empty when none does.
  static std::string FaceFamily(const GlyphRef& g);

 private:
  friend class FontLibrary;
  struct Entry {
    int face;
    bool synthBold;
  };
  std::string name_;
  std::vector<Entry> chain_;
  bool bold_ = false;
  Font* boldVariant_ = nullptr;
  std::vector<std::string> families_;
  std::vector<std::string> files_;
  float ascender_ = 0.8f, descender_ = 0.2f, lineHeight_ = 1.17f;
  std::unordered_map<uint32_t, GlyphRef> resolved_;
  int missing_ = 0;
  bool loggedMissing_ = false;
};

// Atlas pages: single channel, filled on demand with shelf packing; a new page when full.
struct AtlasPage {
  static constexpr int kSize = 1024;
  std::vector<uint8_t> pixels;  // kSize * kSize
  int dirtyMin = kSize, dirtyMax = 0;  // rows changed since the last upload
  int shelfX = 0, shelfY = 0, shelfH = 0;
  uint32_t version = 0;  // bumped on change
};

class GlyphAtlas {
 public:
  static constexpr int kPadding = 4;  // room for outlines drawn by dilation in the shader
  static constexpr int kMaxPages = 8;
  static GlyphAtlas& Get();
  // Copies a w*h coverage bitmap (row pitch `pitch`) into a page; false when every page is full.
  bool Insert(const uint8_t* src, int w, int h, int pitch, AtlasGlyph& out);
  std::vector<AtlasPage>& pages() { return pages_; }
  size_t glyphCount() const { return glyphs_; }
  // Forgets every glyph (tests and benchmarks measure a cold atlas with this).
  void Clear();
  uint32_t generation() const { return generation_; }

 private:
  std::vector<AtlasPage> pages_;
  size_t glyphs_ = 0;
  uint32_t generation_ = 1;
  bool loggedFull_ = false;
};

// Clears the atlas and every font's glyph cache (fonts stay loaded).
void ResetGlyphCaches();

// ---- rich text ----

struct TextStyle {
  glm::vec4 color{1, 1, 1, 1};
  float size = 32;  // canvas units
  bool bold = false;
  bool hasColor = false;  // a tag set the colour (otherwise the label's colour applies)
};

struct TextRun {
  uint32_t begin = 0, end = 0;  // codepoint range
  TextStyle style;
};

// Parses <b>..</b>, <color=#rrggbb[aa]>..</color> (also a few names: red, green, blue, white,
// black, yellow, orange, grey), <size=N>, <size=N%>..</size> and <br>. Unknown or malformed tags
// stay as text. Fills codepoints and runs (replacing their contents).
void ParseRichText(std::string_view text, const TextStyle& base, bool rich, std::vector<uint32_t>& cps,
                   std::vector<TextRun>& runs);

// ---- layout ----

struct LayoutSettings {
  float width = 0, height = 0;  // the rect, canvas units
  bool wrap = true;
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  float lineSpacing = 1.0f;
  float sizeScale = 1.0f;  // multiplies every run's size (best fit)
};

struct LayoutGlyph {
  float x = 0, y = 0;  // pen position on the baseline, from the rect's top-left, y down, canvas units
  float size = 0;      // canvas units
  Font::GlyphRef glyph;
  Font* font = nullptr;
  uint32_t run = 0;
};

struct TextLayout {
  std::vector<LayoutGlyph> glyphs;
  float width = 0, height = 0;  // extent of the laid-out text
  int lines = 0;
  bool brokeWord = false;  // a word had to be split to fit the width
  bool Fits(const LayoutSettings& s) const {
    return height <= s.height + 0.01f && (!s.wrap || (width <= s.width + 0.01f && !brokeWord));
  }
};

void LayoutText(Font* font, const std::vector<uint32_t>& cps, const std::vector<TextRun>& runs,
                const LayoutSettings& settings, TextLayout& out);

// The largest whole size in [minSize, maxSize] at which the text fits (minSize when none does).
// Run sizes keep their ratio to `baseSize`. Returns the chosen base size.
int BestFitSize(Font* font, const std::vector<uint32_t>& cps, std::vector<TextRun>& runs, float baseSize,
                int minSize, int maxSize, const LayoutSettings& settings, TextLayout& out);

}  // namespace qorm
