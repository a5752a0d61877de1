#include "zuna-app/src/pages/widgets.hpp"

namespace zuna::pages {

ui::AvatarSpec card_avatar(const store::UserCard& card, float size, bool online) {
  records::LiveUser u;
  u.id = card.id;
  u.name = card.name;
  u.tone = card.tone;
  u.photo = card.photo.value_or("");
  u.photoFrame = card.frame;
  ui::AvatarSpec spec = ui::avatar_sized(u, size);
  spec.presence = online ? ui::Presence::Online : ui::Presence::Offline;
  return spec;
}

gui::Div person_row(const store::UserCard& card, gui::AnyElement trailing) {
  ui::AvatarSpec spec = card_avatar(card, 28, card.online);
  spec.presence = ui::Presence::None;
  auto row = gui::div().flex_row().items_center().gap(10).py(4).px(6).w_full();
  row.child(ui::avatar(spec));
  row.child(gui::div().flex_1().min_w(0).text_size(13.5).truncate().child(card.name));
  row.child(std::move(trailing));
  return row;
}

}  // namespace zuna::pages
