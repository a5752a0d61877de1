/*
 * Chooses how a message's file is shown and builds that element. `attachment_look` decides from
 * type, size, URL and upload state, and its answer also guarantees the URL or local path that the
 * matching branch then reads unchecked. Pictures go one step further through the image cache: a
 * miss starts a load and draws a placeholder, and a picture that cannot be retried falls back to
 * the file card.
 */
#include "zuna-app/src/chat/attachment.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <QString>

#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::chat {
namespace {

constexpr gui::Hsla kRaised{0.16667f, 0.03226f, 0.12157f, 1};
constexpr gui::Hsla kIdle{0.125f, 0.04396f, 0.64314f, 1};
constexpr gui::Hsla kNearWhite{0.125f, 0.14286f, 0.9451f, 1};
constexpr gui::Hsla kOutline{0, 0, 1, 0.08f};

// The round trip through QString replaces malformed bytes, so a local path with any bytes can
// become part of a text key.
std::string valid_utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())).toStdString(); }

gui::Div file_card(const AttachmentInputs& in) {
  const auto& m = in.message;
  const auto& f = in.file;
  const bool up = uploading(m);
  auto body = gui::div().flex_col().gap(2).min_w(0).flex_1()
                  .child(gui::div().text_size(14).font_weight(500).text_color(kNearWhite).truncate().child(f.name))
                  .child(gui::div().text_size(12).text_color(kIdle).child(up ? upload_label(m, in.english) : size_text(f.size)));
  auto row = gui::div().flex_row().items_center().gap(10).child(ui::icon("file-text", kIdle, 20)).child(std::move(body));
  // The button waits for both a URL and the end of the upload; until then the card shows the
  // upload label in place of the size.
  if (f.url && !up) {
    auto dl = ui::icon_button("dl-" + m.id, "download", kIdle, 16).on_click(ui::open_link(*f.url));
    row.child(ui::tooltip(std::move(dl), std::string(texts::MainTexts::for_language(in.english).download)));
  }
  auto card = gui::div().flex_col().gap(8).max_w(360).rounded(16).border_1().border_color(kOutline).bg(kRaised).p(12)
                  .child(std::move(row));
  if (up && in.bar) card.child(in.bar(m.id, std::clamp(m.progress.value_or(0.0f), 0.0f, 1.0f)));
  return card;
}

}  // namespace

// Missing progress counts as not finished. A pending message at 0.4 or with no progress is
// uploading; at 1.0 it is still pending but no longer uploading, so the label and the bar go away
// before the message is confirmed.
bool uploading(const AttachmentMessage& m) { return m.pending && (!m.progress || *m.progress < 1.0f); }

std::string upload_label(const AttachmentMessage& m, bool english) {
  float p = m.progress.value_or(0.0f);
  // Written as a negation so that NaN becomes 0 too; `p < 0` would let it through to the rounding.
  // So -1 gives 0%, 0.454 gives 45% and 1.7 gives 100%.
  if (!(p >= 0)) p = 0;
  p = std::min(p, 1.0f);
  return fmt::format("{} · {}%", texts::MainTexts::for_language(english).sending, std::lround(double(p) * 100));
}

// Units are decimal and chosen before rounding, so a value just under a limit keeps the smaller
// unit: 999,999 bytes is "1000 KB", 1,500,000 is "1.5 MB" and an empty file is "1 KB".
std::string size_text(uint64_t b) {
  if (b > 999'999'999) return fmt::format("{:.1f} GB", double(b) / 1e9);
  if (b > 999'999) return fmt::format("{:.1f} MB", double(b) / 1e6);
  return fmt::format("{} KB", std::max<long>(1, std::lround(double(b) / 1000)));
}

AttachmentLook attachment_look(const AttachmentMessage& m, const FileInfo& f) {
  const std::string& t = f.type;
  if (t.size() <= 5) return AttachmentLook::FileCard;
  const bool up = uploading(m);
  // A picture may show during its own upload, from the local file. One above the limit, or with
  // neither path nor URL, falls through to the file card.
  if (t.starts_with("image/") && f.size <= kInlinePictureLimit && (m.local_path || f.url)) return AttachmentLook::Picture;
  if (t.starts_with("video/")) return !up && f.url ? AttachmentLook::VideoTile : AttachmentLook::FileCard;
  if (t.starts_with("audio/") && !up && f.url) return AttachmentLook::AudioPill;
  return AttachmentLook::FileCard;
}

// The width is capped first and the height follows in proportion, then gets its own cap. 1600 x
// 1200 gives 420 x 315. 840 x 1680 would give 420 x 840 and is cut to 420 x 360, where the cover
// fit crops the picture. Small pictures are not enlarged, and a zero width divides by 1.
gui::Size picture_size(uint32_t w, uint32_t h) {
  const float pw = float(std::max<uint32_t>(w, 1));
  const float dw = std::min(float(w), 420.0f);
  return {dw, std::min(float(h) * dw / pw, 360.0f)};
}

gui::AnyElement ChatAttachmentView(gui::App& app, const AttachmentInputs& in) {
  const auto& m = in.message;
  const auto& f = in.file;
  switch (attachment_look(m, f)) {
    case AttachmentLook::FileCard: return file_card(in);
    case AttachmentLook::VideoTile: {
      return gui::div().id("media-" + m.id).w(420).h(236).rounded(16).bg(gui::Hsla{0, 0, 0, 1}).flex().items_center()
          .justify_center().cursor_pointer().on_click(ui::open_link(*f.url))
          .child(gui::div().id("media-g-" + m.id).size(52).rounded_full().bg(gui::Hsla{0, 0, 1, 0.16f}).flex()
                     .items_center().justify_center().child(ui::icon("play", kNearWhite, 22)));
    }
    case AttachmentLook::AudioPill: {
      auto pill = gui::div().id("media-" + m.id).w(360).flex_row().items_center().gap(10).rounded(999).bg(kRaised).px(10)
                      .py(6).cursor_pointer().on_click(ui::open_link(*f.url))
                      .child(gui::div().size(28).rounded_full().bg(gui::Hsla{0, 0, 1, 0.1f}).flex().items_center()
                                 .justify_center().child(ui::icon("play", kNearWhite, 14)))
                      .child(gui::div().flex_1().min_w(0).text_size(13).text_color(kNearWhite).truncate().child(f.name))
                      .child(gui::div().text_size(12).text_color(kIdle).child(size_text(f.size)));
      return ui::tooltip(std::move(pill), std::string(texts::MainTexts::for_language(in.english).download));
    }
    case AttachmentLook::Picture: break;
  }
  // The picture, by its cache entry.
  std::string key;
  images::Source source;
  // The sender's own file comes first, so the picture shows before a URL exists. The "file:"
  // prefix keeps local paths apart from URLs in the same cache.
  if (m.local_path) {
    key = "file:" + valid_utf8(*m.local_path);
    source = images::Source::local_file(*m.local_path);
  } else {
    key = *f.url;
    source = images::Source::download(*f.url);
  }
  auto e = in.cache.get(key);
  if (!e) {
    // The result arrives later through `deliver`; this render goes on with a loading entry. The
    // earlier failure count is handed to the load.
    in.cache.start_load(app, key, source, in.cache.previous_failures(key), in.deliver);
    e = images::Entry{images::Loading{}};
  }
  gui::Div box = gui::div().id("img-" + m.id).rounded(16).overflow_hidden();
  if (auto* r = std::get_if<images::Ready>(&*e)) {
    const gui::Size s = picture_size(r->width, r->height);
    box.w(s.width).h(s.height).child(gui::img(r->image).size_full().cover());
  } else if (auto* fl = std::get_if<images::Failed>(&*e)) {
    // With no retry left, the file card at least keeps the name, the size and the download within
    // reach.
    if (fl->no_retry) return file_card(in);
    box.w(420).h(120).bg(kRaised).flex().items_center().justify_center().child(ui::icon("image", kIdle, 22));
  } else {
    box.w(420).h(240).bg(kRaised);
  }
  if (f.url) box.cursor_pointer().on_click(ui::open_link(*f.url));
  if (!uploading(m) || !in.bar) return box;
  return gui::div().flex_col().gap(6).child(std::move(box)).child(in.bar(m.id, std::clamp(m.progress.value_or(0.0f), 0.0f, 1.0f)));
}

}  // namespace zuna::chat
