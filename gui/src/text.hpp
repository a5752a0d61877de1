// Text: fonts registered from bytes, shaping and wrapping through QTextLayout, and a cache of
// shaped layouts keyed by (text, style, runs, width).
//
// Decisions:
// - Font sizes are fractional px: the point size is derived from Qt's font DPI, so N px is N
//   logical pixels on every screen. (Laying out against a 72-dpi device instead would lose
//   absolute letter spacing in Qt 6.4.)
// - Families fall back to Noto Color Emoji for emoji and then to a system sans.
// - A text whose natural width fits the offered width reuses its unwrapped layout, so most
//   texts are shaped once however often layout asks.
// - Line boxes are `line_height` tall with the glyphs centred (half-leading above and below).
// - Wrapping breaks at word boundaries (long words overflow, as in CSS); `truncate` keeps one
//   line and ends it with an ellipsis; `line_clamp(n)` keeps n lines, the last one elided.
// - Rich runs are byte ranges of the UTF-8 text.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/src/color.hpp"
#include "gui/src/geometry.hpp"
#include "gui/src/style.hpp"

namespace gui {

struct TextRun {
  size_t start = 0, length = 0;  // bytes
  std::optional<Hsla> color;
  std::optional<int> weight;
  std::optional<bool> italic;
  std::optional<Hsla> background;
  bool underline = false;
  std::optional<Hsla> underline_color;
  float underline_thickness = 1;
  bool wavy = false;
  bool strikethrough = false;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct ShapedText {
  struct Glyphs {
    QGlyphRun run;
    std::optional<Hsla> color;  // none: the element's colour
  };
  struct Decoration {
    Bounds rect;  // relative to the line's left edge at x = 0
    Hsla color;
    bool use_text_color = false;
    bool wavy = false;
  };
  struct Line {
    float top = 0, baseline = 0, width = 0;
    std::vector<Glyphs> glyphs;            // positions relative to the text box at x = 0
    std::vector<Decoration> backgrounds;   // run backgrounds, drawn under glyphs
    std::vector<Decoration> decorations;   // underlines and strikethroughs
  };
  std::vector<Line> lines;
  Size size;
  float first_baseline = 0;
  bool truncated = false;
  std::shared_ptr<QTextLayout> layout;  // for hit testing
  std::vector<int> utf16_to_byte;       // index map for hit testing (empty when elided)

  // Byte offset of the character under `p` (relative to the text box), if any.
  std::optional<size_t> byte_at(Point p) const;
};

class TextSystem {
 public:
  TextSystem();
  // Registers a font file's bytes; false when Qt cannot read it.
  bool add_font(std::span<const uint8_t> bytes);
  QFont font(const ResolvedTextStyle& s) const;

  std::shared_ptr<const ShapedText> shape(const std::string& text, const ResolvedTextStyle& style,
                                          std::span<const TextRun> runs,
                                          std::optional<float> width);
  // The same with `text_hash` = std::hash<std::string_view>{}(text), for callers that keep it.
  std::shared_ptr<const ShapedText> shape(const std::string& text, size_t text_hash,
                                          const ResolvedTextStyle& style, std::span<const TextRun> runs,
                                          std::optional<float> width);
  // Drops layouts not used since the previous call.
  void end_frame();
  // Drops every layout: they hold font engines of the application that shaped them, which
  // go away with it.
  void clear() {
    cache_.clear();
    ++fonts_;
  }
  // Changes when the fonts do, so sizes measured before are not taken for current ones.
  uint64_t font_generation() const { return fonts_; }
  size_t cache_size() const { return cache_.size(); }

 private:
  struct Key {
    std::string text;
    ResolvedTextStyle style;
    std::vector<TextRun> runs;
    float width;  // infinity: unwrapped
    bool operator==(const Key&) const = default;
  };
  struct KeyView {
    std::string_view text;
    const ResolvedTextStyle* style;
    std::span<const TextRun> runs;
    float width;
    size_t text_hash;
  };
  // Lookups hash and compare a view of the request, so a cache hit allocates nothing.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& k) const { return (*this)(view(k)); }
    static KeyView view(const Key& k) {
      return {k.text, &k.style, k.runs, k.width, std::hash<std::string_view>{}(k.text)};
    }
    size_t operator()(const KeyView& k) const;
  };
  struct KeyEq {
    using is_transparent = void;
    static bool eq(const KeyView& a, const KeyView& b) {
      return a.width == b.width && a.text == b.text && *a.style == *b.style &&
             std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end());
    }
    static KeyView view(const Key& k) { return {k.text, &k.style, k.runs, k.width, 0}; }
    bool operator()(const Key& a, const Key& b) const { return eq(view(a), view(b)); }
    bool operator()(const KeyView& a, const Key& b) const { return eq(a, view(b)); }
    bool operator()(const Key& a, const KeyView& b) const { return eq(view(a), b); }
  };
  struct Entry {
    std::shared_ptr<const ShapedText> value;
    uint64_t used;
  };
  std::shared_ptr<const ShapedText> shape_uncached(const std::string& text,
                                                   const ResolvedTextStyle& style,
                                                   std::span<const TextRun> runs, float width);
  std::unordered_map<Key, Entry, KeyHash, KeyEq> cache_;
  uint64_t generation_ = 1;
  uint64_t fonts_ = 1;
};

// The process-wide text system (fonts are registered process-wide by Qt).
TextSystem& text_system();

// UTF-8 byte offsets to UTF-16 indices (size + 1 entries; continuation bytes map to the
// index of their character).
std::vector<int> utf8_to_utf16_map(const std::string& s);

}  // namespace gui
