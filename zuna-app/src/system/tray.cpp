/*
 * Builds the tray's title, menu and icons from a TrayState and a source image, without keeping any
 * state. The voice rows come from the dock menu, matched by action name, so both menus share
 * labels and order. Icons come out as raw square pixel data, with an optional dot near the lower
 * right corner.
 */
#include "zuna-app/src/system/tray.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/ui/upload.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/update.hpp"

namespace zuna::system {

std::string tray_tooltip_title(uint32_t unread) {
  if (unread == 0) return "Tavro Fanu";
  // 99 is shown as (99), while 100 and above become (99+).
  return "Tavro Fanu (" + (unread >= 100 ? std::string("99+") : std::to_string(unread)) + ")";
}

std::vector<TrayMenuEntry> dock_entries(const TrayState& s) {
  using E = SistemaEvent;
  // One byte per flag. Muted and sharing a screen in a room gives 0x01000101; outside a room the
  // value is 0 whatever the other flags say.
  const uint32_t flags = s.in_voice ? 1u | uint32_t(s.muted) << 8 | uint32_t(s.deafened) << 16 | uint32_t(s.screen) << 24 : 0;
  std::vector<TrayMenuEntry> out;
  for (const auto& item : dock_menu_items(s.english, flags)) {
    std::optional<E> sends;
    if (item.action == actions::ToggleMute::name) sends = E{E::ToggleMute{}};
    else if (item.action == actions::ToggleDeafen::name) sends = E{E::ToggleDeafen{}};
    else if (item.action == actions::StopShare::name) sends = E{E::StopScreenShare{}};
    else if (item.action == actions::LeaveVoice::name) sends = E{E::Leave{}};
    else if (item.kind != gui::MenuItem::Kind::Separator) continue;  // no tray event for it
    // A separator arrives here with `sends` still empty.
    out.push_back(TrayMenuEntry{item.label, std::move(sends)});
  }
  return out;
}

std::vector<TrayMenuEntry> tray_menu_entries(const TrayState& s) {
  using E = SistemaEvent;
  const auto& t = texts::MainTexts::for_language(s.english);
  const texts::Lang lang = texts::lang_of(s.english);
  auto item = [](std::string_view label, E::Kind k) {
    return TrayMenuEntry{std::string(label), SistemaEvent{std::move(k)}};
  };
  const TrayMenuEntry sep{};
  std::vector<TrayMenuEntry> out;
  out.push_back(item(t.open_tavro_fanu, E::ShowWindow{}));
  out.push_back(sep);
  // The voice rows are the dock menu's items, without its separator.
  if (s.in_voice) {
    for (auto& e : dock_entries(s))
      if (!e.separator()) out.push_back(std::move(e));
    out.push_back(sep);
  }
  if (s.update_ready) out.push_back(item(texts::restart_to_update_label(lang), E::RestartToUpdate{}));
  out.push_back(item(texts::check_updates_label(lang), E::CheckUpdates{}));
  out.push_back(sep);
  out.push_back(item(t.quit_tavro_fanu, E::Quit{}));
  return out;
}

std::optional<TrayIcon> tray_icon_pixmap(const QImage& source, int n, bool dot) {
  if (source.isNull() || n <= 0) return std::nullopt;
  // A source of the right size skips resampling but is still converted, because the loops below
  // index four bytes per pixel in RGBA order.
  QImage img = source.size() == QSize(n, n) ? source.convertToFormat(QImage::Format_RGBA8888)
                                            : ui::images::lanczos3(source, n, n);
  if (img.isNull()) return std::nullopt;
  if (dot) {
    // The dot ends half a pixel short of the right and bottom edges. For n = 22, r is 5.28, the
    // centre lies at 16.22 on both axes and the fill reaches 3.96, with the rim outside it.
    const double r = 0.24 * n, c = n - r - 0.5, core = r - 0.06 * n;
    for (int y = 0; y < n; ++y) {
      uchar* row = img.scanLine(y);
      for (int x = 0; x < n; ++x) {
        const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
        if (d > r) continue;
        // Coverage fades over the outermost pixel: 0.25 inside the edge gives 0.25, and one pixel
        // or more inside is opaque.
        const double a = std::min(1.0, std::max(0.0, r - d));
        static constexpr double kFill[3] = {252, 79, 72}, kRim[3] = {11, 11, 12};
        const double* col = d <= core ? kFill : kRim;
        uchar* p = row + size_t(x) * 4;
        for (int k = 0; k < 3; ++k) p[k] = uchar(std::clamp(p[k] * (1 - a) + col[k] * a, 0.0, 255.0));
        // Alpha is only ever raised, so the dot also shows over transparent corners and never
        // thins an opaque icon.
        p[3] = uchar(std::clamp(std::max(double(p[3]), a * 255), 0.0, 255.0));
      }
    }
  }
  TrayIcon out{n, n, {}};
  out.data.reserve(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < n; ++x) {
      const uchar* p = row + size_t(x) * 4;
      // Reorders RGBA to alpha first, the ARGB byte order in which the icon data is stored.
      out.data.insert(out.data.end(), {p[3], p[0], p[1], p[2]});
    }
  }
  return out;
}

}  // namespace zuna::system
