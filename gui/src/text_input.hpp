// Single-line text input: an entity holding the text (UTF-8), caret and selection as byte
// offsets, an undo history, and a view that draws the text or placeholder with the selection
// and caret. Edits from keys and from code go through `replace_range`; `set_text` and
// `set_placeholder` change the content without a Change event.
//
// Decisions:
// - The buffer is a plain string: single-line inputs hold short texts, where a rope would only
//   add cost. Undo keeps whole snapshots, merging consecutive typing into one step.
// - Pasted or typed line breaks become spaces.
// - Input-method compositions are shown at the caret (not part of the text) until committed;
//   a commit inserts like typing.
// - Events: TextInputChange, TextInputEnter (with the secondary-modifier flag), TextInputFocus,
//   TextInputBlur, emitted through the entity so views `cx.subscribe` to them.
#pragma once

#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/keys.hpp"
#include "gui/src/window.hpp"

namespace gui {

struct TextInputChange {};
struct TextInputEnter {
  bool secondary = false;
};
struct TextInputFocus {};
struct TextInputBlur {};

class TextInput {
 public:
  TextInput() = default;
  const std::string& text() const { return text_; }
  size_t caret() const { return caret_; }
  std::pair<size_t, size_t> selection() const { return {std::min(anchor_, caret_), std::max(anchor_, caret_)}; }
  const FocusHandle& focus_handle() const { return focus_; }
  const std::string& placeholder() const { return placeholder_; }
  const std::string& preedit() const { return preedit_; }

  void set_text(std::string t, Context<TextInput>& cx);
  void set_placeholder(std::string p, Context<TextInput>& cx);
  void set_colors(Hsla text, Hsla placeholder, Hsla selection, Hsla caret);
  // Replaces bytes [from, to) (clamped to character boundaries) and puts the caret after it.
  void replace_range(size_t from, size_t to, std::string_view s, Context<TextInput>& cx);
  void insert(std::string_view s, Context<TextInput>& cx);  // at the caret, over the selection
  bool undo(Context<TextInput>& cx);
  bool redo(Context<TextInput>& cx);
  void select(size_t anchor, size_t caret, Context<TextInput>& cx);
  void select_all(Context<TextInput>& cx) { select(0, text_.size(), cx); }

  AnyElement render(Window& w, Context<TextInput>& cx);

 private:
  struct Snapshot {
    std::string text;
    size_t anchor, caret;
  };
  void key_down(const KeyDownEvent& e, Window& w, Context<TextInput>& cx);
  size_t prev_char(size_t i) const;
  size_t next_char(size_t i) const;
  size_t prev_word(size_t i) const;
  size_t next_word(size_t i) const;
  void push_undo();
  bool step(std::vector<Snapshot>& from, std::vector<Snapshot>& to, Context<TextInput>& cx);

  std::string text_, placeholder_, preedit_;
  size_t caret_ = 0, anchor_ = 0;
  std::vector<Snapshot> undo_, redo_;
  bool last_was_typing_ = false;
  FocusHandle focus_;
  Subscription focus_in_, focus_out_;
  Window* subscribed_window_ = nullptr;
  Hsla color_ = white(), placeholder_color_ = white().alpha(0.4f), selection_color_ = rgb(0x2f6feb).alpha(0.5f),
       caret_color_ = white();
};

}  // namespace gui
