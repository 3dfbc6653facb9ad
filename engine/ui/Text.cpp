/*
 * Turns UTF-8 text with optional tags into positioned glyphs and caches their bitmaps in atlas
 * pages. ParseRichText produces codepoints and style runs; LayoutText resolves them to glyphs
 * through Font, breaks lines and places them, and BestFitSize repeats that layout to find a size.
 * Advances and kerning are kept in em units, so layout needs no rendering; Font::Glyph renders at
 * a pixel size and packs the result through GlyphAtlas. Loaded faces live in the single
 * FontLibrary, and fonts refer to them by index.
 */
#include "engine/ui/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace qorm {

// ---------------- UTF-8 ----------------

void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
  // Appends to out without clearing it. Malformed input does not stop the decoding: a bad sequence
  // yields U+FFFD for its first byte, and the scan resumes at the very next byte.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    uint32_t c = p[i];
    // The leading bits give the length; 0 marks a stray continuation byte or an invalid lead. A
    // sequence cut off by the end of the input is handled the same way.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (len == 1) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: E4 B8 AD gives 4, then 0x138, then U+4E2D.
    uint32_t cp = c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Smallest codepoint each length may carry. It refuses overlong forms: C0 80 decodes to 0,
    // below 0x80, and ends up as two U+FFFD, one per byte.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
}

// Ranges where LayoutText may break a line beside a character without a space. FallbackFor also
// uses them to decide when to ask for a Chinese font.
bool IsBreakAnywhere(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) ||   // CJK radicals, punctuation, kana, ideographs
         (cp >= 0xAC00 && cp <= 0xD7AF) ||   // hangul
         (cp >= 0xF900 && cp <= 0xFAFF) ||   // compatibility ideographs
         (cp >= 0xFF00 && cp <= 0xFFEF) ||   // full-width forms
         (cp >= 0x20000 && cp <= 0x3FFFF);   // extension planes
}

// LayoutText asks this only for breaks beside IsBreakAnywhere characters; a break after a space,
// or a forced one inside a word, ignores it. The same holds for IsNoLineEnd.
bool IsNoLineStart(uint32_t cp) {
  switch (cp) {
    case ',': case '.': case '!': case '?': case ':': case ';': case ')': case ']': case '}': case '%':
    case 0x2019: case 0x201D: case 0x2025: case 0x2026:                               // ’ ” ‥ …
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F:      // 、。〉》」』
    case 0x3011: case 0x3015: case 0x3017: case 0x30FB: case 0x30FC:                  // 】〕〗・ー
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B:      // ！）,．：；
    case 0xFF1F: case 0xFF3D: case 0xFF5D: case 0xFF05:                               // ？］｝％
      return true;
    default: return false;
  }
}

bool IsNoLineEnd(uint32_t cp) {
  switch (cp) {
    case '(': case '[': case '{': case 0x2018: case 0x201C:                           // ( [ { ‘ “
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016:  // 〈《「『【〔〖
    case 0xFF08: case 0xFF3B: case 0xFF5B:                                            // （［｛
      return true;
    default: return false;
  }
}

// ---------------- font library ----------------

struct FaceData {
  FT_Face ft = nullptr;
  std::string path;
  int index = 0;
  float upem = 1000;
  bool kerning = false;
  bool isBold = false;
  // Pixel size last set on ft. The size is state of the face, so Glyph sets it again only when it
  // changes.
  int currentPx = 0;
  std::unordered_map<uint32_t, float> advance;       // glyph -> em
  std::unordered_map<uint64_t, float> kern;          // pair -> em
  std::unordered_map<uint64_t, AtlasGlyph> bitmaps;  // glyph | px << 32 | synth << 48
};

// Owns the FreeType library, the loaded faces and the fonts for the whole process. Faces are only
// added, so a face index stays valid, but a FaceData reference does not survive a LoadFace that
// makes the vector grow.
class FontLibrary {
 public:
  static FontLibrary& Get() {
    static FontLibrary lib;
    return lib;
  }
  ~FontLibrary() {
    // Faces go before the library: FT_Done_FreeType destroys the faces it still has, and releasing
    // them afterwards would touch freed memory.
    for (auto& f : faces)
      if (f.ft) FT_Done_Face(f.ft);
    if (ft) FT_Done_FreeType(ft);
    if (fcReady) FcFini();  // frees the parsed configuration (leak checkers see it otherwise)
  }

  // Face index for a file, loading it once; -1 when it cannot be opened.
  int LoadFace(const std::string& path, int index) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i].path == path && faces[i].index == index) return static_cast<int>(i);
    if (!ft) return -1;
    FT_Face face = nullptr;
    if (FT_New_Face(ft, path.c_str(), index, &face) != 0 || !face) {
      Log::Warning("UI font: cannot open ", path);
      return -1;
    }
    FaceData d;
    d.ft = face;
    d.path = path;
    d.index = index;
    // A face without scalable outlines can report 0 here; 1000 keeps the later divisions finite.
    d.upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    d.kerning = FT_HAS_KERNING(face);
    d.isBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    faces.push_back(std::move(d));
    return static_cast<int>(faces.size() - 1);
  }

  // The file fontconfig picks for a pattern, or false. `exact` says whether the pick is of the
  // family asked for: fontconfig offers its nearest font for a family that is not installed.
  bool Match(const std::string& pattern, std::string& file, int& index, bool& exact) {
    if (!fcReady) return false;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return false;
    // The requested family is copied now because the substitution below adds other families to the
    // pattern, and the string belongs to the pattern, which is destroyed before the comparison.
    FcChar8* wanted = nullptr;
    std::string family;
    if (FcPatternGetString(pat, FC_FAMILY, 0, &wanted) == FcResultMatch && wanted)
      family = reinterpret_cast<const char*>(wanted);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* f = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f;
    if (ok) {
      file = reinterpret_cast<const char*>(f);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // A pattern that names no family counts as exact. A font can list several family names, so
      // they are tried in turn, ignoring case.
      exact = family.empty();
      FcChar8* got = nullptr;
      for (int i = 0; !exact && FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
        exact = FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    }
    FcPatternDestroy(match);
    return ok;
  }

  // A system face covering `cp`, asked of fontconfig once per codepoint.
  int FallbackFor(uint32_t cp) {
    if (!fcReady) return -1;
    // Failures are cached as -1 too, so an uncovered codepoint costs one query.
    auto it = fallbackCache.find(cp);
    if (it != fallbackCache.end()) return it->second;
    int result = -1;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, cp);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    // Han characters are drawn differently in Chinese, Japanese and Korean fonts: ask for the
    // simplified Chinese forms the game's texts are written in.
    if (IsBreakAnywhere(cp)) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult r;
    FcPattern* match = FcFontMatch(nullptr, pat, &r);
    if (match) {
      FcChar8* f = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        int face = LoadFace(reinterpret_cast<const char*>(f), index);
        // fontconfig offers its nearest font even when that lacks the character, so the face must
        // show that it has a glyph.
        if (face >= 0 && FT_Get_Char_Index(faces[face].ft, cp) != 0) result = face;
      }
      FcPatternDestroy(match);
    }
    FcCharSetDestroy(cs);
    FcPatternDestroy(pat);
    fallbackCache[cp] = result;
    return result;
  }

  // Returns the font already made for this key, or a new blank one that the caller fills. The
  // unique_ptr keeps each Font at a fixed address while the vector grows, so plain pointers to it
  // stay valid.
  Font* Make(const std::string& key) {
    for (auto& f : fonts)
      if (f->name_ == key) return f.get();
    fonts.push_back(std::make_unique<Font>());
    fonts.back()->name_ = key;
    return fonts.back().get();
  }

  // Line metrics come from the first face alone, in em. FreeType's descender is negative below the
  // baseline, so its sign is flipped. With 1000 units per em, ascender 800, descender -200 and
  // height 900 give 0.8, 0.2 and a line height of 1.0, since that may not be less than the other
  // two together.
  void FinishChain(Font* font) {
    if (font->chain_.empty()) {
      Log::Warning("UI font: no usable face for ", font->name_, "; text will not draw");
      return;
    }
    const FaceData& f = faces[font->chain_[0].face];
    font->ascender_ = f.ft->ascender / f.upem;
    font->descender_ = -f.ft->descender / f.upem;
    font->lineHeight_ = std::max(f.ft->height / f.upem, font->ascender_ + font->descender_);
  }

  // Two names can lead to the same face, so one already in the chain is skipped, as is a failed
  // load (-1). Synthetic bold is set only when bold is wanted and the face is not bold itself.
  void AddFace(Font* font, int face, bool bold) {
    if (face < 0) return;
    for (auto& e : font->chain_)
      if (e.face == face) return;
    font->chain_.push_back({face, bold && !faces[face].isBold});
  }

  FT_Library ft = nullptr;
  bool fcReady = false;
  std::vector<FaceData> faces;
  std::vector<std::unique_ptr<Font>> fonts;
  std::unordered_map<uint32_t, int> fallbackCache;

 private:
  FontLibrary() {
    if (FT_Init_FreeType(&ft) != 0) {
      ft = nullptr;
      Log::Error("UI font: FreeType failed to start; text will not draw");
    }
    fcReady = FcInit() == FcTrue;
    if (!fcReady) Log::Warning("UI font: fontconfig failed to start");
    faces.reserve(16);
  }
};

Font* Font::Default() {
  static Font* f = FromFamilies({"DejaVu Sans", "WenQuanYi Micro Hei"}, false);
  return f;
}

Font* Font::DefaultBold() {
  static Font* f = FromFamilies({"DejaVu Sans:bold", "WenQuanYi Micro Hei"}, true);
  return f;
}

// Builds one shared Font per family list and weight. The order of the list is the order in which
// Resolve tries the faces, and it is part of the key.
Font* Font::FromFamilies(const std::vector<std::string>& families, bool bold) {
  auto& lib = FontLibrary::Get();
  std::string key = bold ? "families-bold:" : "families:";
  for (auto& f : families) key += f + ";";
  Font* font = lib.Make(key);
  // families_ is filled before the lookups, so a list that found no face is not looked up again.
  if (!font->families_.empty() || !font->chain_.empty()) return font;
  font->families_ = families;
  font->bold_ = bold;
  for (auto& fam : families) {
    std::string file;
    int index = 0;
    bool exact = false;
    if (!lib.Match(fam, file, index, exact)) continue;
    if (!exact) {
      // A stand-in is kept only as the first face (for metrics); later gaps are filled per
      // character by fontconfig, which picks better than a family's nearest name.
      Log::Warning("UI font: \"", fam, "\" is not installed (scripts/setup-deps installs the game's fonts); ",
                   font->chain_.empty() ? "using " + file : "characters it would draw come from other fonts");
      if (!font->chain_.empty()) continue;
    }
    lib.AddFace(font, lib.LoadFace(file, index), bold);
  }
  lib.FinishChain(font);
  return font;
}

// Works like FromFamilies, but with paths: it takes face 0 of each file and leaves out files that
// cannot be opened.
Font* Font::FromFiles(const std::vector<std::string>& files, bool bold) {
  auto& lib = FontLibrary::Get();
  std::string key = bold ? "files-bold:" : "files:";
  for (auto& f : files) key += f + ";";
  Font* font = lib.Make(key);
  if (!font->files_.empty()) return font;
  font->files_ = files;
  font->bold_ = bold;
  for (auto& file : files) lib.AddFace(font, lib.LoadFace(file, 0), bold);
  lib.FinishChain(font);
  return font;
}

// A bold font is its own bold variant. Otherwise the same list is requested again in bold and the
// result remembered: "DejaVu Sans" becomes "DejaVu Sans:bold", while a name that already has a ':'
// option stays as it is.
Font* Font::boldVariant() {
  if (bold_) return this;
  if (!boldVariant_) {
    if (!families_.empty()) {
      std::vector<std::string> fams;
      for (auto& f : families_) fams.push_back(f.find(':') == std::string::npos ? f + ":bold" : f);
      boldVariant_ = FromFamilies(fams, true);
    } else {
      boldVariant_ = FromFiles(files_, true);
    }
  }
  return boldVariant_;
}

// Takes the first face in the chain that has the codepoint, then tries the system fallback. The
// outcome is remembered even when nothing was found, so missing_ counts distinct codepoints, not
// occurrences.
Font::GlyphRef Font::Resolve(uint32_t cp) {
  auto it = resolved_.find(cp);
  if (it != resolved_.end()) return it->second;
  auto& lib = FontLibrary::Get();
  GlyphRef g;
  for (auto& e : chain_) {
    FT_UInt idx = FT_Get_Char_Index(lib.faces[e.face].ft, cp);
    // Index 0 is the font's missing-glyph box, so it counts as not found.
    if (idx != 0) {
      g = {static_cast<int16_t>(e.face), idx, e.synthBold};
      break;
    }
  }
  // Control characters, the space and U+FFFD are not sought in other fonts. An empty chain also
  // skips the search, in line with FinishChain's warning that such a font draws nothing.
  if (g.face < 0 && cp > 0x20 && cp != 0xFFFD && !chain_.empty()) {
    int f = lib.FallbackFor(cp);
    if (f >= 0) g = {static_cast<int16_t>(f), FT_Get_Char_Index(lib.faces[f].ft, cp), bold_ && !lib.faces[f].isBold};
  }
  if (g.face < 0 && cp >= 0x20) {
    ++missing_;
    if (!loggedMissing_) {
      loggedMissing_ = true;
      Log::Warning("UI font ", name_, ": no face draws U+", std::hex, cp, std::dec,
                   " (further missing glyphs are skipped silently)");
    }
  }
  resolved_[cp] = g;
  return g;
}

// Empty when the glyph has no face or the face carries no family name.
std::string Font::FaceFamily(const GlyphRef& g) {
  auto& faces = FontLibrary::Get().faces;
  if (g.face < 0 || g.face >= static_cast<int>(faces.size()) || !faces[g.face].ft->family_name) return {};
  return faces[g.face].ft->family_name;
}

// Returns the width in em, computed from unscaled font units, so one cached value serves all
// sizes: 600 units at 1000 per em is 0.6, or 12 at size 20.
float Font::Advance(const GlyphRef& g) {
  if (g.face < 0) return 0.5f;  // a gap where a missing glyph would be
  FaceData& f = FontLibrary::Get().faces[g.face];
  auto it = f.advance.find(g.index);
  float a;
  if (it != f.advance.end()) {
    a = it->second;
  } else {
    FT_Fixed adv = 0;
    a = FT_Get_Advance(f.ft, g.index, FT_LOAD_NO_SCALE, &adv) == 0 ? adv / f.upem : 0.5f;
    f.advance[g.index] = a;
  }
  // Emboldened outlines are wider, so the pen moves 0.04 em further. This is added after the cache
  // lookup because plain and synthetic bold text share the cached value.
  return g.synthBold ? a + 0.04f : a;
}

// Pairs are kerned only within one face, since glyph indices mean nothing in another. The left
// index fills the high half of the key, so "AV" and "VA" stay apart; zero results are cached as
// well.
float Font::Kerning(const GlyphRef& l, const GlyphRef& r) {
  if (l.face < 0 || l.face != r.face) return 0;
  FaceData& f = FontLibrary::Get().faces[l.face];
  if (!f.kerning) return 0;
  uint64_t key = (static_cast<uint64_t>(l.index) << 32) | r.index;
  auto it = f.kern.find(key);
  if (it != f.kern.end()) return it->second;
  FT_Vector v{0, 0};
  float k = FT_Get_Kerning(f.ft, l.index, r.index, FT_KERNING_UNSCALED, &v) == 0 ? v.x / f.upem : 0;
  f.kern[key] = k;
  return k;
}

const AtlasGlyph& Font::Glyph(const GlyphRef& g, int px) {
  static const AtlasGlyph kEmpty;
  if (g.face < 0) return kEmpty;
  px = std::clamp(px, 1, 400);
  FaceData& f = FontLibrary::Get().faces[g.face];
  // px is at most 400, so it fits the 16 bits between the glyph index and the bold flag.
  uint64_t key = g.index | (static_cast<uint64_t>(px) << 32) | (static_cast<uint64_t>(g.synthBold) << 48);
  auto it = f.bitmaps.find(key);
  if (it != f.bitmaps.end()) return it->second;
  // The entry is created before rendering, so the early returns below leave it cached as it is and
  // the glyph is not tried again until ResetGlyphCaches. Growth of an unordered_map does not move
  // its elements, so the returned reference survives later insertions.
  AtlasGlyph& out = f.bitmaps[key];
  if (f.currentPx != px) {
    if (FT_Set_Pixel_Sizes(f.ft, 0, px) != 0) return out;
    f.currentPx = px;
  }
  if (FT_Load_Glyph(f.ft, g.index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) {
    // Bitmap-only faces have no outline to load.
    if (FT_Load_Glyph(f.ft, g.index, FT_LOAD_DEFAULT) != 0) return out;
  }
  FT_GlyphSlot slot = f.ft->glyph;
  // Only outlines are emboldened. A glyph that loaded as a bitmap is already rendered and skips
  // FT_Render_Glyph as well.
  if (g.synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bm = slot->bitmap;
  // Blank glyphs have no pixels to store, and the atlas copy expects one grey byte per pixel, so
  // other bitmap formats are left out.
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
  out.left = static_cast<int16_t>(slot->bitmap_left);
  out.top = static_cast<int16_t>(slot->bitmap_top);
  if (GlyphAtlas::Get().Insert(bm.buffer, static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.pitch, out))
    out.empty = false;
  return out;
}

// ---------------- atlas ----------------

GlyphAtlas& GlyphAtlas::Get() {
  static GlyphAtlas atlas;
  return atlas;
}

// Packs glyphs left to right on a shelf as tall as its tallest glyph, then starts a new shelf
// below. Only the last page is tried; room left on earlier pages is not searched. Returns false,
// with out unchanged, when the padded glyph is larger than a page or the page limit is reached.
bool GlyphAtlas::Insert(const uint8_t* src, int w, int h, int pitch, AtlasGlyph& out) {
  const int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
  if (pw > AtlasPage::kSize || ph > AtlasPage::kSize) return false;
  AtlasPage* page = pages_.empty() ? nullptr : &pages_.back();
  if (page) {
    if (page->shelfX + pw > AtlasPage::kSize) {  // next shelf
      page->shelfY += page->shelfH;
      page->shelfX = 0;
      page->shelfH = 0;
    }
    if (page->shelfY + ph > AtlasPage::kSize) page = nullptr;
  }
  if (!page) {
    if (static_cast<int>(pages_.size()) >= kMaxPages) {
      if (!loggedFull_) {
        loggedFull_ = true;
        Log::Warning("UI glyph atlas: all ", kMaxPages, " pages are full; new glyphs are skipped");
      }
      return false;
    }
    pages_.emplace_back();
    page = &pages_.back();
    page->pixels.assign(static_cast<size_t>(AtlasPage::kSize) * AtlasPage::kSize, 0);
  }
  // The glyph sits inside its padding, which stays zero from the page's first fill and separates
  // it from its neighbours. Rows are copied one by one because the source pitch can differ from
  // the width.
  const int x0 = page->shelfX + kPadding, y0 = page->shelfY + kPadding;
  for (int row = 0; row < h; ++row)
    std::memcpy(&page->pixels[static_cast<size_t>(y0 + row) * AtlasPage::kSize + x0], src + row * pitch, w);
  page->shelfX += pw;
  page->shelfH = std::max(page->shelfH, ph);
  // dirtyMin is the first changed row and dirtyMax is one past the last. A glyph 12 rows high
  // placed at row 10 widens the range to include rows 10 to 21.
  page->dirtyMin = std::min(page->dirtyMin, y0);
  page->dirtyMax = std::max(page->dirtyMax, y0 + h);
  ++page->version;
  out.page = static_cast<uint16_t>(page - pages_.data());
  out.x = static_cast<uint16_t>(x0);
  out.y = static_cast<uint16_t>(y0);
  out.w = static_cast<uint16_t>(w);
  out.h = static_cast<uint16_t>(h);
  ++glyphs_;
  return true;
}

// Drops the pages but not the cached AtlasGlyph entries that point into them, so ResetGlyphCaches
// clears those first. The raised generation_ marks earlier positions as out of date.
void GlyphAtlas::Clear() {
  pages_.clear();
  glyphs_ = 0;
  loggedFull_ = false;
  ++generation_;
}

void ResetGlyphCaches() {
  // These entries hold page positions and must go together with the pages. Advances and kerning do
  // not depend on the atlas and stay. References to cached glyphs returned earlier by Font::Glyph
  // are invalid after this.
  for (auto& f : FontLibrary::Get().faces) f.bitmaps.clear();
  GlyphAtlas::Get().Clear();
}

// ---------------- rich text ----------------

namespace {

// The '#' is optional, and six digits get an opaque alpha: "#FF8000" becomes 0xFF8000FF, which is
// red 1, green 128/255, blue 0 and alpha 1. out is written only on success.
bool ParseHexColor(std::string_view v, glm::vec4& out) {
  if (!v.empty() && v[0] == '#') v.remove_prefix(1);
  if (v.size() != 6 && v.size() != 8) return false;
  uint32_t x = 0;
  for (char c : v) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    x = x * 16 + d;
  }
  if (v.size() == 6) x = (x << 8) | 0xFF;
  out = {((x >> 24) & 0xFF) / 255.f, ((x >> 16) & 0xFF) / 255.f, ((x >> 8) & 0xFF) / 255.f, (x & 0xFF) / 255.f};
  return true;
}

bool ParseColor(std::string_view v, glm::vec4& out) {
  // A quoted "red" is looked up as red. A lone quote leaves an empty value, which matches no name
  // and fails as hex. Names are compared with case.
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
  static const std::pair<const char*, glm::vec4> kNames[] = {
      {"red", {1, 0, 0, 1}},         {"green", {0, 1, 0, 1}},      {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},       {"black", {0, 0, 0, 1}},      {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.5f, 0, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}}};
  for (auto& [n, c] : kNames)
    if (v == n) {
      out = c;
      return true;
    }
  return ParseHexColor(v, out);
}

}  // namespace

// Produces codepoints and the style runs that cover them in order. A recognised tag changes cur
// and adds no text, except that br adds a line feed; an unrecognised one stays visible. With rich
// false the whole text is plain. A tag left open lasts to the end of the text.
void ParseRichText(std::string_view text, const TextStyle& base, bool rich, std::vector<uint32_t>& cps,
                   std::vector<TextRun>& runs) {
  cps.clear();
  runs.clear();
  std::vector<TextStyle> sizeStack, colorStack;
  int boldDepth = 0;
  TextStyle cur = base;
  // Gives the codepoints from `from` onwards the current style. The last run is widened when the
  // style has not changed, so "a<b", read in three pieces, still makes one run.
  auto flush = [&](size_t from) {
    if (cps.size() > from) {
      if (!runs.empty() && runs.back().end == from && runs.back().style.size == cur.size &&
          runs.back().style.bold == cur.bold && runs.back().style.color == cur.color &&
          runs.back().style.hasColor == cur.hasColor)
        runs.back().end = static_cast<uint32_t>(cps.size());
      else
        runs.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(cps.size()), cur});
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = rich ? text.find('<', i) : std::string_view::npos;
    size_t plainEnd = lt == std::string_view::npos ? text.size() : lt;
    if (plainEnd > i) {
      size_t from = cps.size();
      // '<' is ASCII and cannot occur inside a multi-byte sequence, so cutting here does not split
      // a character.
      DecodeUtf8(text.substr(i, plainEnd - i), cps);
      flush(from);
      i = plainEnd;
      continue;
    }
    size_t gt = text.find('>', lt);
    bool handled = false;
    // A tag may hold at most 62 bytes between its brackets, so a lone '<' does not swallow the
    // text up to some distant '>'.
    if (gt != std::string_view::npos && gt - lt < 64) {
      std::string_view tag = text.substr(lt + 1, gt - lt - 1);
      std::string_view name = tag, value;
      if (size_t eq = tag.find('='); eq != std::string_view::npos) {
        name = tag.substr(0, eq);
        value = tag.substr(eq + 1);
      }
      // The colour is parsed into a copy, so a failed parse leaves cur untouched.
      TextStyle next = cur;
      if (name == "b") {
        ++boldDepth;
        cur.bold = true;
        handled = true;
      } else if (name == "/b") {
        // Nested b tags are counted, surplus closing tags are ignored, and a base style that is
        // bold stays bold.
        if (boldDepth > 0) --boldDepth;
        cur.bold = boldDepth > 0 || base.bold;
        handled = true;
      } else if (name == "color" && ParseColor(value, next.color)) {
        colorStack.push_back(cur);
        cur.color = next.color;
        cur.hasColor = true;
        handled = true;
      } else if (name == "/color") {
        // The stacks hold whole styles, but only the colour is restored here, so bold or size
        // opened inside a colour tag outlasts its close. A close without an open returns to the
        // base colour.
        cur.color = colorStack.empty() ? base.color : colorStack.back().color;
        cur.hasColor = colorStack.empty() ? base.hasColor : colorStack.back().hasColor;
        if (!colorStack.empty()) colorStack.pop_back();
        handled = true;
      } else if (name == "size" && !value.empty()) {
        bool pct = value.back() == '%';
        // strtof needs a terminated string, which a view does not promise.
        std::string num(pct ? value.substr(0, value.size() - 1) : value);
        char* endp = nullptr;
        float v = std::strtof(num.c_str(), &endp);
        if (endp && *endp == '\0' && v > 0) {
          sizeStack.push_back(cur);
          // A percentage applies to the current size, not the base: from 20, 150% gives 30, and
          // 50% nested in that gives 15.
          cur.size = pct ? cur.size * v / 100.f : v;
          handled = true;
        }
      } else if (name == "/size") {
        cur.size = sizeStack.empty() ? base.size : sizeStack.back().size;
        if (!sizeStack.empty()) sizeStack.pop_back();
        handled = true;
      } else if (name == "br" || name == "br/") {
        size_t from = cps.size();
        cps.push_back('\n');
        flush(from);
        handled = true;
      }
    }
    if (handled) {
      i = gt + 1;
    } else {  // keep the '<' as text
      size_t from = cps.size();
      cps.push_back('<');
      flush(from);
      // Resume right after the '<', so the rest of the refused tag is read as ordinary text.
      i = lt + 1;
    }
  }
}

// ---------------- layout ----------------

namespace {
// One line covering codepoints begin up to but not including end. width leaves out trailing
// spaces, and height already includes the line spacing.
struct LineInfo {
  uint32_t begin, end;
  float width, ascent, descent, height;
};
}  // namespace

// Works in three passes: a glyph and advance per codepoint, line breaking, then placement. No font
// or no text gives an empty layout with zero lines. A placed glyph's x is its pen position and y
// its baseline, measured from the top left of the box.
void LayoutText(Font* font, const std::vector<uint32_t>& cps, const std::vector<TextRun>& runs,
                const LayoutSettings& s, TextLayout& out) {
  out.glyphs.clear();
  out.width = out.height = 0;
  out.lines = 0;
  out.brokeWord = false;
  if (!font || cps.empty()) return;

  // Per-codepoint glyph, size, advance.
  thread_local std::vector<LayoutGlyph> g;
  thread_local std::vector<float> adv;
  thread_local std::vector<LineInfo> lines;
  const size_t n = cps.size();
  // The scratch vectors keep their memory between calls on a thread; g and adv are rewritten in
  // full below.
  g.resize(n);
  adv.resize(n);
  lines.clear();
  // r only moves forward, so the runs must be in text order, as ParseRichText makes them.
  size_t r = 0;
  for (size_t i = 0; i < n; ++i) {
    while (r + 1 < runs.size() && i >= runs[r].end) ++r;
    const TextStyle& st = runs.empty() ? TextStyle{} : runs[r].style;
    Font* f = st.bold ? font->boldVariant() : font;
    LayoutGlyph& lg = g[i];
    lg.font = f;
    lg.size = st.size * s.sizeScale;
    lg.run = static_cast<uint32_t>(r);
    uint32_t cp = cps[i];
    // A tab takes the glyph and width of a space. Line feeds and carriage returns resolve no glyph
    // and take no width.
    lg.glyph = (cp == '\n' || cp == '\r') ? Font::GlyphRef{} : f->Resolve(cp == '\t' ? ' ' : cp);
    adv[i] = (cp == '\n' || cp == '\r') ? 0 : f->Advance(lg.glyph) * lg.size;
  }
  auto kernAt = [&](size_t i, size_t lineBegin) -> float {
    // The first codepoint of a line has no neighbour to kern against, and a pair of different
    // fonts or sizes shares no common scale.
    if (i == lineBegin || g[i].font != g[i - 1].font || g[i].size != g[i - 1].size) return 0;
    return g[i].font->Kerning(g[i - 1].glyph, g[i].glyph) * g[i].size;
  };

  // Break into lines.
  size_t i = 0;
  // Without wrapping the limit is out of reach, so only line feeds end a line. A negative width
  // counts as 0.
  const float maxW = s.wrap ? std::max(s.width, 0.0f) : 1e30f;
  while (i < n || lines.empty()) {
    // Each pass cuts one line. With letters 10 wide, a space of 5 and a limit of 30, "ab cd" would
    // reach 35 at 'c', so it is cut at the break noted after the space, giving "ab " and "cd".
    size_t begin = i, end = n, lastBreak = SIZE_MAX;
    float x = 0;
    bool newline = false;
    while (i < n) {
      uint32_t cp = cps[i];
      if (cp == '\n') {
        end = i;
        ++i;
        newline = true;
        break;
      }
      // A line may break before a CJK character, but never before closing punctuation or after an
      // opening bracket ("，" does not start a line, "「" does not end one).
      if (IsBreakAnywhere(cp) && i > begin && !IsNoLineStart(cp) && !IsNoLineEnd(cps[i - 1])) lastBreak = i;
      float a = adv[i] + kernAt(i, begin);
      // Requiring i > begin puts at least one codepoint on a wrapped line, so the loop advances
      // even in a box narrower than a glyph. Spaces do not trigger a wrap but hang past the edge,
      // and 0.01 absorbs rounding.
      if (x + a > maxW + 0.01f && i > begin && cp != ' ') {
        if (lastBreak != SIZE_MAX && lastBreak > begin) {
          end = lastBreak;
        } else {
          end = i;
          out.brokeWord = true;
        }
        // Going back to the break makes the codepoints after it be measured again for the next
        // line, without the spaces at its head.
        i = end;
        while (i < n && cps[i] == ' ') ++i;
        break;
      }
      x += a;
      if (cp == ' ' || (IsBreakAnywhere(cp) && !IsNoLineEnd(cp) && (i + 1 >= n || !IsNoLineStart(cps[i + 1]))))
        lastBreak = i + 1;
      ++i;
    }
    if (i >= n && !newline) end = n;
    LineInfo li{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), 0, 0, 0, 0};
    // Width without trailing spaces; metrics from the largest glyph on the line.
    size_t last = end;
    while (last > begin && cps[last - 1] == ' ') --last;
    float w = 0;
    for (size_t k = begin; k < last; ++k) w += adv[k] + kernAt(k, begin);
    li.width = w;
    // Starting from the size at begin gives an empty line a height: its line feed lies at begin,
    // outside the range the loop below visits.
    float size = begin < n ? g[std::min(begin, n - 1)].size : (runs.empty() ? 0 : runs.back().style.size * s.sizeScale);
    if (begin == end && begin > 0 && begin <= n) size = g[std::min(begin, n - 1)].size;
    // Metrics come from the font passed in, even for bold or fallback glyphs, so a character from
    // another face does not shift the lines.
    float asc = size * font->ascender(), desc = size * font->descender(), h = size * font->lineHeight();
    for (size_t k = begin; k < end; ++k) {
      asc = std::max(asc, g[k].size * font->ascender());
      desc = std::max(desc, g[k].size * font->descender());
      h = std::max(h, g[k].size * font->lineHeight());
    }
    li.ascent = asc;
    li.descent = desc;
    li.height = h * s.lineSpacing;
    lines.push_back(li);
    if (i >= n && !newline) break;
    if (i >= n && newline) {  // text ends with a line feed: one more empty line
      lines.push_back({static_cast<uint32_t>(n), static_cast<uint32_t>(n), 0, asc, desc, li.height});
      break;
    }
  }

  // Vertical extent: first baseline at its ascent, then line heights.
  float baseline = 0, maxW2 = 0;
  thread_local std::vector<float> base;
  base.resize(lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    // The step never falls below the previous descent plus this ascent, so tight line spacing
    // cannot make lines overlap. With ascent 16, descent 4 and a height of 20 halved to 10, the
    // baseline still moves by 20.
    baseline = l == 0 ? lines[0].ascent : baseline + std::max(lines[l].height, lines[l - 1].descent + lines[l].ascent);
    base[l] = baseline;
    maxW2 = std::max(maxW2, lines[l].width);
  }
  const float totalH = baseline + lines.back().descent;
  out.width = maxW2;
  out.height = totalH;
  out.lines = static_cast<int>(lines.size());
  // For a box 100 high and text 40 high, Middle starts at 30 and Bottom at 60. Text taller than
  // the box gets a negative start with either.
  float y0 = s.valign == VAlign::Top ? 0 : s.valign == VAlign::Middle ? (s.height - totalH) * 0.5f : s.height - totalH;

  for (size_t l = 0; l < lines.size(); ++l) {
    const LineInfo& li = lines[l];
    float x = s.halign == HAlign::Left ? 0 : s.halign == HAlign::Center ? (s.width - li.width) * 0.5f : s.width - li.width;
    for (size_t k = li.begin; k < li.end; ++k) {
      // Kerning and advances are added in the same way as when the line was measured, so the drawn
      // width agrees with li.width. Spaces and missing glyphs move the pen but emit nothing.
      x += kernAt(k, li.begin);
      if (g[k].glyph.face >= 0 && cps[k] != ' ') {
        LayoutGlyph lg = g[k];
        lg.x = x;
        lg.y = y0 + base[l];
        out.glyphs.push_back(lg);
      }
      x += adv[k];
    }
  }
}

// Finds the largest whole size from minSize to maxSize that fits, assuming that a smaller size
// fits wherever a larger one does. Sizes apply as a scale against baseSize, so runs keep their
// proportions: size 15 on a base of 20 scales each run by 0.75. If even minSize does not fit, it
// is used anyway.
int BestFitSize(Font* font, const std::vector<uint32_t>& cps, std::vector<TextRun>& runs, float baseSize,
                int minSize, int maxSize, const LayoutSettings& settings, TextLayout& out) {
  if (maxSize < minSize) std::swap(maxSize, minSize);
  minSize = std::max(minSize, 1);
  baseSize = baseSize > 0 ? baseSize : 1;
  LayoutSettings s = settings;
  auto fits = [&](int size) {
    s.sizeScale = settings.sizeScale * size / baseSize;
    LayoutText(font, cps, runs, s, out);
    return out.Fits(s);
  };
  int best = minSize;
  if (fits(maxSize)) {
    best = maxSize;
  } else if (fits(minSize)) {
    // If 22 is the largest fit between 10 and 40, the probes are 25, 17, 21, 23 and 22, and lo
    // ends at 22.
    int lo = minSize, hi = maxSize;  // fits(lo), !fits(hi)
    while (hi - lo > 1) {
      int mid = (lo + hi) / 2;
      (fits(mid) ? lo : hi) = mid;
    }
    best = lo;
  }
  // Each probe overwrites out, and the last one may have been a size that did not fit, so the
  // chosen size is laid out once more.
  s.sizeScale = settings.sizeScale * best / baseSize;
  LayoutText(font, cps, runs, s, out);
  return best;
}

}  // namespace qorm
