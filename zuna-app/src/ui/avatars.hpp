// Avatars and art: the picture rules every person, community, cover and custom emoji goes
// through, and the elements that draw them.
//
// A reference is an upload key ("file:" and exactly 32 hex digits), a stock avatar or character
// ("avatar:N", "char:N"), an art theme or a built-in picture name; anything else falls back to
// a picture picked by FNV-1a of the key or id, so nobody is ever drawn blank.
//
// Decisions:
// - Uploaded pictures are decoded into `UploadedImages`, one table per UI thread, filled by the
//   shell's render from the keys asked for. The pictures sit in the shell's `images::Cache`, so
//   they share its one pixel budget and eviction; an evicted key goes back to wanted, so a long
//   session does not keep every picture it saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/records/users.hpp"

namespace zuna {
class Shell;
}

namespace zuna::ui {

enum class ArtKind : uint8_t { Crop, Thumb, Full };
enum class Presence : uint8_t { Offline = 0, Online = 1, None = 2 };

struct AvatarSpec {
  std::string reference;
  float size = 32;
  json::Framing framing;
  uint32_t ring_color = 0x141515;  // the surface behind the avatar; drawn opaque
  bool assistant = false;
  bool ring = false;
  Presence presence = Presence::None;
};

// The decoded upload pictures of this UI thread, by the 32 hex digits of their key (case kept).
// The pictures live in an `images::Cache` (the shell's, once it attaches its own), so they count
// against that one pixel budget and its eviction; this table remembers which keys were asked.
class UploadedImages {
 public:
  static constexpr size_t kDefaultBudget = images::kBudgetBytes;

  static UploadedImages& current();

  // The cache to keep the pictures in; null: a cache of the table's own. Pictures held so far
  // are moved over.
  void attach(std::shared_ptr<images::Cache> cache);
  // The cache attached by `attach`; null while the table uses its own.
  const images::Cache* attached() const { return own_ ? nullptr : cache_.get(); }
  // The key of `key`'s picture in the cache ("upload:" + key), for an owner that loads the
  // picture into the cache itself.
  static std::string slot_key(std::string_view key);
  // The picture, or null; an unknown key is recorded as wanted. A hit counts as a use.
  std::shared_ptr<gui::ImageData> get(std::string_view key);
  // Keys asked for and not held, in the order first asked.
  std::vector<std::string> wanted() const;
  // Holds `image` under `key`, then the cache drops the least recently used pictures over the
  // budget (the new one stays, even alone over it); a dropped key becomes wanted again.
  void put(std::string_view key, std::shared_ptr<gui::ImageData> image);
  // The budget of the cache the pictures live in.
  void set_budget(size_t bytes);
  size_t budget() const;
  // The decoded bytes that cache holds (every picture counted against its budget).
  size_t bytes() const;
  // `images::Cache::picture_changes` of that cache: what a kept view's digest takes.
  uint64_t picture_changes() const;
  bool holds(std::string_view key) const;
  void clear();

 private:
  images::Cache& cache() const;
  std::unordered_map<std::string, uint64_t> asked_;  // key -> order of the first ask
  mutable std::shared_ptr<images::Cache> cache_;
  mutable bool own_ = false;
  uint64_t attaches_ = 0;  // a new cache's count starts again: told apart by this
  uint64_t next_ask_ = 0;
};

// Exactly "file:" and 32 hex digits.
bool is_upload_key(std::string_view ref);
std::shared_ptr<gui::ImageData> uploaded_image(std::string_view hex32);

// The stock photo standing in for an upload that is not loaded.
std::string_view upload_fallback_photo(std::string_view hex32);
// The character reference ("char:NN") picked by FNV-1a of `text` (hash mod 32, plus one).
std::string fallback_char(std::string_view text);

// What `art_source` draws: the decoded upload, or an embedded path.
gui::ImageSource art_image(std::string_view ref, ArtKind kind);
gui::Img art_source(std::string_view ref, ArtKind kind);
// What `avatar` draws inside its circle (for a non-assistant spec).
gui::ImageSource avatar_image(const AvatarSpec& spec);

// Within 0.001 of (0.5, 0.5, 1) on every member: the picture needs no framing.
bool is_default_framing(const json::Framing& f);
// A community icon with the default framing is drawn from the small crop, else the full file.
ArtKind icon_art_kind(const json::Framing& icon_framing);

gui::Div avatar(AvatarSpec spec);
AvatarSpec avatar_sized(const records::LiveUser& card, float size);
gui::Div custom_emoji(std::string_view id, float size);
// Fills its parent (absolute, 100 %) and paints the whole picture where the framing puts it,
// clipped to the rounded bounds; nothing until the picture is available. `in_motion`: its
// zoom is changing (a hover's growth), so a frame may show a copy made within a pixel of it.
gui::AnyElement framed_image(gui::ImageSource src, json::Framing framing, gui::Corners radii,
                             float extra_zoom, bool in_motion = false);
// The maker's mark on white.
gui::Div mark_tile(float size, float radius);
gui::Div community_tile(std::string_view id, std::string_view ref, float size, float radius);
gui::Div community_framed_icon(std::string_view id, std::string_view icon_ref,
                               std::string_view cover_ref, json::Framing icon_framing, float size,
                               float radius);
// "pl-{context}-{person}": opens the person's profile on the shell; the press stops here.
gui::Div avatar_button(std::string_view person, std::string_view context, AvatarSpec spec,
                       gui::WeakEntity<Shell> shell);

}  // namespace zuna::ui
