// Text input, single-line or multi-line: an entity holding the text (UTF-8), caret and selection as byte
// offsets, an undo history, and a view that draws the text or placeholder with the selection
// and caret. Edits from keys and from code go through `replace_range`; `set_text` and
// `set_placeholder` change the content without a Change event.
//
// Decisions:
// - The buffer is one string: inputs hold message-sized texts, where shaping dominates the
//   cost of an edit. Undo keeps whole snapshots, merging consecutive typing into one step.
// - A single-line input turns pasted or typed line breaks into spaces. A multi-line input keeps
//   them, wraps at its width and grows from its minimum to its maximum number of rows, then
//   scrolls; Shift+Enter there inserts a line break (and still reports Enter with the Shift
//   flag, so a caller can tell it from a plain Enter, which inserts nothing).
// - Up, Down, Tab, Escape and Ctrl+V are the actions `input::MoveUp`, `input::MoveDown`,
//   `input::IndentInline`, `input::Escape` and `input::Paste`, bound in the "TextInput" key
//   context when the first input renders, so an enclosing element can capture them first. The
//   input itself moves the caret a line (to the start or end on the first or last line), indents
//   a multi-line input with a tab, pastes, and leaves Escape and a single-line Tab to its parents.
// - The view follows the caret: after a frame where the caret moved out of view, the text is
//   scrolled (horizontally in a single-line input) just enough to show it.
// - Mouse: a press puts the caret under the pointer (Shift extends the selection), dragging
//   selects, a double press selects the word.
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
  bool shift = false;
};

namespace input {
struct MoveUp {
  static constexpr std::string_view name = "input::MoveUp";
};
struct MoveDown {
  static constexpr std::string_view name = "input::MoveDown";
};
struct IndentInline {
  static constexpr std::string_view name = "input::IndentInline";
};
struct Paste {
  static constexpr std::string_view name = "input::Paste";
};
struct Escape {
  static constexpr std::string_view name = "input::Escape";
};
// The editing commands an application menu fires at the focused input.
struct Undo {
  static constexpr std::string_view name = "input::Undo";
};
struct Redo {
  static constexpr std::string_view name = "input::Redo";
};
struct Cut {
  static constexpr std::string_view name = "input::Cut";
};
struct Copy {
  static constexpr std::string_view name = "input::Copy";
};
struct SelectAll {
  static constexpr std::string_view name = "input::SelectAll";
};
}  // namespace input
struct TextInputFocus {};
struct TextInputBlur {};

class TextInput {
 public:
  TextInput() = default;
  // A multi-line input showing between `min_rows` and `max_rows` lines.
  TextInput(size_t min_rows, size_t max_rows) { set_multi_line(min_rows, max_rows); }
  void set_multi_line(size_t min_rows, size_t max_rows);
  bool is_multi_line() const { return max_rows_ > 0; }
  // Registers the input actions and their default bindings (done by the first render).
  static void bind_keys(App& app);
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
  // Copies the selection to the clipboard; with `remove`, deletes it too (cut).
  void copy_selection(bool remove, Context<TextInput>& cx);

  AnyElement render(Window& w, Context<TextInput>& cx);

 private:
  struct Snapshot {
    std::string text;
    size_t anchor, caret;
  };
  void key_down(const KeyDownEvent& e, Window& w, Context<TextInput>& cx);
  void move_line(int dir, Window& w, Context<TextInput>& cx);
  void paste(Context<TextInput>& cx);
  std::string clean(std::string_view s) const;
  // Geometry of the last frame, shared with the paint callbacks.
  struct Geometry {
    std::string shown;
    Point text_origin;        // window position of the text box
    std::optional<float> wrap;  // wrap width of a multi-line input
    Bounds caret;             // in text-box coordinates
    Point scroll{};
    Point press_at{};
    size_t followed_caret = size_t(-1);
    ResolvedTextStyle style;
    std::shared_ptr<const ShapedText> shaped;
  };
  size_t byte_at(Point window_pos) const;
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
  size_t min_rows_ = 1, max_rows_ = 0;  // max 0: single-line
  std::shared_ptr<Geometry> geo_ = std::make_shared<Geometry>();
  Hsla color_ = white(), placeholder_color_ = white().alpha(0.4f), selection_color_ = rgb(0x2f6feb).alpha(0.5f),
       caret_color_ = white();
};

}  // namespace gui
