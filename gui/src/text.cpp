/*
 * Turns UTF-8 text, a style and byte-range runs into lines of positioned glyphs, and caches the
 * results. shape() looks up the unwrapped layout first and asks for a wrapped one if that is too
 * wide; a miss goes to shape_uncached(), which builds a QTextLayout, elides it if needed and cuts
 * its lines into pieces per run. Qt counts UTF-16 units while callers count bytes, so
 * utf8_to_utf16_map() translates one way and utf16_to_byte the other, for byte_at(). end_frame()
 * advances the generation by which cache entries age, so without it unused ones stay until
 * clear().
 */
#include "gui/src/text.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLine>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

// Qt's font resolution DPI; exported by QtGui. Point sizes are set from it so that a
// font of N points is exactly N logical pixels.
int qt_defaultDpiY();

namespace gui {
namespace {

void hash_mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

}  // namespace

// For "aé😀" (1 + 2 + 4 bytes) the map is 0, 1, 1, 2, 2, 2, 2, 4: the last character takes two
// UTF-16 units, and the extra entry lets an end offset be looked up like a start.
std::vector<int> utf8_to_utf16_map(const std::string& s) {
  std::vector<int> map(s.size() + 1, 0);
  int u16 = 0;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string must not write past the map.
    len = std::min(len, s.size() - i);
    for (size_t k = 0; k < len; ++k) map[i + k] = u16;
    u16 += len == 4 ? 2 : 1;
    i += len;
  }
  map[s.size()] = u16;
  return map;
}

std::optional<size_t> ShapedText::byte_at(Point p) const {
  if (!layout || utf16_to_byte.empty() || lines.empty() || p.y < 0 || p.x < 0) return std::nullopt;
  float lh = size.height / float(lines.size());
  size_t i = size_t(p.y / lh);
  if (i >= lines.size() || p.x > lines[i].width) return std::nullopt;
  // CursorOnCharacter picks the character under x, where the default mode would pick the nearest
  // gap between characters.
  int pos = layout->lineAt(int(i)).xToCursor(p.x, QTextLine::CursorOnCharacter);
  if (pos < 0 || size_t(pos) >= utf16_to_byte.size()) return std::nullopt;
  return size_t(utf16_to_byte[size_t(pos)]);
}

TextSystem::TextSystem() = default;

TextSystem& text_system() {
  static TextSystem* ts = new TextSystem();  // lives to the end of the process
  return *ts;
}

bool TextSystem::add_font(std::span<const uint8_t> bytes) {
  // QByteArray copies the bytes, so the caller's buffer need only last for this call.
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  // Rises even when Qt then rejects the data, so a new generation does not prove that a font was
  // added.
  ++fonts_;
  return QFontDatabase::addApplicationFontFromData(data) >= 0;
}

QFont TextSystem::font(const ResolvedTextStyle& s) const {
  QFont f;
  f.setFamilies({QString::fromStdString(s.family), QStringLiteral("Noto Color Emoji"),
                 QStringLiteral("DejaVu Sans")});
  // At 96 DPI, 16 px becomes 16 * 72 / 96 = 12 points. The floor is there because Qt refuses point
  // sizes of zero or less.
  f.setPointSizeF(std::max(0.5, double(s.size) * 72.0 / double(qt_defaultDpiY())));
  f.setWeight(QFont::Weight(std::clamp(s.weight, 1, 1000)));
  f.setItalic(s.italic);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  if (s.letter_spacing_em != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.letter_spacing_em * s.size);
  return f;
}

size_t TextSystem::KeyHash::operator()(const KeyView& kv) const {
  // Every text asks once or twice a frame: the two strings are hashed as bytes, the numbers
  // as packed words (std::hash<float> is a byte hash per call). Adding 0 makes -0 hash as 0,
  // which it equals.
  auto bits = [](float f) { return uint64_t(std::bit_cast<uint32_t>(f + 0.0f)); };
  const ResolvedTextStyle& s = *kv.style;
  // The caller's hash must equal std::hash<std::string_view> of the text, because stored keys are
  // hashed that way in view(); any other value would miss existing entries.
  size_t h = kv.text_hash;
  hash_mix(h, std::hash<std::string>{}(s.family));
  hash_mix(h, bits(s.size) << 32 | uint32_t(s.weight));
  hash_mix(h, bits(s.line_height.value) << 32 | bits(s.letter_spacing_em));
  hash_mix(h, uint64_t(uint32_t(s.line_clamp)) << 32 | uint64_t(s.italic) | uint64_t(s.line_height.is_factor) << 1 |
                  uint64_t(s.nowrap) << 2 | uint64_t(s.truncate) << 3 | uint64_t(s.uppercase) << 4);
  // Runs count by number alone. Texts that differ just in run contents collide here and are told
  // apart by KeyEq.
  hash_mix(h, bits(kv.width) << 32 | uint32_t(kv.runs.size()));
  return h;
}

std::shared_ptr<const ShapedText> TextSystem::shape(const std::string& text,
                                                    const ResolvedTextStyle& style,
                                                    std::span<const TextRun> runs,
                                                    std::optional<float> width) {
  return shape(text, std::hash<std::string_view>{}(text), style, runs, width);
}

std::shared_ptr<const ShapedText> TextSystem::shape(const std::string& text, size_t text_hash,
                                                    const ResolvedTextStyle& style,
                                                    std::span<const TextRun> runs,
                                                    std::optional<float> width) {
  // Colour and alignment do not change shaping: key on a style without them.
  ResolvedTextStyle ks = style;
  ks.color = {};
  ks.align = TextAlign::Left;
  auto lookup = [&](float w) -> std::shared_ptr<const ShapedText> {
    auto it = cache_.find(KeyView{text, &ks, runs, w, text_hash});
    if (it != cache_.end()) {
      // A hit renews the entry's age, which end_frame() checks.
      it->second.used = generation_;
      return it->second.value;
    }
    auto v = shape_uncached(text, ks, runs, w);
    // The key owns copies of the text and runs, unlike the view used for lookup, so the entry
    // outlives the caller's buffers.
    cache_.emplace(Key{text, ks, {runs.begin(), runs.end()}, w}, Entry{v, generation_});
    return v;
  };
  auto natural = lookup(std::numeric_limits<float>::infinity());
  // The tolerance absorbs rounding: a natural width of 100.005 still fits an offered 100 and needs
  // no second layout.
  if (!width || natural->size.width <= *width + 0.01f) return natural;
  return lookup(*width);
}

namespace {
// How many frames a shaped text outlives its last use. A list measures a row in its overdraw
// some frames before the row scrolls into view and is laid out again (at 120 px a step and
// 800 px of overdraw, seven frames): kept one frame, a row's texts were shaped twice, three
// layouts each (unwrapped, at min-content and at the width they get).
constexpr uint64_t kTextKeepFrames = 32;
}  // namespace

void TextSystem::end_frame() {
  uint64_t keep = generation_;
  // An entry last used in generation 5 survives the call at 37 and goes at 38. Adding to the left
  // side avoids unsigned underflow in the first frames. Holders of the shared pointer keep their
  // text after eviction.
  std::erase_if(cache_, [&](const auto& kv) { return kv.second.used + kTextKeepFrames < keep; });
  ++generation_;
}

std::shared_ptr<const ShapedText> TextSystem::shape_uncached(const std::string& text_utf8,
                                                             const ResolvedTextStyle& style,
                                                             std::span<const TextRun> runs,
                                                             float width) {
  auto out = std::make_shared<ShapedText>();
  QFont f = font(style);
  QString text = QString::fromUtf8(text_utf8.data(), qsizetype(text_utf8.size()));
  // Built from the text before uppercasing, so its indices fit the final string only while the
  // length stays the same.
  std::vector<int> map = utf8_to_utf16_map(text_utf8);
  bool same_length = true;
  if (style.uppercase) {
    QString up = text.toUpper();
    // Uppercasing can lengthen text: "ß" becomes "SS". Hit testing and run segments are then given
    // up, as the map no longer matches.
    same_length = up.size() == text.size();
    text = up;
  }
  // QTextLayout breaks lines at the separator character, not at '\n'. Both are one UTF-16 unit, so
  // the map stays valid.
  text.replace(QChar('\n'), QChar::LineSeparator);
  const bool wrap = !style.nowrap && std::isfinite(width);
  const float lh = style.line_height.resolve(style.size);

  auto build = [&](const QString& str, bool with_runs, float wrap_width) {
    auto layout = std::make_shared<QTextLayout>(str, f);
    QTextOption opt;
    // Widths from 1e30 up stand for unlimited; callers pass 1e31f. Line separators still break
    // lines without wrapping.
    opt.setWrapMode(wrap_width < 1e30f ? QTextOption::WordWrap : QTextOption::NoWrap);
    opt.setUseDesignMetrics(true);
    layout->setTextOption(opt);
    QList<QTextLayout::FormatRange> formats;
    if (with_runs) {
      for (const TextRun& r : runs) {
        if (r.start >= text_utf8.size()) continue;
        size_t end = std::min(text_utf8.size(), r.start + r.length);
        QTextLayout::FormatRange fr;
        fr.start = map[r.start];
        fr.length = map[end] - map[r.start];
        if (r.weight) fr.format.setFontWeight(*r.weight);
        if (r.italic) fr.format.setFontItalic(*r.italic);
        // Only weight and slant change the glyphs, so they alone go to Qt; colours and decorations
        // are attached per segment below.
        if (r.weight || r.italic) formats.push_back(fr);
      }
      layout->setFormats(formats);
    }
    layout->setCacheEnabled(true);
    layout->beginLayout();
    float y = 0;
    while (true) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(wrap_width < 1e30f ? std::max(0.f, wrap_width) : 1e7);
      float glyph_h = float(line.ascent() + line.descent());
      // Half the spare height goes above the glyphs: with a 24 px line and 18 px of ascent plus
      // descent, they start 3 px down.
      line.setPosition(QPointF(0, y + (lh - glyph_h) / 2));
      y += lh;
    }
    layout->endLayout();
    return layout;
  };

  auto layout = build(text, true, wrap ? width : 1e31f);
  // A positive line_clamp takes precedence over truncate, which by itself means one line; 0 means
  // no limit.
  int clamp = style.line_clamp > 0 ? style.line_clamp : (style.truncate ? 1 : 0);
  if (style.truncate && style.nowrap) clamp = 1;
  bool elide = false;
  if (std::isfinite(width) && clamp > 0) {
    // Too many lines call for eliding, and so does a single line that is too wide, such as a long
    // word that wrapping cannot break.
    if (layout->lineCount() > clamp) elide = true;
    else if (clamp == 1 && layout->lineAt(0).naturalTextWidth() > width + 0.01) elide = true;
    else
      for (int i = 0; i < layout->lineCount(); ++i)
        if (layout->lineAt(i).naturalTextWidth() > width + 0.01) elide = true;
  }
  if (elide) {
    // Keep clamp - 1 wrapped lines, and elide the rest of the text into the last one.
    QString kept;
    int rest_from = 0;
    if (clamp > 1) {
      auto wrapped = build(text, false, width);
      for (int i = 0; i < std::min(clamp - 1, wrapped->lineCount()); ++i) {
        QTextLine l = wrapped->lineAt(i);
        kept += text.mid(l.textStart(), l.textLength());
        rest_from = l.textStart() + l.textLength();
      }
    }
    QFontMetricsF fm(f);
    QString rest = text.mid(rest_from);
    // Remaining hard breaks become spaces so that the rest can be elided as one line. With a clamp
    // of 1 nothing is kept and the rest is the whole text.
    rest.replace(QChar::LineSeparator, QChar(' '));
    QString last = fm.elidedText(rest, Qt::ElideRight, width);
    QString all = kept;
    if (!kept.isEmpty()) all += QChar::LineSeparator;
    all += last;
    // Build each kept line exactly as wrapped, then the elided one, one line per segment.
    layout = build(all, false, 1e31f);
    out->truncated = true;
    // Offsets into the elided string no longer match the source bytes, so run styling is dropped
    // and byte_at() finds nothing.
    same_length = false;
  }
  out->layout = layout;
  if (same_length && !elide) {
    // utf16 -> byte map for hit testing
    std::vector<size_t> rev(size_t(map.back()) + 1, text_utf8.size());
    // Walking down lets the first byte of a character win. For "😀" alone the result is 0, 4, 4:
    // index 1, inside the surrogate pair, keeps the default, the text size.
    for (size_t b = text_utf8.size() + 1; b-- > 0;) rev[size_t(map[b])] = b;
    out->utf16_to_byte.assign(rev.begin(), rev.end());
  }

  // Segments with their run (for colours and decorations).
  struct Seg {
    int from, to;
    const TextRun* run;
  };
  std::vector<Seg> segs;
  if (!elide && same_length && !runs.empty()) {
    // Cut at every run edge, so that each piece lies wholly inside or outside any run. Runs at 2-5
    // and 4-8 in ten ASCII characters give 0, 2, 4, 5, 8, 10.
    std::vector<int> cuts{0, int(text.size())};
    for (const TextRun& r : runs) {
      if (r.start >= text_utf8.size()) continue;
      cuts.push_back(map[r.start]);
      cuts.push_back(map[std::min(text_utf8.size(), r.start + r.length)]);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      const TextRun* run = nullptr;
      // No early exit: where runs overlap, the last one in the list wins, here the second run for
      // 4-5.
      for (const TextRun& r : runs)
        if (r.start < text_utf8.size() && map[r.start] <= cuts[i] &&
            map[std::min(text_utf8.size(), r.start + r.length)] >= cuts[i + 1])
          run = &r;
      segs.push_back({cuts[i], cuts[i + 1], run});
    }
  } else {
    segs.push_back({0, int(layout->text().size()), nullptr});
  }

  QFontMetricsF fm(f);
  float max_w = 0;
  for (int i = 0; i < layout->lineCount(); ++i) {
    QTextLine l = layout->lineAt(i);
    ShapedText::Line ln;
    ln.top = float(i) * lh;
    ln.baseline = float(l.y() + l.ascent());
    ln.width = float(l.naturalTextWidth());
    int ls = l.textStart(), le = ls + l.textLength();
    for (const Seg& sg : segs) {
      // The part of the segment on this line; a run that wraps gets glyphs and decorations on each
      // line it touches.
      int a = std::max(ls, sg.from), b = std::min(le, sg.to);
      if (a >= b) continue;
      for (const QGlyphRun& gr : l.glyphRuns(a, b - a))
        ln.glyphs.push_back({gr, sg.run ? sg.run->color : std::nullopt});
      if (!sg.run) continue;
      float x0 = float(l.cursorToX(a)), x1 = float(l.cursorToX(b));
      // In right-to-left text the later cursor position lies further left.
      if (x1 < x0) std::swap(x0, x1);
      const TextRun& r = *sg.run;
      if (r.background)
        ln.backgrounds.push_back({{{x0, ln.top}, {x1 - x0, lh}}, *r.background, false, false});
      if (r.underline) {
        float y = ln.baseline + float(fm.underlinePos());
        // The colour falls back from the underline's own to the run's; with neither, the flag
        // selects the element's text colour and the Hsla is a filler.
        ln.decorations.push_back({{{x0, y}, {x1 - x0, r.underline_thickness}},
                                  r.underline_color.value_or(r.color.value_or(Hsla{})),
                                  !r.underline_color && !r.color, r.wavy});
      }
      if (r.strikethrough) {
        // Qt measures the strikeout position upwards from the baseline but the underline position
        // downwards, hence the opposite signs.
        float y = ln.baseline - float(fm.strikeOutPos());
        ln.decorations.push_back({{{x0, y}, {x1 - x0, 1}}, r.color.value_or(Hsla{}), !r.color, false});
      }
    }
    max_w = std::max(max_w, ln.width);
    out->lines.push_back(std::move(ln));
  }
  if (out->lines.empty()) {
    // Without lines the box still has one line's height and a baseline: 20 px with ascent 12 and
    // descent 4 gives 2 + 12 = 14.
    out->size = {0, lh};
    out->first_baseline = (lh - float(fm.ascent() + fm.descent())) / 2 + float(fm.ascent());
  } else {
    // Rounded up to 1/64 px, never down, so a box given exactly this width still fits the text:
    // 10.01 becomes 641 / 64 = 10.015625.
    out->size = {std::ceil(max_w * 64) / 64, lh * float(out->lines.size())};
    out->first_baseline = out->lines.front().baseline;
  }
  return out;
}

}  // namespace gui
