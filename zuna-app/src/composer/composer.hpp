// The message composer of one chat view: its state record and multi-line input. The chat view
// creates it (`ChatView::new`) and hands it from conversation to conversation; its render,
// submit, mentions and attachments are the composer's own handlers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"

namespace zuna::composer {

struct Attachment {
  std::string path;
  uint64_t size = 0;
};
struct ReplyTarget {
  std::string message_id;
  std::string author;
};
struct MentionQuery {
  size_t at = 0;  // byte position of the "@" in the input text
  std::string query;
};

inline constexpr gui::Hsla kInputText{0.125f, 0.143f, 0.945f, 1.0f};
inline constexpr gui::Hsla kInputPlaceholder{0.125f, 0.036f, 0.439f, 1.0f};
inline constexpr gui::Hsla kInputSelection{0.203f, 1.0f, 0.676f, 0.28f};
inline constexpr gui::Hsla kInputCaret{0.203f, 1.0f, 0.676f, 1.0f};

struct Composer {
  Composer(gui::Entity<gui::TextInput> in, gui::Entity<Core> c, images::Cache cache)
      : input(std::move(in)), core(std::move(c)), images(std::move(cache)) {}

  std::string channel;
  gui::Entity<gui::TextInput> input;
  gui::Entity<Core> core;
  std::vector<Attachment> attachments;
  std::optional<ReplyTarget> reply;
  std::optional<MentionQuery> mention;
  uint32_t mention_index = 0;
  bool emoji_open = false;
  bool tavro_open = false;
  bool has_text = false;
  std::map<std::string, std::string> unsent_texts;
  // Attachment thumbnails under "file:" + path.
  images::Cache images;
  gui::Subscription input_events;

  // Drawn by the composer's own render; until it lands, the bare input.
  gui::AnyElement render(gui::Window& w, gui::Context<Composer>& cx);
  void focus_input(gui::Window& w, gui::App& app) const;
};

// The multi-line input with the composer's colours.
gui::Entity<gui::TextInput> make_input(gui::App& app);

}  // namespace zuna::composer
