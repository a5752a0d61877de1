#include "gui/src/text_input.hpp"

#include <QTextLine>
#include <algorithm>

namespace gui {
namespace {

bool is_cont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string single_line(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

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

void TextInput::push_undo() {
  undo_.push_back({text_, anchor_, caret_});
  last_was_typing_ = false;
  redo_.clear();
}

void TextInput::set_text(std::string t, Context<TextInput>& cx) {
  text_ = single_line(t);
  caret_ = anchor_ = text_.size();
  undo_.clear();
  redo_.clear();
  last_was_typing_ = false;
  cx.notify();
}

void TextInput::set_placeholder(std::string p, Context<TextInput>& cx) {
  placeholder_ = std::move(p);
  cx.notify();
}

void TextInput::set_colors(Hsla text, Hsla placeholder, Hsla selection, Hsla caret) {
  color_ = text;
  placeholder_color_ = placeholder;
  selection_color_ = selection;
  caret_color_ = caret;
}

void TextInput::replace_range(size_t from, size_t to, std::string_view s, Context<TextInput>& cx) {
  from = std::min(from, text_.size());
  to = std::clamp(to, from, text_.size());
  while (from > 0 && from < text_.size() && is_cont(text_[from])) --from;
  while (to < text_.size() && is_cont(text_[to])) ++to;
  std::string ins = single_line(s);
  text_.replace(from, to - from, ins);
  caret_ = anchor_ = from + ins.size();
  cx.emit(TextInputChange{});
  cx.notify();
}

void TextInput::insert(std::string_view s, Context<TextInput>& cx) {
  auto [a, b] = selection();
  // Typing one character after another is one undo step, including the first one that
  // replaced a selection.
  bool typing = s.size() <= 4;
  if (!(typing && last_was_typing_ && a == b)) undo_.push_back({text_, anchor_, caret_});
  redo_.clear();
  replace_range(a, b, s, cx);
  last_was_typing_ = typing;
}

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

void TextInput::select(size_t anchor, size_t caret, Context<TextInput>& cx) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
  last_was_typing_ = false;
  cx.notify();
}

void TextInput::key_down(const KeyDownEvent& e, Window& w, Context<TextInput>& cx) {
  const Keystroke& k = e.keystroke;
  const Modifiers& m = k.modifiers;
  auto move = [&](size_t to) {
    caret_ = to;
    if (!m.shift) anchor_ = to;
    last_was_typing_ = false;
    cx.notify();
  };
  auto [a, b] = selection();
  bool handled = true;
  if (k.key == "left") move(m.control ? prev_word(caret_) : (!m.shift && a != b) ? a : prev_char(caret_));
  else if (k.key == "right") move(m.control ? next_word(caret_) : (!m.shift && a != b) ? b : next_char(caret_));
  else if (k.key == "home") move(0);
  else if (k.key == "end") move(text_.size());
  else if (k.key == "backspace") {
    if (a != b) { push_undo(); replace_range(a, b, "", cx); }
    else if (caret_ > 0) { push_undo(); replace_range(m.control ? prev_word(caret_) : prev_char(caret_), caret_, "", cx); }
  } else if (k.key == "delete") {
    if (a != b) { push_undo(); replace_range(a, b, "", cx); }
    else if (caret_ < text_.size()) { push_undo(); replace_range(caret_, m.control ? next_word(caret_) : next_char(caret_), "", cx); }
  } else if (k.key == "enter") {
    cx.emit(TextInputEnter{m.secondary()});
  } else if (m.control && k.key == "a") {
    select_all(cx);
  } else if (m.control && (k.key == "y" || (k.key == "z" && m.shift))) {
    redo(cx);
  } else if (m.control && k.key == "z") {
    undo(cx);
  } else if (m.control && (k.key == "c" || k.key == "x")) {
    if (a != b) {
      cx.app().write_clipboard(text_.substr(a, b - a));
      if (k.key == "x") { push_undo(); replace_range(a, b, "", cx); }
    }
  } else if (m.control && k.key == "v") {
    std::string clip = cx.app().read_clipboard();
    push_undo();
    replace_range(a, b, clip, cx);
  } else if (!e.text.empty() && !m.control) {
    insert(e.text, cx);
  } else {
    handled = false;
  }
  if (handled) w.stop_propagation();
}

AnyElement TextInput::render(Window& w, Context<TextInput>& cx) {
  if (subscribed_window_ != &w) {
    subscribed_window_ = &w;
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
  auto weak = cx.weak_entity();
  std::string shown = empty ? placeholder_ : text_;
  if (!preedit_.empty()) {
    shown = text_;
    shown.insert(std::min(caret_, shown.size()), preedit_);
    empty = false;
  }
  auto [sa, sb] = selection();
  size_t caret = caret_;
  Hsla sel = selection_color_, caret_c = caret_color_;
  return div().track_focus(focus_).key_context("TextInput").cursor(Cursor::IBeam).relative().size_full().flex_row().items_center()
      .overflow_hidden().whitespace_nowrap()
      .on_key_down([weak](const KeyDownEvent& e, Window& win, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) { t.key_down(e, win, c); });
      })
      .on_text_input([weak](const TextInputEvent& e, Window&, App& a) {
        weak.update(a, [&](TextInput& t, Context<TextInput>& c) {
          if (!e.commit.empty()) t.insert(e.commit, c);
          t.preedit_ = e.preedit;
          c.notify();
        });
      })
      .child(div().relative().text_color(empty ? placeholder_color_ : color_).child(shown)
                 .child(canvas([](Bounds b, Window&, App&) { return b; },
                               [=](Bounds, Bounds& box, Window& win, App&) {
                                 if (!focused) return;
                                 ResolvedTextStyle st = ResolvedTextStyle::from(win.text_style());
                                 auto shaped = win.text_system().shape(empty ? std::string() : shown, st, {}, std::nullopt);
                                 auto x_at = [&](size_t byte) -> float {
                                   if (!shaped->layout || shaped->layout->lineCount() == 0) return 0;
                                   auto map = utf8_to_utf16_map(shown);
                                   return float(shaped->layout->lineAt(0).cursorToX(map[std::min(byte, shown.size())]));
                                 };
                                 float h = shaped->size.height;
                                 if (!empty && sa != sb)
                                   win.paint_quad({{{box.left() + x_at(sa), box.top()}, {x_at(sb) - x_at(sa), h}}, {}, Fill{sel, std::nullopt}, {}, {}});
                                 float cx0 = box.left() + (empty ? 0 : x_at(caret));
                                 win.paint_quad({{{cx0, box.top()}, {1.5f, h}}, {}, Fill{caret_c, std::nullopt}, {}, {}});
                               })
                            .absolute().inset(0)));
}

}  // namespace gui
