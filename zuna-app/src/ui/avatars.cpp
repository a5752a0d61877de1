/*
 * Turns references to people, communities and emoji into pictures and the elements that show them.
 * An upload is looked up in a per-thread table over an image cache; a miss notes the key as
 * wanted, and a built-in picture or a plain square takes its place. The loader reads `wanted()`
 * and its result comes back through the cache, so the real picture appears when the view is next
 * rendered. Framed pictures are drawn on a canvas, the others as ordinary image elements.
 */
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/still_canvas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {

namespace {

using namespace std::string_view_literals;

// The order is part of the rule: the hash indexes it.
constexpr std::array kStockPhotos = {"amazonia"sv, "arara"sv,  "chapada"sv,
                                     "copacabana"sv, "lencois"sv, "onca"sv,
                                     "harpia"sv,   "paodeacucar"sv, "cristo"sv};

constexpr gui::Hsla kAvatarFill{0.666667f, 0.0413223f, 0.237255f, 1.f};  // #3A3A3F
// Also the colour of the ring around an avatar, not just of the presence dot.
constexpr gui::Hsla kOnline{0.399854f, 0.934426f, 0.478431f, 1.f};       // #08EC63
constexpr gui::Hsla kOffline{0.666667f, 0.0340909f, 0.345098f, 1.f};     // #55555B


// Drops the five characters of "file:". Call it after `is_upload_key` has accepted the reference,
// since `substr` throws on a shorter text. The result points into `ref`.
std::string_view hex_of(std::string_view ref) { return ref.substr(5); }

bool stock_or_char(std::string_view ref) {
  return store::parse_avatar_ref(ref) || store::parse_char_ref(ref);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The upload table

UploadedImages& UploadedImages::current() {
  // Each thread has its own table, so a key asked for on another thread does not show up in this
  // one's `wanted()`.
  thread_local UploadedImages table;
  return table;
}

// The prefix keeps uploads apart from whatever else an attached cache holds; each access to the
// cache in this table uses it.
std::string UploadedImages::slot_key(std::string_view key) { return "upload:" + std::string(key); }

// Made on first use, even from const methods. `own_` tells the other methods that the table itself
// must drain the pictures this cache retires.
images::Cache& UploadedImages::cache() const {
  if (!cache_) {
    // No owner yet (the gallery, tests): a cache that never loads, under the same budget rules.
    cache_ = std::make_shared<images::Cache>(nullptr, system_clock(), std::filesystem::temp_directory_path(),
                                             "https://localhost");
    own_ = true;
  }
  return *cache_;
}

// Swaps the cache without losing pictures: the ready ones among the asked keys are collected from
// the old cache first, then put into the new one. `asked_` is kept, so keys still without a
// picture remain in `wanted()` for the new owner.
void UploadedImages::attach(std::shared_ptr<images::Cache> cache) {
  std::vector<std::pair<std::string, std::shared_ptr<gui::ImageData>>> held;
  if (cache_)
    for (const auto& [k, _] : asked_)
      if (auto e = cache_->get(slot_key(k)))
        if (auto* r = std::get_if<images::Ready>(&*e); r && r->image) held.emplace_back(k, r->image);
  cache_ = std::move(cache);
  own_ = false;
  // Counted so that `picture_changes` differs after a swap.
  ++attaches_;
  for (auto& [k, img] : held) put(k, std::move(img));
}

// A miss records the key with the next order number; further misses keep the first number, so
// asking at each frame does not move a key back in the queue.
std::shared_ptr<gui::ImageData> UploadedImages::get(std::string_view key) {
  if (auto e = cache().get(slot_key(key)))
    if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
  if (!asked_.contains(std::string(key))) asked_.emplace(std::string(key), next_ask_++);
  return nullptr;
}

// Lists the asked keys without a ready picture, in the order they were first asked. After A, B and
// C are asked and B arrives, it gives A, C. Keys are not struck from `asked_` on arrival, so one
// whose picture the cache has since dropped is listed again.
std::vector<std::string> UploadedImages::wanted() const {
  std::vector<std::pair<uint64_t, std::string>> v;
  for (const auto& [k, order] : asked_)
    if (!cache().holds_ready(slot_key(k))) v.emplace_back(order, k);
  std::sort(v.begin(), v.end());
  std::vector<std::string> out;
  out.reserve(v.size());
  for (auto& [_, k] : v) out.push_back(std::move(k));
  return out;
}

// Stores a picture, or with null removes the one held; the key then counts as asked, so `wanted()`
// lists it again.
void UploadedImages::put(std::string_view key, std::shared_ptr<gui::ImageData> image) {
  if (!asked_.contains(std::string(key))) asked_.emplace(std::string(key), next_ask_++);
  auto& c = cache();
  if (!image) {
    c.remove(slot_key(key));
  } else {
    // Clamped before the cast, as a negative size would become a huge unsigned one. Both sizes are
    // read before the image is moved into the entry.
    const auto w = static_cast<uint32_t>(std::max(0, image->image.width()));
    const auto h = static_cast<uint32_t>(std::max(0, image->image.height()));
    c.insert(slot_key(key), images::Ready{w, h, std::move(image)}, true);
  }
  // Nobody releases the pictures of the table's own cache from a window: drop them here.
  if (own_) (void)c.take_retired();
}

void UploadedImages::set_budget(size_t bytes) {
  cache().set_budget(bytes);
  if (own_) (void)cache().take_retired();
}

size_t UploadedImages::budget() const { return cache().budget(); }
size_t UploadedImages::bytes() const { return cache().bytes(); }
// A value to compare for equality, not a count. A new cache may stand at the same number as the
// old one, so the number of swaps is mixed into the top 16 bits: 5 before a swap and 5 after it
// become 5 and 2^48 + 5.
uint64_t UploadedImages::picture_changes() const { return cache().picture_changes() ^ (attaches_ << 48); }

bool UploadedImages::holds(std::string_view key) const { return cache().holds_ready(slot_key(key)); }

// Removes just the asked keys, since an attached cache can hold other entries. The order numbers
// go on from where they were.
void UploadedImages::clear() {
  if (cache_) {
    for (const auto& [k, _] : asked_) cache_->remove(slot_key(k));
    if (own_) (void)cache_->take_retired();
  }
  asked_.clear();
}

// ---------------------------------------------------------------------------------------------
// References

bool is_upload_key(std::string_view ref) {
  // 37 is the five characters of "file:" plus 32 hex digits, in either case.
  if (ref.size() != 37 || !ref.starts_with("file:")) return false;
  return std::all_of(ref.begin() + 5, ref.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

std::shared_ptr<gui::ImageData> uploaded_image(std::string_view hex32) {
  return UploadedImages::current().get(hex32);
}

// The hash makes the choice stable: the same key gets the same photo at each call. Adding or
// moving an entry of the array changes the choice for existing keys.
std::string_view upload_fallback_photo(std::string_view hex32) {
  return kStockPhotos[store::fnv1a(hex32) % kStockPhotos.size()];
}

// The remainder runs from 0 to 31, so the result runs from "char:01" to "char:32".
std::string fallback_char(std::string_view text) {
  return fmt::format("char:{:02}", store::fnv1a(text) % 32 + 1);
}

// For an upload that is not ready, the lookup itself queues the key, and a stock photo in the
// requested size is returned. A ready upload is returned whole, whatever the kind.
gui::ImageSource art_image(std::string_view ref, ArtKind kind) {
  std::string_view name = ref;
  if (is_upload_key(ref)) {
    if (auto img = uploaded_image(hex_of(ref))) return img;
    name = upload_fallback_photo(hex_of(ref));
  }
  switch (kind) {
    case ArtKind::Crop: return art_crop_path(name);
    case ArtKind::Thumb: return art_thumb_path(name);
    case ArtKind::Full: break;
  }
  return art_full_path(name);
}

gui::Img art_source(std::string_view ref, ArtKind kind) { return gui::img(art_image(ref, kind)); }

gui::ImageSource avatar_image(const AvatarSpec& spec) {
  std::string ref = spec.reference;
  if (is_upload_key(ref)) {
    if (auto img = uploaded_image(hex_of(ref))) return img;
    // People get a character where `art_image` would give a photo. The new string is complete
    // before `ref` is overwritten, so the view into the old text is still valid when hashed.
    ref = fallback_char(hex_of(ref));
  }
  // At 28 px "char:06" uses "chars/128/06.webp", at 96 px "chars/512/06.webp". Other art names
  // take the crop at any size.
  if (spec.size > 64 && stock_or_char(ref)) return stock_avatar_path(ref);
  return art_crop_path(ref);
}

// ---------------------------------------------------------------------------------------------
// Elements

bool is_default_framing(const json::Framing& f) {
  // Centre 0.5, 0.5 at zoom 1, with a tolerance for values that went through float conversion.
  return std::abs(f.x - 0.5f) < 0.001f && std::abs(f.y - 0.5f) < 0.001f &&
         std::abs(f.z - 1.f) < 0.001f;
}

// A crop has already lost the picture's edges, so a chosen position or zoom needs the full picture
// to work on.
ArtKind icon_art_kind(const json::Framing& f) {
  return is_default_framing(f) ? ArtKind::Crop : ArtKind::Full;
}

gui::Div avatar(AvatarSpec spec) {
  const float s = spec.size;
  const gui::Hsla ring = packed_rgb(spec.ring_color);
  // No clip: the picture is rounded itself (or clips itself when framed), and a rounded clip
  // sends it down the renderer's slow path on every paint.
  auto circle = gui::div().size(gui::px(s)).rounded_full().flex_none().flex()
                    .items_center().justify_center();
  if (spec.assistant) {
    circle.bg(lime).child(icon("tavro-mark", on_paper, 0.46f * s));
  } else {
    circle.bg(kAvatarFill);
    gui::ImageSource src = avatar_image(spec);
    // The framing belongs to the uploaded photo; a built-in picture shown in its place is drawn
    // centred, without it.
    bool uploaded = std::holds_alternative<std::shared_ptr<gui::ImageData>>(src);
    if (uploaded && !is_default_framing(spec.framing)) {
      circle.child(framed_image(std::move(src), spec.framing, gui::Corners::all(s / 2), 1.f));
    } else {
      circle.child(gui::img(std::move(src)).size(gui::px(s)).cover().rounded_full());
    }
  }
  if (spec.ring) {
    // Two unblurred bands: green reaches 4 px out and the ring colour 2 px, which leaves green
    // visible from 2 to 4 px with a gap inside it.
    circle.shadow({kOnline, {}, 0, 4}).shadow({ring, {}, 0, 2});
  }
  auto wrap = gui::div().size(gui::px(s)).relative().flex_none().child(std::move(circle));
  if (spec.presence != Presence::None) {
    // At 28 px the share would be 8.68, so the 9 px minimum applies; at 100 px the dot is 31 px.
    float d = std::max(0.31f * s, 9.f);
    wrap.child(gui::div().absolute().right(gui::px(-1)).bottom(gui::px(-1)).size(gui::px(d))
                   .rounded_full().bg(spec.presence == Presence::Online ? kOnline : kOffline)
                   .shadow({ring, {}, 0, 2.5f}));
  }
  return wrap;
}

// A photo text that is not an image reference is replaced by a character hashed from the id, so a
// person keeps the same one everywhere. Without an id there is nothing to hash and a fixed
// character is used.
AvatarSpec avatar_sized(const records::LiveUser& card, float size) {
  AvatarSpec spec;
  const std::string& photo = card.photo;
  if (store::is_image_ref(photo)) {
    spec.reference = photo;
  } else {
    spec.reference = card.id.empty() ? "char:06" : fallback_char(card.id);
  }
  spec.size = size;
  spec.framing = card.photoFrame;
  spec.ring_color = 0x141515;
  return spec;
}

// Copies just the fields set here, the rest keep their defaults. A missing photo becomes an empty
// text.
records::LiveUser live_user(const store::UserCard& card) {
  records::LiveUser u;
  u.id = card.id;
  u.name = card.name;
  u.tone = card.tone;
  u.photo = card.photo.value_or("");
  u.photoFrame = card.frame;
  return u;
}

AvatarSpec card_avatar(const store::UserCard& card, float size) { return avatar_sized(live_user(card), size); }

// The id is checked by building the full upload key first. An invalid id, or a picture not there
// yet, gives a faint square of the same size, so the layout around it does not shift when the
// emoji arrives.
gui::Div custom_emoji(std::string_view id, float size) {
  std::string key = fmt::format("file:{}", id);
  if (is_upload_key(key)) {
    if (auto img = uploaded_image(id))
      return gui::div().size(gui::px(size)).flex_none().child(
          gui::img(std::move(img)).size(gui::px(size)).contain());
  }
  return gui::div().size(gui::px(size)).rounded(0.2f * size).bg(white_a(0.06f)).flex_none();
}

namespace {

// Carries the picture from prepaint to paint and keeps it alive in between.
struct FramedState {
  std::shared_ptr<const QImage> image;
};

}  // namespace

// Resolves the picture in prepaint and draws it in paint, where the final bounds are known. It
// fills its parent by absolute position, so the parent must be positioned and sized, as the
// callers' `relative` boxes are.
gui::AnyElement framed_image(gui::ImageSource src, json::Framing framing, gui::Corners radii,
                             float extra_zoom, bool in_motion) {
  auto prepaint = [src = std::move(src)](gui::Bounds, gui::Window& w, gui::App&) {
    FramedState st;
    if (auto* path = std::get_if<std::string>(&src)) {
      st.image = w.asset_image(*path);
    } else if (auto& d = std::get<std::shared_ptr<gui::ImageData>>(src)) {
      // Points at the QImage inside the upload while sharing ownership of the whole ImageData, so
      // no pixels are copied.
      st.image = std::shared_ptr<const QImage>(d, &d->image);
    }
    return st;
  };
  auto paint = [framing, radii, extra_zoom, in_motion](gui::Bounds b, FramedState& st, gui::Window& w,
                                                       gui::App&) {
    // Leaves before the clip is pushed, which keeps push and pop paired. A null upload ends here
    // and draws nothing.
    if (!st.image || st.image->isNull() || b.empty()) return;
    auto r = framing.crop_rect(float(st.image->width()), float(st.image->height()),
                               b.size.width, b.size.height, extra_zoom);
    // The whole picture is drawn at the place and scale that `crop_rect` gives, which can reach
    // past the box; this clip does the actual cropping.
    w.push_layer_clip(b, radii.clamped(b.size));
    gui::ImagePrim pic{{{b.origin.x + r.left, b.origin.y + r.top}, {r.width, r.height}},
                       {},
                       st.image,
                       QRectF(0, 0, st.image->width(), st.image->height())};
    pic.in_motion = in_motion;
    w.paint_image(std::move(pic));
    w.pop_layer_clip();
  };
  // The picture follows only its bounds: the view around it may be kept.
  return still_canvas(std::move(prepaint), std::move(paint)).absolute().top(gui::px(0))
      .left(gui::px(0)).w(gui::pct(100)).h(gui::pct(100));
}

gui::Div mark_tile(float size, float radius) {
  float h = std::round(0.56f * size);
  float wd = std::round(28.6154f * h / 31.f);
  auto mark = gui::svg().path("icons/tavro-mark.svg").w(gui::px(wd)).h(gui::px(h))
                  .text_color(gui::black());
  return gui::div().size(gui::px(size)).rounded(radius).bg(gui::white()).flex().items_center()
      .justify_center().flex_none().child(std::move(mark));
}

// The id "tavro" gets the mark whatever its picture. Others without a picture get a stock photo
// hashed from the id, or the eighth one when the id is empty too.
gui::Div community_tile(std::string_view id, std::string_view ref, float size, float radius) {
  if (id == "tavro") return mark_tile(size, radius);
  std::string_view fallback = id.empty() ? kStockPhotos[7]
                                         : kStockPhotos[store::fnv1a(id) % kStockPhotos.size()];
  auto pic = art_source(ref.empty() ? fallback : ref, ArtKind::Crop).size(gui::px(size)).cover()
                 .rounded(radius);
  return gui::div().size(gui::px(size)).relative().rounded(radius).overflow_hidden()
      .bg(hover_fill).flex_none().child(std::move(pic));
}

gui::Div community_framed_icon(std::string_view id, std::string_view icon_ref,
                               std::string_view cover_ref, json::Framing icon_framing, float size,
                               float radius) {
  if (id == "tavro") return mark_tile(size, radius);
  std::string ref(icon_ref);
  // A missing icon, or one that is banner art, is replaced by the art chosen from the id and the
  // cover.
  if (ref.empty() || store::is_banner_art(ref)) ref = store::cover_art_for(id, cover_ref);
  ArtKind kind = icon_art_kind(icon_framing);
  return gui::div().size(gui::px(size)).relative().flex_none().child(
      framed_image(art_image(ref, kind), icon_framing, gui::Corners::all(radius), 1.f));
}

// `context` is part of the element id, so the same person shown in two places has two ids, such as
// "pl-chat-42" and "pl-list-42". Both the press and the click are stopped here, so a clickable row
// around the avatar reacts to neither.
gui::Div avatar_button(std::string_view person, std::string_view context, AvatarSpec spec,
                       gui::WeakEntity<Shell> shell) {
  // The handler runs after this call, when the text behind `person` may be gone, so it captures a
  // copy.
  std::string id(person);
  return gui::div().id(fmt::format("pl-{}-{}", context, person)).flex_none().cursor_pointer()
      .on_mouse_down(gui::MouseButton::Left,
                     [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
                       w.stop_propagation();
                     })
      .on_click([shell = std::move(shell), id](const gui::ClickEvent&, gui::Window& w,
                                                gui::App& app) {
        w.stop_propagation();
        shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
          s.open_person_profile(id, w, cx);
        });
      })
      .child(avatar(std::move(spec)));
}

}  // namespace zuna::ui
