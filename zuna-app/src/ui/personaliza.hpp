// How a community looks and greets people: the channel list's tint, the welcome line of a new
// member, the timed save of the join message and the custom emoji upload.
//
// Decisions:
// - Cover colours are worked out once per cover reference and kept for the run in a per-thread
//   `SidebarTintCache`; an upload that is not held yet is retried, so it is never cached as
//   missing.
// - Each emoji upload converts into a file of its own, written whole before the store gets its
//   path, so a second pick cannot replace the picture a first upload is still reading.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <filesystem>

#include "gui/src/element.hpp"
#include "gui/src/file_chooser.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/community.hpp"

namespace zuna {
class Shell;
}

namespace zuna::personaliza {

inline constexpr uint32_t kCharcoal = 0x151514;

struct CoverColour {
  bool found = false;
  uint32_t rgb = 0;
};
// Cover reference -> its average colour before mixing. Per UI thread, never emptied.
struct SidebarTintCache {
  std::unordered_map<std::string, CoverColour> entries;
  static SidebarTintCache& current();
};

// The channel list's background, 0xRRGGBB.
uint32_t sidebar_tint(const store::Community& community);
// Each channel of charcoal moved k of the way to `rgb`.
uint32_t mix_from_charcoal(uint32_t rgb, float k);

gui::Div welcome_line(const records::LiveUser& member, std::string_view text,
                      std::string_view name);

using JoinTextEvent = std::variant<gui::TextInputChange, gui::TextInputEnter,
                                   gui::TextInputFocus, gui::TextInputBlur>;
inline constexpr std::chrono::seconds kJoinTextDelay{1};
// The join-message input's subscriber (the Welcome tab's listener): a change arms the timed
// save, Enter and leaving the field save at once and leave the edit count as it is.
void on_join_text_event(Shell& shell, gui::Context<Shell>& cx, const JoinTextEvent& ev);
// Saves after the delay when `generation` is still the shell's last edit.
void join_text_debounce(gui::WeakEntity<Shell> shell, uint64_t generation, gui::App& app);

// What the emoji tab captures when it opens the picker.
struct EmojiUpload {
  std::string community;
  std::string name;  // already checked by the emoji tab
  std::filesystem::path data_dir;
  std::optional<gui::Entity<gui::TextInput>> name_input;
  gui::WeakEntity<Shell> shell;
};
// A file of its own for each upload, in the data directory.
std::filesystem::path emoji_upload_path(const std::filesystem::path& data_dir);
// After the picker: the first picked file is converted to a 128 x 128 PNG on the background
// executor, then handed to the store (the name field is emptied) or the owner is told the image
// could not be read. A cancelled or failed pick ends silently.
void upload_emoji_task(gui::App& app, gui::FileChooserResult picked, EmojiUpload in);

}  // namespace zuna::personaliza
