/*
 * Holds an editable UTF-8 text and draws it, turning key, pointer and input-method events into
 * changes of text, caret and anchor. Typing, pasting and deleting end in replace_range, which
 * cleans the new text, places the caret and emits the change, while undo and redo put back whole
 * snapshots. A snapshot has to be pushed before the edit it covers. Painting stores the shaped
 * text and its position in the shared Geometry; hit testing and line moves use that layout only
 * while it matches the text. Offsets are bytes here but UTF-16 units in Qt's layout, so a map
 * converts them.
 */
#include "gui/src/text_input.hpp"

#include <QTextLayout>
#include <QTextLine>
#include <algorithm>

namespace gui {
namespace {

// In UTF-8 the bytes of a character after its first have the form 10xxxxxx, so an offset on such a
// byte lies inside a character.
bool is_cont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Each line break (CR LF counted once) becomes one space.
std::string single_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i] == '\n' || s[i] == '\r' ? ' ' : s[i];
  }
  return out;
}

size_t line_start(const std::string& t, size_t i) {
  // The search starts before i, so a caret on a break still belongs to the line that the break
  // ends. In "ab\ncd", 4 gives 3 and 2 gives 0. Zero needs its own case because i - 1 would wrap
  // around and search the whole text.
  size_t p = i == 0 ? std::string::npos : t.rfind('\n', i - 1);
  return p == std::string::npos ? 0 : p + 1;
}

size_t line_end(const std::string& t, size_t i) {
  size_t p = t.find('\n', i);
  return p == std::string::npos ? t.size() : p;
}

}  // namespace

// Steps back one byte, then over continuation bytes to the first byte of the character: after a
// two-byte "é" at the start, 2 gives 0. At 0 it stays there.
size_t TextInput::prev_char(size_t i) const {
  if (i == 0) return 0;
  --i;
  while (i > 0 && is_cont(text_[i])) --i;
  return i;
}

size_t TextInput::next_char(size_t i) const {
  if (i >= text_.size()) return text_.size();
  ++i;
  while (i < text_.size() && is_cont(text_[i])) ++i;
  return i;
}

// Skips blanks first and then the word before them, so the result is a word's start: in "foo bar
// ", 9 goes to 7 and then to 4. next_word mirrors this and stops at a word's end.
size_t TextInput::prev_word(size_t i) const {
  while (i > 0 && is_space(text_[prev_char(i)])) i = prev_char(i);
  while (i > 0 && !is_space(text_[prev_char(i)])) i = prev_char(i);
  return i;
}

size_t TextInput::next_word(size_t i) const {
  while (i < text_.size() && is_space(text_[i])) i = next_char(i);
  while (i < text_.size() && !is_space(text_[i])) i = next_char(i);
  return i;
}

std::string TextInput::clean(std::string_view s) const {
  if (!is_multi_line()) return single_line(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      // The LF that follows is copied on the next pass, so CR LF gives one break. A lone CR
      // becomes LF, which leaves '\n' as the one break that line_start and line_end have to look
      // for.
      if (i + 1 < s.size() && s[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += s[i];
    }
  }
  return out;
}

void TextInput::set_multi_line(size_t min_rows, size_t max_rows) {
  // Both limits end up at least 1 and max is never below min, so even (0, 0) becomes one row and
  // makes is_multi_line() true.
  min_rows_ = std::max<size_t>(1, min_rows);
  max_rows_ = std::max(min_rows_, max_rows);
}

void TextInput::bind_keys(App& app) {
  Keymap& km = keymap(app);
  // One registered action stands for the whole set, so later inputs in the same app do not
  // register or bind again.
  if (km.build(input::MoveUp::name)) return;
  km.register_action<input::MoveUp>();
  km.register_action<input::MoveDown>();
  km.register_action<input::IndentInline>();
  km.register_action<input::Paste>();
  km.register_action<input::Escape>();
  km.register_action<input::Undo>();
  km.register_action<input::Redo>();
  km.register_action<input::Cut>();
  km.register_action<input::Copy>();
  km.register_action<input::SelectAll>();
  // Only these five get a default key. Undo, redo, cut, copy and select all are registered without
  // one, as key_down handles their Ctrl combinations itself.
  km.bind({{"up", std::string(input::MoveUp::name), "TextInput"},
           {"down", std::string(input::MoveDown::name), "TextInput"},
           {"tab", std::string(input::IndentInline::name), "TextInput"},
           {"ctrl-v", std::string(input::Paste::name), "TextInput"},
           {"escape", std::string(input::Escape::name), "TextInput"}});
}

void TextInput::copy_selection(bool remove, Context<TextInput>& cx) {
  auto [a, b] = selection();
  // With nothing selected the clipboard keeps its content and no undo step is made.
  if (a == b) return;
  cx.app().write_clipboard(text_.substr(a, b - a));
  if (remove) {
    push_undo();
    replace_range(a, b, "", cx);
  }
}

void TextInput::paste(Context<TextInput>& cx) {
  auto [a, b] = selection();
  std::string clip = cx.app().read_clipboard();
  // Pushed before the edit, so a paste is an undo step of its own and typing after it starts
  // another.
  push_undo();
  replace_range(a, b, clip, cx);
}

// The caret a line up or down at the same x, from the last frame's layout; past the first or
// last line it goes to the start or the end.
void TextInput::move_line(int dir, Window& w, Context<TextInput>& cx) {
  (void)w;
  // Stays the target for a single-line input, when there is no line in that direction, and when
  // the layout does not belong to the current text.
  size_t to = dir < 0 ? 0 : text_.size();
  const Geometry& g = *geo_;
  if (is_multi_line() && g.shaped && g.shaped->layout && g.shown == text_) {
    // Qt counts UTF-16 units: a caret after a leading "é" is byte 2 but position 1.
    auto map = utf8_to_utf16_map(text_);
    QTextLayout& lay = *g.shaped->layout;
    int pos = map[std::min(caret_, text_.size())];
    int ln = lay.lineForTextPosition(pos).lineNumber();
    int target = ln + dir;
    if (ln >= 0 && target >= 0 && target < lay.lineCount()) {
      qreal x = lay.lineAt(ln).cursorToX(pos);
      int p16 = lay.lineAt(target).xToCursor(x);
      // Back to bytes: the first offset whose UTF-16 position reaches the one Qt found.
      to = size_t(std::lower_bound(map.begin(), map.end(), p16) - map.begin());
      to = std::min(to, text_.size());
    }
  }
  caret_ = anchor_ = to;
  last_was_typing_ = false;
  cx.notify();
}

size_t TextInput::byte_at(Point p) const {
  const Geometry& g = *geo_;
  // Without a layout of exactly this text, as while a composition is displayed, the point can only
  // be told apart as before or after the text's left edge.
  if (!g.shaped || !g.shaped->layout || g.shown != text_ || text_.empty()) return p.x <= g.text_origin.x ? 0 : text_.size();
  QTextLayout& lay = *g.shaped->layout;
  // The origin was recorded with the scroll margin already applied, so no scroll offset is added
  // here.
  float x = p.x - g.text_origin.x, y = p.y - g.text_origin.y;
  int n = lay.lineCount();
  if (n == 0) return 0;
  int ln = 0;
  while (ln + 1 < n && y >= lay.lineAt(ln + 1).y()) ++ln;
  int p16 = lay.lineAt(ln).xToCursor(x);
  auto map = utf8_to_utf16_map(text_);
  return std::min(size_t(std::lower_bound(map.begin(), map.end(), p16) - map.begin()), text_.size());
}

// Call it before changing text_. It also ends the typing run, so the next insert gets its own
// snapshot, and drops the redo steps, which no longer follow from the text.
void TextInput::push_undo() {
  undo_.push_back({text_, anchor_, caret_});
  last_was_typing_ = false;
  redo_.clear();
}

void TextInput::set_text(std::string t, Context<TextInput>& cx) {
  text_ = clean(t);
  caret_ = anchor_ = text_.size();
  // The history belongs to the old content, so undo cannot go back past a set_text.
  undo_.clear();
  redo_.clear();
  last_was_typing_ = false;
  cx.notify();
}

void TextInput::set_placeholder(std::string p, Context<TextInput>& cx) {
  placeholder_ = std::move(p);
  cx.notify();
}

// Does not notify, so the colors show at the next render that something else causes.
void TextInput::set_colors(Hsla text, Hsla placeholder, Hsla selection, Hsla caret) {
  color_ = text;
  placeholder_color_ = placeholder;
  selection_color_ = selection;
  caret_color_ = caret;
}

// Records no undo step, which is left to the caller. A `to` before `from` is raised to it and
// makes a plain insertion. Ends inside a character widen the range to the whole character: [1, 1)
// in a lone "é" replaces bytes 0 to 2.
void TextInput::replace_range(size_t from, size_t to, std::string_view s, Context<TextInput>& cx) {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  while (from > 0 && from < text_.size() && is_cont(text_[from])) --from;
  while (to < text_.size() && is_cont(text_[to])) ++to;
  std::string ins = clean(s);
  text_.replace(from, to - from, ins);
  // Counts the cleaned text, which can be shorter than `s`: "a\r\nb" has four bytes but moves the
  // caret by three in a multi-line input.
  caret_ = anchor_ = from + ins.size();
  cx.emit(TextInputChange{});
  cx.notify();
}

void TextInput::insert(std::string_view s, Context<TextInput>& cx) {
  auto [a, b] = selection();
  // Typing one character after another is one undo step, including the first one that
  // replaced a selection.
  bool typing = s.size() <= 4;
  // Typing "cat" over a selected "dog" pushes one snapshot, at the "c"; the next two letters find
  // the run going and nothing selected. One undo then brings back "dog", still selected.
  if (!(typing && last_was_typing_ && a == b)) undo_.push_back({text_, anchor_, caret_});
  redo_.clear();
  replace_range(a, b, s, cx);
  // Set after the edit, so the next insert knows whether it may join this step.
  last_was_typing_ = typing;
}

// Serves undo and redo with the stacks swapped. The current state goes onto `to` before it is
// overwritten, which lets the opposite call restore it. It sets text_ directly, so it has to emit
// the change itself. With an empty `from` nothing changes and no event is sent.
bool TextInput::step(std::vector<Snapshot>& from, std::vector<Snapshot>& to, Context<TextInput>& cx) {
  if (from.empty()) return false;
  to.push_back({text_, anchor_, caret_});
  Snapshot s = std::move(from.back());
  from.pop_back();
  text_ = std::move(s.text);
  anchor_ = s.anchor;
  caret_ = s.caret;
  last_was_typing_ = false;
  cx.emit(TextInputChange{});
  cx.notify();
  return true;
}

bool TextInput::undo(Context<TextInput>& cx) { return step(undo_, redo_, cx); }
bool TextInput::redo(Context<TextInput>& cx) { return step(redo_, undo_, cx); }

// Offsets past the end become the end, but they are not moved to character boundaries. Ending the
// typing run here gives text typed at the new place its own undo step.
void TextInput::select(size_t anchor, size_t caret, Context<TextInput>& cx) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
  last_was_typing_ = false;
  cx.notify();
}

void TextInput::key_down(const KeyDownEvent& e, Window& w, Context<TextInput>& cx) {
  const Keystroke& k = e.keystroke;
  const Modifiers& m = k.modifiers;
  // Shift leaves the anchor where it is, which extends the selection; otherwise the anchor joins
  // the caret and the selection is gone.
  auto move = [&](size_t to) {
    caret_ = to;
    if (!m.shift) anchor_ = to;
    last_was_typing_ = false;
    cx.notify();
  };
  auto [a, b] = selection();
  bool handled = true;
  // Without Shift or Control, an arrow key collapses a selection to its edge instead of moving a
  // character: with 2 to 5 selected, left goes to 2 and right to 5.
  if (k.key == "left") move(m.control ? prev_word(caret_) : (!m.shift && a != b) ? a : prev_char(caret_));
  else if (k.key == "right") move(m.control ? next_word(caret_) : (!m.shift && a != b) ? b : next_char(caret_));
  else if (k.key == "home") move(m.control || !is_multi_line() ? 0 : line_start(text_, caret_));
  else if (k.key == "end") move(m.control || !is_multi_line() ? text_.size() : line_end(text_, caret_));
  else if (k.key == "backspace") {
    // Each press pushes its own snapshot, so deletions are undone one by one, unlike typing. At
    // the start of the text nothing is pushed, yet the key still counts as handled.
    if (a != b) { push_undo(); replace_range(a, b, "", cx); }
    else if (caret_ > 0) { push_undo(); replace_range(m.control ? prev_word(caret_) : prev_char(caret_), caret_, "", cx); }
  } else if (k.key == "delete") {
    if (a != b) { push_undo(); replace_range(a, b, "", cx); }
    else if (caret_ < text_.size()) { push_undo(); replace_range(caret_, m.control ? next_word(caret_) : next_char(caret_), "", cx); }
  } else if (k.key == "enter") {
    if (m.shift && is_multi_line()) {  // a line break ends the typing run
      push_undo();
      replace_range(a, b, "\n", cx);
    }
    // Sent after the line break went in, so a listener already sees the new text.
    cx.emit(TextInputEnter{m.secondary(), m.shift});
  } else if (m.control && k.key == "a") {
    select_all(cx);
  } else if (m.control && (k.key == "y" || (k.key == "z" && m.shift))) {
    // Tested before the plain Ctrl+Z below, which would otherwise take Ctrl+Shift+Z as an undo.
    redo(cx);
  } else if (m.control && k.key == "z") {
    undo(cx);
  } else if (m.control && (k.key == "c" || k.key == "x")) {
    copy_selection(k.key == "x", cx);
  } else if (!e.text.empty() && !m.control && e.text != "\t") {
    // Tab text is kept out of this branch, so that key is left to the IndentInline action or to
    // the parents.
    insert(e.text, cx);
  } else {
    handled = false;
  }
  // A key not handled here goes on to the enclosing elements.
  if (handled) w.stop_propagation();
}

AnyElement TextInput::render(Window& w, Context<TextInput>& cx) {
  // The focus subscriptions belong to one window, so they are made once and replaced if the input
  // is rendered in another.
  if (subscribed_window_ != &w) {
    subscribed_window_ = &w;
    bind_keys(cx.app());
    auto weak = cx.weak_entity();
    focus_in_ = w.on_focus_in(focus_, [weak](Window&, App& a) {
      weak.update(a, [](TextInput&, Context<TextInput>& c) { c.emit(TextInputFocus{}); c.notify(); });
    });
    focus_out_ = w.on_focus_out(focus_, [weak](Window&, App& a) {
      weak.update(a, [](TextInput&, Context<TextInput>& c) { c.emit(TextInputBlur{}); c.notify(); });
    });
  }
  bool focused = focus_.is_focused(w);
  bool empty = text_.empty() && preedit_.empty();
  bool multi = is_multi_line();
  auto weak = cx.weak_entity();
  std::string shown = empty ? placeholder_ : text_;
  if (!preedit_.empty()) {
    shown = text_;
    // Only the displayed copy receives the composition; text_ stays as it was until a commit.
    shown.insert(std::min(caret_, shown.size()), preedit_);
    empty = false;
  }
  auto [sa, sb] = selection();
  size_t caret = caret_;
  Hsla sel = selection_color_, caret_c = caret_color_;
  std::shared_ptr<Geometry> geo = geo_;
  ResolvedTextStyle st = ResolvedTextStyle::from(w.text_style());
  // The height of one unwrapped row in the current style. It sets the row limits below and the
  // caret's height when there is no line to measure.
  float line_h = w.text_system().shape("X", st, {}, std::nullopt)->size.height;

  // Selection and caret, in the text box; also records where the text is for the mouse and
  // for following the caret.
  auto marks = canvas([](Bounds b, Window&, App&) { return b; },
                      [=](Bounds, Bounds& box, Window& win, App&) {
                        Geometry& g = *geo;
                        // The placeholder is recorded as empty text, so a press on it cannot give
                        // an offset into the hint.
                        g.shown = empty ? std::string() : shown;
                        g.text_origin = box.origin;
                        g.style = st;
                        // Only a multi-line input gets a wrap width; a single-line one stays on
                        // one row and scrolls sideways.
                        g.shaped = win.text_system().shape(g.shown, st, {}, multi ? std::optional<float>(box.size.width) : std::nullopt);
                        QTextLayout* lay = g.shaped->layout.get();
                        auto map = utf8_to_utf16_map(g.shown);
                        auto at = [&](size_t byte) -> std::pair<QTextLine, int> {
                          int p = map[std::min(byte, g.shown.size())];
                          if (!lay || lay->lineCount() == 0) return {QTextLine(), p};
                          QTextLine l = lay->lineForTextPosition(p);
                          // A position Qt assigns to no line falls back to the last line. Without
                          // lines the result is invalid and the caret is drawn at 0, 0.
                          return {l.isValid() ? l : lay->lineAt(lay->lineCount() - 1), p};
                        };
                        auto [cl, cp] = at(empty ? 0 : caret);
                        float cx0 = cl.isValid() ? float(cl.cursorToX(cp)) : 0;
                        float cy0 = cl.isValid() ? float(cl.y()) : 0, ch = cl.isValid() ? float(cl.height()) : line_h;
                        // Stored before the focus check because the scrolling below reads it even
                        // when the caret is not painted.
                        g.caret = {{cx0, cy0}, {1.5f, ch}};
                        if (!focused) return;
                        if (!empty && sa != sb && lay) {
                          int pa = map[std::min(sa, g.shown.size())], pb = map[std::min(sb, g.shown.size())];
                          for (int i = 0; i < lay->lineCount(); ++i) {
                            QTextLine l = lay->lineAt(i);
                            int from = std::max(pa, l.textStart()), to = std::min(pb, l.textStart() + l.textLength());
                            // Lines outside the selection are skipped. An empty part is painted, 1
                            // wide, only where the selection starts.
                            if (from > to || (from == to && pa != from)) continue;
                            float x0 = float(l.cursorToX(from)), x1 = float(l.cursorToX(to));
                            win.paint_quad({{{box.left() + x0, box.top() + float(l.y())}, {std::max(x1 - x0, 1.f), float(l.height())}},
                                            {}, Fill{sel, std::nullopt}, {}, {}});
                          }
                        }
                        win.paint_quad({{{box.left() + cx0, box.top() + cy0}, {1.5f, ch}}, {}, Fill{caret_c, std::nullopt}, {}, {}});
                      })
                   .still()  // all it paints was captured: a caret move or blink renders the input
                   .absolute()
                   .inset(0);

  // Scrolls, after the frame, just enough to bring a caret that moved back into view.
  auto follow = canvas([](Bounds b, Window&, App&) { return b; },
                       [geo, caret, multi](Bounds, Bounds& view, Window& win, App&) {
                         Geometry& g = *geo;
                         // Acts once per caret offset, so a wheel scroll is not pulled back while
                         // the caret stays put. The initial value matches no real offset, which
                         // lets the first frame through.
                         if (g.followed_caret == caret) return;
                         g.followed_caret = caret;
                         Point s = g.scroll;
                         float text_h = g.shaped ? g.shaped->size.height : 0;
                         if (multi) {
                           // With a view 60 high and a caret from 80 to 100, the scroll becomes
                           // 40. The top is checked second, so it wins when the caret is taller
                           // than the view.
                           if (g.caret.bottom() - s.y > view.size.height) s.y = g.caret.bottom() - view.size.height;
                           if (g.caret.top() < s.y) s.y = g.caret.top();
                           s.y = std::clamp(s.y, 0.f, std::max(0.f, text_h - view.size.height));
                         } else {
                           if (g.caret.right() - s.x > view.size.width) s.x = g.caret.right() - view.size.width;
                           if (g.caret.left() < s.x) s.x = g.caret.left();
                           s.x = std::max(0.f, s.x);
                         }
                         if (s != g.scroll) {
                           // The offset is applied as a margin in render, so it needs another
                           // frame. That frame returns early above, which keeps this from looping.
                           g.scroll = s;
                           win.refresh();
                         }
                       })
                    .still()  // once per caret it was rendered with; a scroll asks for the next frame
                    .absolute()
                    .inset(0);

  Div text_box = div();
  text_box.relative().text_color(empty ? placeholder_color_ : color_).child(shown).child(std::move(marks));
  // The negative margin shifts the text inside the clipped outer box, and not shrinking keeps the
  // text at full height for scrolling.
  if (multi) text_box.w_full().flex_shrink_0().mt(-geo->scroll.y);
  else text_box.ml(-geo->scroll.x).flex_shrink_0();
  // A field that starts at one line keeps its placeholder on that line, cut when too long: the
  // hint must not make the empty field taller than its first line.
  if (multi && empty && min_rows_ <= 1) text_box.truncate();
  Div outer = div();
  outer.track_focus(focus_).key_context("TextInput").cursor(Cursor::IBeam).relative().overflow_hidden();
  if (multi)
    outer.w_full().flex_col().min_h(line_h * float(min_rows_)).max_h(line_h * float(max_rows_));
  else
    outer.size_full().flex_row().items_center().whitespace_nowrap();
  return std::move(outer)
      .on_key_down([weak](const KeyDownEvent& e, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.key_down(e, win, c); });
      })
      .on_text_input([weak](const TextInputEvent& e, Window&, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) {
          if (!e.commit.empty()) t.insert(e.commit, c);
          // Replaced by each event, so an empty preedit takes the composition off the display.
          t.preedit_ = e.preedit;
          c.notify();
        });
      })
      .on_action<input::MoveUp>([weak](const input::MoveUp&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.move_line(-1, win, c); });
        win.stop_propagation();
      })
      .on_action<input::MoveDown>([weak](const input::MoveDown&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.move_line(1, win, c); });
        win.stop_propagation();
      })
      .on_action<input::Paste>([weak](const input::Paste&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.paste(c); });
        win.stop_propagation();
      })
      .on_action<input::Undo>([weak](const input::Undo&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.undo(c); });
        win.stop_propagation();
      })
      .on_action<input::Redo>([weak](const input::Redo&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.redo(c); });
        win.stop_propagation();
      })
      .on_action<input::Cut>([weak](const input::Cut&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.copy_selection(true, c); });
        win.stop_propagation();
      })
      .on_action<input::Copy>([weak](const input::Copy&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.copy_selection(false, c); });
        win.stop_propagation();
      })
      .on_action<input::SelectAll>([weak](const input::SelectAll&, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.select_all(c); });
        win.stop_propagation();
      })
      .when(multi, [&](Div& d) {
        d.on_action<input::IndentInline>([weak](const input::IndentInline&, Window& win, App& a) {
          // One byte, so insert treats it as typing and it can join the current undo step.
          weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.insert("\t", c); });
          win.stop_propagation();
        });
      })
      .on_mouse_down(MouseButton::Left, [weak](const MouseDownEvent& e, Window&, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) {
          size_t at = t.byte_at(e.position);
          // Kept in window coordinates as the start for the drag distance below.
          t.geo_->press_at = e.position;
          if (e.click_count >= 2) {
            // Grows both ways up to a blank: in "foo bar", a double press at 5 selects 4 to 7.
            size_t b = at;
            while (b > 0 && !is_space(t.text_[t.prev_char(b)])) b = t.prev_char(b);
            size_t en = at;
            while (en < t.text_.size() && !is_space(t.text_[en])) en = t.next_char(en);
            t.select(b, en, c);
          } else {
            t.select(e.modifiers.shift ? t.anchor_ : at, at, c);
          }
        });
      })
      .on_mouse_move([weak](const MouseMoveEvent& e, Window& win, App& a) {
        if (e.pressed_button != MouseButton::Left) return;
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) {
          Point d = e.position - t.geo_->press_at;
          // Moves under 3 in total are ignored, so a slight shake of the pointer does not undo a
          // double press's word selection: (1, 1) is ignored, (2, 1) drags.
          if (!t.focus_.is_focused(win) || std::abs(d.x) + std::abs(d.y) < 3) return;
          t.select(t.anchor_, t.byte_at(e.position), c);
        });
      })
      .on_scroll_wheel([geo, multi, weak](const ScrollWheelEvent& e, Window& win, App& a) {
        if (!multi) return;
        float text_h = geo->shaped ? geo->shaped->size.height : 0;
        float before = geo->scroll.y;
        geo->scroll.y = std::clamp(geo->scroll.y + e.delta.y, 0.f, std::max(0.f, text_h - 1));
        // At either end the offset stays the same and the event goes on, so a surrounding scroll
        // area can use it.
        if (geo->scroll.y != before) {
          win.stop_propagation();
          // Its render places the text by the offset: the views around it are kept.
          if (!weak.update(a, [](TextInput&, Context<TextInput>& c) { c.notify(); })) win.refresh();
        }
      })
      .child(std::move(text_box))
      .child(std::move(follow));
}

}  // namespace gui
