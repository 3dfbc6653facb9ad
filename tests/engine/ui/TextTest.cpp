/*
 * Tests the text pipeline without a window: UTF-8 is decoded to code points, rich text is parsed
 * into code points plus styled runs, and LayoutText turns those into positioned glyphs using a
 * Font. Fonts pick a face per character and keep their bitmaps in a shared GlyphAtlas. Line breaks
 * are checked by rebuilding lines from glyph baselines, since a layout stores glyphs and not lines
 * of text. Several tests need the installed fonts of the default chain, and the atlas test clears
 * the shared caches before and after itself.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace qorm {
namespace {

std::vector<uint32_t> Decode(std::string_view s) {
  std::vector<uint32_t> out;
  DecodeUtf8(s, out);
  return out;
}

// Every byte that cannot start or finish a valid sequence becomes one U+FFFD and decoding goes on
// at the next byte, so the three-byte surrogate yields three of them. The literal "a\xFF" "b" is
// in two parts because b is a hex digit and would otherwise join the escape.
TEST(Utf8, DecodesEveryLengthAndReplacesBadBytes) {
  struct Case {
    std::string text;
    std::vector<uint32_t> cps;
  } cases[] = {
      {"Az", {'A', 'z'}},
      {"Раз", {0x420, 0x430, 0x437}},
      {"破坏", {0x7834, 0x574F}},
      {"\xF0\x9F\x92\xA5", {0x1F4A5}},
      {"a\xFF" "b", {'a', 0xFFFD, 'b'}},        // stray byte
      {"\xE7\xA0", {0xFFFD, 0xFFFD}},           // cut-off sequence
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},           // overlong '/'
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.cps) << c.text;
}

TEST(Fonts, DefaultChainCoversLatinCyrillicAndChinese) {
  Font* f = Font::Default();
  ASSERT_GE(f->faceCount(), 2u);
  // Resolve walks the chain of faces and returns which one draws the character; the checks below
  // take an index of 0 or more as found.
  Font::GlyphRef latin = f->Resolve('D'), cyr = f->Resolve(0x420), cjk = f->Resolve(0x7834);
  EXPECT_GE(latin.face, 0);
  EXPECT_EQ(cyr.face, latin.face);  // DejaVu draws Cyrillic itself
  EXPECT_GE(cjk.face, 0);
  EXPECT_NE(cjk.face, latin.face);  // Chinese falls through to the CJK face
  const AtlasGlyph& g = f->Glyph(cjk, 32);
  EXPECT_FALSE(g.empty);
  EXPECT_GT(g.w, 10);
  EXPECT_GT(g.h, 10);
}

TEST(Fonts, KerningTightensPairsTheFaceKerns) {
  Font* f = Font::Default();
  float kern = f->Kerning(f->Resolve('A'), f->Resolve('V'));
  EXPECT_LT(kern, 0.0f);
  // Kerning data belongs to one font, so a pair from two faces has none to apply.
  EXPECT_EQ(f->Kerning(f->Resolve('A'), f->Resolve(0x7834)), 0.0f);  // different faces never kern
}

TEST(Fonts, MissingFontFilesDrawNothingAndDoNotCrash) {
  // Has to exist before the font is created, because the failure to open the file is logged during
  // loading.
  MemoryLogSink log;
  Font* f = Font::FromFiles({"/no/such/font.ttf"});
  EXPECT_EQ(f->faceCount(), 0u);
  std::vector<uint32_t> cps;
  std::vector<TextRun> runs;
  ParseRichText("Destruction 破坏", {}, false, cps, runs);
  TextLayout layout;
  LayoutText(f, cps, runs, {400, 100}, layout);
  // A font without faces is still a valid object, and laying out text with it gives an empty
  // result.
  EXPECT_TRUE(layout.glyphs.empty());
  EXPECT_TRUE(log.Contains("cannot open /no/such/font.ttf"));
}

TEST(Fonts, MissingGlyphIsSkippedAndLoggedOnce) {
  MemoryLogSink log;
  Font* f = Font::FromFiles({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  ASSERT_EQ(f->faceCount(), 1u);
  std::vector<uint32_t> cps;
  std::vector<TextRun> runs;
  // A \U escape takes exactly eight hex digits, so the last C is an ordinary letter. That makes
  // two different characters without a glyph between B and C.
  ParseRichText("AB\U0010FFFD\U0010FFFCC", {}, false, cps, runs);
  TextLayout layout;
  LayoutText(f, cps, runs, {1000, 100}, layout);
  ASSERT_EQ(layout.glyphs.size(), 3u);  // A, B and C still draw
  EXPECT_GT(layout.glyphs[2].x, layout.glyphs[1].x);
  // A second layout of the same text must neither log again nor count the two characters again.
  LayoutText(f, cps, runs, {1000, 100}, layout);
  // One warning covers both missing characters, while missingGlyphs counts them separately and
  // reports 2.
  EXPECT_EQ(log.Count(LogLevel::Warning, "no face draws"), 1);
  EXPECT_EQ(f->missingGlyphs(), 2);
}

TEST(RichText, TagsSetColourSizeAndBold) {
  std::vector<uint32_t> cps;
  std::vector<TextRun> runs;
  TextStyle base;
  base.size = 30;
  // Sizes are absolute or relative to the base: 15 stays 15, while 200% of 30 gives 60.
  ParseRichText("a<b>b</b><color=#ff0000>c</color><size=15>d</size><size=200%>e</size>", base, true, cps, runs);
  ASSERT_EQ(cps, (std::vector<uint32_t>{'a', 'b', 'c', 'd', 'e'}));
  // A new run starts wherever the style changes, which here is at every letter.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_FALSE(runs[0].style.bold);
  EXPECT_TRUE(runs[1].style.bold);
  EXPECT_FALSE(runs[2].style.bold);
  EXPECT_TRUE(runs[2].style.hasColor);
  EXPECT_EQ(runs[2].style.color, glm::vec4(1, 0, 0, 1));
  // Closing the colour tag brings back the earlier style, so the colour does not leak into the
  // next run.
  EXPECT_FALSE(runs[3].style.hasColor);
  EXPECT_FLOAT_EQ(runs[3].style.size, 15);
  EXPECT_FLOAT_EQ(runs[4].style.size, 60);
}

// Unknown tags and bad values are kept letter for letter, closing tags included, so ordinary text
// with a "<" survives. With rich set to false even valid tags are shown as typed.
TEST(RichText, MalformedTagsStayAsTextAndPlainModeIgnoresTags) {
  struct Case {
    const char* text;
    bool rich;
    const char* shown;
  } cases[] = {
      {"<color=zz>x", true, "<color=zz>x"},
      {"<wave>y</wave>", true, "<wave>y</wave>"},
      {"a < b", true, "a < b"},
      {"<b>z</b>", false, "<b>z</b>"},
      {"1<br>2", true, "1\n2"},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> cps, expect;
    std::vector<TextRun> runs;
    ParseRichText(c.text, {}, c.rich, cps, runs);
    DecodeUtf8(c.shown, expect);
    EXPECT_EQ(cps, expect) << c.text;
  }
}

// The visible characters of each line, without spaces, and whether a word had to be split to fit.
struct Lines {
  std::vector<std::vector<uint32_t>> lines;
  bool broke;
};

// Lines of a layout, rebuilt from baselines.
Lines LinesOf(const std::string& text, float width) {
  std::vector<uint32_t> cps;
  std::vector<TextRun> runs;
  TextStyle st;
  st.size = 20;
  ParseRichText(text, st, false, cps, runs);
  TextLayout l;
  LayoutSettings s;
  s.width = width;
  // Tall enough that the width alone decides where lines end.
  s.height = 1000;
  LayoutText(Font::Default(), cps, runs, s, l);
  Lines out{{}, l.brokeWord};
  // No first baseline equals this start value, so the first glyph always opens a line.
  float lastY = -1;
  // Glyphs skip spaces, so map back by order of non-space codepoints.
  size_t gi = 0;
  for (uint32_t cp : cps) {
    if (cp == ' ' || cp == '\n') continue;
    // Relies on one glyph for each character that is not a space or newline. A character the fonts
    // lack would shift the pairing and run past the end of the glyphs.
    const LayoutGlyph& g = l.glyphs[gi++];
    // Exact comparison works because glyphs on one line share the same baseline value.
    if (g.y != lastY) out.lines.emplace_back();
    lastY = g.y;
    out.lines.back().push_back(cp);
  }
  return out;
}

std::vector<uint32_t> U(std::string_view s) { return Decode(s); }

TEST(TextLayout, BreaksLatinAndCyrillicAtWordsAndChineseAnywhere) {
  // 20-unit text: "Hello world" is about 110 units wide.
  auto a = LinesOf("Hello world again", 130);
  ASSERT_EQ(a.lines.size(), 2u);
  // The space is missing because LinesOf drops spaces.
  EXPECT_EQ(a.lines[0], U("Helloworld"));
  EXPECT_EQ(a.lines[1], U("again"));
  EXPECT_FALSE(a.broke);

  auto b = LinesOf("Разрушение здания", 130);
  ASSERT_EQ(b.lines.size(), 2u);
  EXPECT_EQ(b.lines[0], U("Разрушение"));

  auto c = LinesOf("破坏建筑物破坏建筑物", 85);  // 20-unit ideographs: four per line
  // Ten ideographs at four per line make lines of 4, 4 and 2.
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[0], U("破坏建筑"));
  // A break between ideographs is a normal one and does not count as splitting a word.
  EXPECT_FALSE(c.broke);

  auto d = LinesOf("Destructionism", 60);  // one long word must split
  EXPECT_GE(d.lines.size(), 2u);
  EXPECT_TRUE(d.broke);

  auto e = LinesOf("a\nb", 500);
  EXPECT_EQ(e.lines.size(), 2u);

  auto f = LinesOf("Go 破坏", 45);  // Latin then CJK: breaks before the ideograph
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[1], U("破坏"));
}

// A width of 85 holds four ideographs. In the first case the comma would be fifth and open the
// second line, so the character before it moves down too and the first line keeps three. An
// opening bracket in fourth place moves down by itself.
TEST(TextLayout, ChinesePunctuationKeepsToItsWord) {
  // 20-unit ideographs, four per line: the break would fall right before the comma, the full
  // stop or the closing bracket, or right after the opening one.
  struct Case {
    const char* text;
    const char* firstLine;
  } cases[] = {
      {"破坏建筑，物体", "破坏建"},
      {"破坏建筑。物体", "破坏建"},
      {"破坏建筑」物体", "破坏建"},
      {"破坏建「筑物体", "破坏建"},
      {"破坏建筑！物体", "破坏建"},
  };
  for (const Case& c : cases) {
    auto l = LinesOf(c.text, 85);
    ASSERT_GE(l.lines.size(), 2u) << c.text;
    EXPECT_EQ(l.lines[0], U(c.firstLine)) << c.text;
    // front and back are valid here, since LinesOf adds a line just when it has a character to put
    // in it.
    for (const auto& line : l.lines) EXPECT_FALSE(IsNoLineStart(line.front())) << c.text;
    for (const auto& line : l.lines) EXPECT_FALSE(IsNoLineEnd(line.back())) << c.text;
  }
}

TEST(TextLayout, AlignsLinesInsideTheRect) {
  std::vector<uint32_t> cps;
  std::vector<TextRun> runs;
  TextStyle st;
  st.size = 20;
  ParseRichText("Hi", st, false, cps, runs);
  struct Case {
    HAlign h;
    VAlign v;
  } cases[] = {{HAlign::Left, VAlign::Top}, {HAlign::Center, VAlign::Middle}, {HAlign::Right, VAlign::Bottom}};
  for (const auto& c : cases) {
    LayoutSettings s;
    s.width = 300;
    s.height = 200;
    s.halign = c.h;
    s.valign = c.v;
    TextLayout l;
    LayoutText(Font::Default(), cps, runs, s, l);
    ASSERT_EQ(l.glyphs.size(), 2u);
    float left = l.glyphs[0].x, right = left + l.width;
    // The glyph's y is its baseline. The ascender is given per unit of font size, so 20 times it
    // leads up to the top of the line.
    float top = l.glyphs[0].y - 20 * Font::Default()->ascender();
    float bottom = top + l.height;
    if (c.h == HAlign::Left) {
      EXPECT_NEAR(left, 0, 0.01);
    }
    if (c.h == HAlign::Center) {
      // Equal margins on both sides mean that left and right add up to the full width of 300.
      EXPECT_NEAR(left + right, 300, 0.1);
    }
    if (c.h == HAlign::Right) {
      EXPECT_NEAR(right, 300, 0.1);
    }
    if (c.v == VAlign::Top) {
      EXPECT_NEAR(top, 0, 0.01);
    }
    if (c.v == VAlign::Middle) {
      EXPECT_NEAR(top + bottom, 200, 0.1);
    }
    if (c.v == VAlign::Bottom) {
      EXPECT_NEAR(bottom, 200, 0.1);
    }
  }
}

// Checks the result from both sides: the chosen size fits and the next one does not. Equal bounds
// in a case pin the exact size, otherwise they just exclude both ends of the range.
TEST(TextLayout, BestFitPicksTheLargestSizeThatFits) {
  struct Case {
    const char* text;
    float w, h;
    int min, max;
    int expectAtMost, expectAtLeast;
  } cases[] = {
      {"OK", 400, 200, 10, 50, 50, 50},                                   // room to spare: the maximum
      {"Destruction of the whole tower", 300, 60, 10, 50, 49, 11},        // somewhere between
      {"破坏建筑物破坏建筑物破坏建筑物破坏建筑物", 200, 80, 10, 50, 49, 11},  // Chinese wraps by character
      {"Разрушение", 10, 5, 12, 50, 12, 12},                              // never fits: the minimum
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> cps;
    std::vector<TextRun> runs;
    TextStyle st;
    st.size = static_cast<float>(c.max);
    ParseRichText(c.text, st, false, cps, runs);
    LayoutSettings s;
    s.width = c.w;
    s.height = c.h;
    TextLayout l;
    int size = BestFitSize(Font::Default(), cps, runs, st.size, c.min, c.max, s, l);
    EXPECT_LE(size, c.expectAtMost) << c.text;
    EXPECT_GE(size, c.expectAtLeast) << c.text;
    auto fitsAt = [&](int px) {
      LayoutSettings t = s;
      // Scales the parsed runs instead of parsing again: with a base of 50, trying 25 gives a
      // factor of 0.5.
      t.sizeScale = px / st.size;
      TextLayout m;
      LayoutText(Font::Default(), cps, runs, t, m);
      return m.Fits(t);
    };
    // When even the minimum is too big it is returned anyway, as in the last case, so fitting is
    // not demanded there.
    if (size > c.min || fitsAt(c.min)) {
      EXPECT_TRUE(fitsAt(size)) << c.text;
    }
    if (size < c.max) {
      EXPECT_FALSE(fitsAt(size + 1)) << c.text;
    }
  }
}

TEST(GlyphAtlas, FillsNewPagesWhenFullAndNeverRasterisesTwice) {
  // The atlas is shared by the whole process, so glyphs left by other tests would blur the counts.
  ResetGlyphCaches();
  Font* f = Font::Default();
  const size_t before = GlyphAtlas::Get().glyphCount();
  // Large CJK glyphs fill a 1024 page quickly.
  for (uint32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp) f->Glyph(f->Resolve(cp), 96);
  // If each glyph filled its 96-pixel square, a page of 1024 would hold 10 by 10, so 400 glyphs
  // need several pages.
  EXPECT_GE(GlyphAtlas::Get().pages().size(), 2u);
  const size_t filled = GlyphAtlas::Get().glyphCount();
  // Asks for 300 and not 400, which leaves room for characters that add no bitmap of their own.
  EXPECT_GT(filled, before + 300);
  for (uint32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp) f->Glyph(f->Resolve(cp), 96);
  // The second pass requests the same glyphs at the same size, so an unchanged count shows they
  // came from the cache.
  EXPECT_EQ(GlyphAtlas::Get().glyphCount(), filled);
  ResetGlyphCaches();
  EXPECT_TRUE(GlyphAtlas::Get().pages().empty());
}

}  // namespace
}  // namespace qorm
