/*
 * Derives a community's channel-list colour, builds its welcome row, delays saves of the join
 * message and turns a picked image into an emoji. Tints are read through a per-thread cache of
 * unmixed cover averages. Each change to the join text raises a counter on the shell, and a timer
 * saves only if that counter still matches its own number. An emoji is converted in the
 * background, and a second callback then reports the outcome to the store.
 */
#include "zuna-app/src/ui/personaliza.hpp"

#include <QImage>
#include <algorithm>
#include <cmath>

#include <unistd.h>

#include <atomic>

#include "gui/src/image_decode.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/images/prepare.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna::personaliza {

namespace {

// Every 64th pixel of the first frame, bytes in memory order (blue, green, red, alpha).
std::optional<uint32_t> sampled_average(const QImage& img) {
  if (img.isNull()) return std::nullopt;
  // These three formats use four bytes per pixel, which the offsets below rely on; the blue-first
  // order holds on little-endian machines. Other formats are converted first.
  QImage argb = img.format() == QImage::Format_ARGB32_Premultiplied ||
                        img.format() == QImage::Format_ARGB32 ||
                        img.format() == QImage::Format_RGB32
                    ? img
                    : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const auto* bytes = argb.constBits();
  const size_t n = size_t(argb.sizeInBytes()) / 4 * 4;
  uint64_t sum[3] = {0, 0, 0}, count = 0;
  // The step of 256 bytes is 64 pixels. A 100 x 100 image has 40000 bytes and yields 157 samples;
  // the bound on off + 4 keeps the last read inside the buffer.
  for (size_t off = 0; off + 4 <= n; off += 256) {
    sum[0] += bytes[off + 2];  // red
    sum[1] += bytes[off + 1];
    sum[2] += bytes[off];
    ++count;
  }
  if (count == 0) return std::nullopt;
  return uint32_t(sum[0] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count);
}

std::optional<uint32_t> art_average(std::string_view art) {
  auto file = assets::lookup(ui::art_thumb_path(art));
  if (!file) return std::nullopt;
  auto img = gui::decode_image(file->data);
  if (!img) return std::nullopt;
  // Smooth scaling down to one pixel lets Qt do the averaging, so this colour comes from the
  // scaled picture and not from spaced samples.
  QImage px = img->scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QRgb c = px.pixel(0, 0);
  return uint32_t(qRed(c)) << 16 | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c));
}

}  // namespace

SidebarTintCache& SidebarTintCache::current() {
  thread_local SidebarTintCache cache;
  return cache;
}

// Mixing 0xDBFF5A at k = 0.07 moves red from 21 to 34.86, green from 21 to 37.38 and blue from 20
// to 24.9, which round to 0x232519.
uint32_t mix_from_charcoal(uint32_t rgb, float k) {
  auto ch = [&](int shift) {
    float s = float((kCharcoal >> shift) & 0xff), c = float((rgb >> shift) & 0xff);
    float v = std::round(s + (c - s) * k);
    // The clamp comes before the cast because converting a negative float to an unsigned integer
    // is undefined, and a k outside 0..1 can leave the byte range.
    return uint32_t(std::clamp(v, 0.f, 255.f)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// Any sidebar value other than "cover" is treated as an accent and mixed at 7 %, while a cover's
// average is mixed at 16 %. Communities that are not hosted, or have no sidebar value, stay
// charcoal.
uint32_t sidebar_tint(const store::Community& community) {
  if (!community.hosted || community.sidebar.empty()) return kCharcoal;
  if (community.sidebar != "cover") return mix_from_charcoal(store::accent_color(community.sidebar), 0.07f);
  const std::string& r = community.cover_art;
  auto& cache = SidebarTintCache::current().entries;
  if (auto it = cache.find(r); it != cache.end())
    return it->second.found ? mix_from_charcoal(it->second.rgb, 0.16f) : kCharcoal;
  const bool upload = ui::is_upload_key(r);
  std::optional<uint32_t> colour;
  // Separates an upload that is not held, which may use its fallback photo, from one that is held
  // but gave no colour, which goes straight to charcoal.
  bool tried_upload = false;
  if (upload) {
    if (auto img = ui::uploaded_image(std::string_view(r).substr(5))) {
      tried_upload = true;
      colour = sampled_average(img->image);
    }
  }
  if (!colour && !tried_upload)
    colour = art_average(upload ? ui::upload_fallback_photo(std::string_view(r).substr(5)) : r);
  if (colour) {
    cache.emplace(r, CoverColour{true, *colour});
    return mix_from_charcoal(*colour, 0.16f);
  }
  // Remembering a failed art lookup spares later calls the same lookup and decoding.
  if (!upload) cache.emplace(r, CoverColour{false, 0});
  return kCharcoal;
}

// Splits the text around the first occurrence of the name to highlight it: "Hi Ana!" with "Ana"
// becomes "Hi ", "Ana" and "!". Later occurrences stay plain.
gui::Div welcome_line(const records::LiveUser& member, std::string_view text,
                      std::string_view name) {
  auto block = gui::div().flex_row().flex_wrap().items_center().text_size(14)
                   .text_color(ui::text_muted);
  // An empty name must be excluded, since find would report it at position 0 and add an empty
  // highlighted piece.
  size_t at = name.empty() ? std::string_view::npos : text.find(name);
  if (at == std::string_view::npos) {
    block.child(std::string(text));
  } else {
    if (at > 0) block.child(std::string(text.substr(0, at)));
    block.child(gui::div().text_color(ui::text_primary).font_weight(600)
                    .child(std::string(name)));
    if (at + name.size() < text.size()) block.child(std::string(text.substr(at + name.size())));
  }
  auto wave = gui::div().size(gui::px(28)).rounded_full().bg(ui::lime.alpha(0.12f)).flex_none()
                  .flex().items_center().justify_center().text_size(14).child("👋");
  return gui::div().flex_row().items_center().gap(gui::px(10)).py(gui::px(6))
      .child(std::move(wave))
      .child(ui::avatar(ui::avatar_sized(member, 22)))
      .child(std::move(block));
}

void on_join_text_event(Shell& shell, gui::Context<Shell>& cx, const JoinTextEvent& ev) {
  if (std::holds_alternative<gui::TextInputFocus>(ev)) return;
  if (std::holds_alternative<gui::TextInputChange>(ev)) {
    // The count is raised before it is passed, so the newest timer carries the current number and
    // older ones no longer match.
    join_text_debounce(cx.weak_entity(), ++shell.join_text_edits, cx.app());
    return;
  }
  comunidade::save_join_text(shell, cx.app());
}

void join_text_debounce(gui::WeakEntity<Shell> shell, uint64_t generation, gui::App& app) {
  app.after(kJoinTextDelay, [shell = std::move(shell), generation](gui::App& a) {
       shell.update(a, [&](Shell& s, gui::Context<Shell>&) {
         // Three quick edits arm timers 1, 2 and 3; with the count at 3, the first two end without
         // saving.
         if (s.join_text_edits == generation) comunidade::save_join_text(s, a);
       });
     }).detach();
}

std::filesystem::path emoji_upload_path(const std::filesystem::path& data_dir) {
  // The counter alone keeps names apart within one process, even for two calls in the same clock
  // tick, and being atomic it allows calls from several threads. The process id and clock value
  // separate other processes and runs.
  static std::atomic<uint64_t> next{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return data_dir / ("community-emoji-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) +
                     "-" + std::to_string(next++) + ".png");
}

void upload_emoji_task(gui::App& app, gui::FileChooserResult picked, EmojiUpload in) {
  if (!picked || picked->empty()) return;
  std::filesystem::path source = picked->front();
  auto dest = emoji_upload_path(in.data_dir);
  // This flag is the only result passed from the worker to the completion callback, so the
  // callback must run after the work has ended. Shared ownership keeps it alive for both closures.
  auto ok = std::make_shared<bool>(false);
  auto work = [source, dest, ok] { *ok = images::prepare_emoji_png(source, dest).has_value(); };
  auto done = [in = std::move(in), dest, ok](gui::App& a) {
    auto shell = in.shell.upgrade();
    // With the shell gone the store will not receive the path, so the converted file is deleted
    // here. The error_code overload keeps a failed removal from throwing.
    if (!shell) {
      std::error_code ec;
      std::filesystem::remove(dest, ec);
      return;
    }
    // The name is cleared only after a successful conversion, so a bad picture leaves it in place
    // for another try.
    if (*ok && in.name_input) {
      in.name_input->update(a, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
        t.set_text("", cx);
      });
    }
    gui::Entity<Core> core = shell->read(a).core();
    core.update(a, [&](Core& c, gui::Context<Core>& cx) {
      Store& s = *c.store;
      if (*ok) {
        s.upload_community_emoji(in.community, in.name, dest.string());
      } else {
        s.push_toast(s.english ? "Community emoji" : "Emoji da comunidade",
                     s.english ? "Couldn't read that image. Try another one."
                               : "Não deu para ler essa imagem. Tente outra.",
                     std::nullopt, 1);
      }
      cx.notify();
    });
  };
  app.background(std::move(work), std::move(done));
}

}  // namespace zuna::personaliza
