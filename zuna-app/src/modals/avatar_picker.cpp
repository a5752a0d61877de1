/*
 * Builds the picker anew from the store and the passed reference on each call: a top row, two tabs
 * and a wrapped grid of built-in tiles. A tile click goes through the weak owner handle into
 * perfil::apply_avatar_choice and a notify, and the ring moves once the owner passes the new
 * reference back in. The selected tab and the profile view's upload callback live in thread-local
 * slots, outside the shell's state.
 */
#include "zuna-app/src/modals/avatar_picker.hpp"

#include <cmath>
#include <fmt/format.h>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::modals {
namespace {

constexpr uint32_t kLime = 0xdbff5a;

struct Names {
  const char* pt;
  const char* en;
};
// Indexed by the reference number minus one, so the order is the mapping: "char:07" reads entry 6,
// Surpreso. Inserting an entry renames the tiles after it without moving their pictures.
constexpr Names kChars[32] = {
    {"Feliz", "Happy"}, {"Rindo", "Laughing"}, {"Chorando de rir", "Crying laughing"}, {"Bravo", "Angry"},
    {"Neutro", "Neutral"}, {"Entediado", "Bored"}, {"Surpreso", "Surprised"}, {"Triste", "Sad"},
    {"Pensando", "Thinking"}, {"Piscando", "Winking"}, {"Estiloso", "Cool"}, {"Com sono", "Sleepy"},
    {"Joinha", "Thumbs up"}, {"Apontando pra você", "Pointing at you"}, {"Paz", "Peace sign"},
    {"Mão na cara", "Facepalm"}, {"Coração com as mãos", "Heart hands"}, {"Mandando beijo", "Blowing a kiss"},
    {"Sei lá", "Shrug"}, {"Aplaudindo", "Clapping"}, {"Mente explodindo", "Mind blown"}, {"Nervoso", "Nervous"},
    {"Olhar de lado", "Side-eye"}, {"Comemorando", "Celebrating"}, {"Perfeito", "Chef's kiss"},
    {"Continência", "Salute"}, {"Silêncio", "Shush"}, {"Rock", "Rock on"}, {"Acenando", "Waving"},
    {"Apaixonado", "In love"}, {"Focado", "Determined"}, {"No fone", "Headphones on"},
};
// Same rule for "avatar:NN": number 19 reads entry 18, Vira-lata Caramelo. The size must stay 32,
// which the range check and the grid loop repeat as a literal.
constexpr Names kMasks[32] = {
    {"Onça Brava", "Fierce Jaguar"}, {"Capivara Zen", "Zen Capybara"}, {"Arara Cantora", "Singing Macaw"},
    {"Tucano Tagarela", "Chatty Toucan"}, {"Guará Andarilho", "Wandering Maned Wolf"},
    {"Mico Dourado", "Golden Tamarin"}, {"Preguiça Soneca", "Sleepy Sloth"}, {"Tatu Tímido", "Shy Armadillo"},
    {"Boto Rosa", "Pink River Dolphin"}, {"Tamanduá Curioso", "Curious Anteater"},
    {"Jacaré Risonho", "Grinning Caiman"}, {"Perereca Espantada", "Startled Tree Frog"},
    {"Quati Aventureiro", "Adventurous Coati"}, {"Sagui Arteiro", "Mischievous Marmoset"},
    {"Coruja Atenta", "Wide-Eyed Owl"}, {"Peixe-boi Tranquilo", "Chill Manatee"},
    {"Tartaruga Sábia", "Wise Turtle"}, {"Gato Malandro", "Sly Cat"}, {"Vira-lata Caramelo", "Caramel Mutt"},
    {"Beija-flor Ligeiro", "Speedy Hummingbird"}, {"Ariranha Brincalhona", "Playful Giant Otter"},
    {"Tuiuiú Elegante", "Dapper Jabiru"}, {"Harpia Destemida", "Fearless Harpy"}, {"Anta Gentil", "Gentle Tapir"},
    {"Papagaio Falante", "Chatty Parrot"}, {"Bem-te-vi Atrevido", "Cheeky Kiskadee"},
    {"Jiboia Simpática", "Friendly Boa"}, {"Robô Tavro", "Tavro Bot"}, {"Robozinho", "Tiny Bot"},
    {"Monstrinho Felpudo", "Fuzzy Monster"}, {"Fantasminha", "Little Ghost"}, {"Dragãozinho", "Little Dragon"},
};

// Marks the selection with two shadows, lime with spread 4 and near-black with spread 2, which
// leaves a 2 px lime band outside a 2 px dark gap. Shadows take no layout space, so the tiles stay
// put when the selection moves.
gui::Div ringed(gui::Div tile, bool selected) {
  if (selected) tile.shadow({gui::rgb(kLime), {}, 0, 4}).shadow({gui::rgb(0x0d0d0c), {}, 0, 2});
  return tile;
}

// Applies `ref` for the owner; nothing once the owner is gone.
auto choose(gui::WeakEntity<Shell> owner, std::string ref) {
  // The handler owns its copy of the reference, because the grid's loop string is gone by the time
  // of the click.
  return [owner, ref = std::move(ref)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    owner.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
      perfil::apply_avatar_choice(s, app, ref);
      cx.notify();
    });
  };
}

}  // namespace

AvatarUpload& avatar_upload_action() {
  thread_local AvatarUpload f;
  return f;
}

uint8_t& avatar_picker_set() {
  thread_local uint8_t set = 0;
  return set;
}

std::string avatar_tile_name(std::string_view ref, bool english) {
  const Names* n = nullptr;
  // The range is checked before the subtraction, so number 0 or 33 never indexes the table; such a
  // reference ends at the generic photo text.
  if (auto i = store::parse_char_ref(ref); i && *i >= 1 && *i <= 32) n = &kChars[*i - 1];
  else if (auto j = store::parse_avatar_ref(ref); j && *j >= 1 && *j <= 32) n = &kMasks[*j - 1];
  if (!n) return std::string(texts::MainTexts::for_language(english).photo);
  return english ? n->en : n->pt;
}

std::optional<std::string> own_photo_reference(std::string_view current, const Store& store) {
  // The passed reference wins over the stored identity, so an uploaded photo that is chosen but
  // not yet in `me` is the one offered. With a built-in reference chosen, the identity's photo
  // stays available as a way back.
  if (ui::is_upload_key(current)) return std::string(current);
  if (store.me && store.me->photo && ui::is_upload_key(*store.me->photo)) return *store.me->photo;
  return std::nullopt;
}

gui::AnyElement AvatarPicker(const Store& store, gui::WeakEntity<Shell> owner, std::string_view current,
                             float tile, AvatarUpload upload) {
  const bool en = store.english;
  // Either sign of a running upload, the store's busy flag or the placeholder reference "@upload",
  // swaps in the busy tile. That one has no click handler, so it cannot start a second upload.
  const bool uploading = store.uploads.avatar_busy || current == "@upload";
  const bool compact = tile < 44;
  const float gap = compact ? 8 : 10;

  auto top = gui::div().flex_row().items_center().gap(gui::px(gap));
  auto up = gui::div().id("av-upload").size(gui::px(tile)).flex_none().rounded_full()
                .bg(gui::white().alpha(0.06f)).border_1().border_color(gui::white().alpha(0.10f))
                .flex().items_center().justify_center();
  if (uploading) {
    // A paint-only fade in a view of its own: its steps render nothing around it.
    auto dot = [] { return gui::AnyElement(gui::div().size(gui::px(14)).rounded_full().bg(gui::rgb(kLime))); };
    up.child(ui::pulse_view("av-busy", 0, dot,
                            {std::chrono::milliseconds(900), [](float p) { return ui::cosine_fade(p, 0.65f); }}));
    top.child(ui::tooltip(std::move(up), en ? "Uploading…" : "Enviando…"));
  } else {
    up.cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(gui::white().alpha(0.10f)); })
        .child(ui::icon("image", gui::rgb(0xf3f2ef), 20))
        .on_click([owner, upload](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          // Calling an empty std::function throws, so an unset callback makes the click do
          // nothing.
          if (!upload) return;
          owner.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
            upload(s, cx);
            cx.notify();
          });
        });
    top.child(ui::tooltip(std::move(up), en ? "Upload photo" : "Enviar foto"));
  }
  if (auto own = own_photo_reference(current, store)) {
    ui::AvatarSpec spec{.reference = *own, .size = tile};
    // When the photo came from the identity as the fallback, `current` is something else and the
    // tile is drawn without the ring.
    auto t = ringed(gui::div().id("av-own").size(gui::px(tile)).flex_none().rounded_full().cursor_pointer()
                        .child(ui::avatar(spec)),
                    current == *own);
    top.child(ui::tooltip(std::move(t).on_click(choose(owner, *own)), en ? "Your photo" : "Sua foto"));
  }

  const uint8_t set = avatar_picker_set() == 1 ? 1 : 0;
  auto tabs = gui::div().flex_row().gap(gui::px(6));
  for (uint8_t i = 0; i < 2; ++i) {
    const bool on = set == i;
    const char* label = i == 0 ? (en ? "Characters" : "Personagens") : (en ? "Masks" : "Máscaras");
    tabs.child(gui::div().id(fmt::format("av-set-{}", i)).h(gui::px(28)).px(gui::px(12)).rounded(9)
                   .flex().items_center().cursor_pointer().text_size(12.5f).font_weight(600)
                   .bg(on ? gui::rgb(0xf4f4f5) : gui::white().alpha(0.05f))
                   .text_color(on ? gui::rgb(0x0d0d0c) : gui::rgb(0xa8a6a0))
                   .child(std::string(label))
                   .on_click([owner, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     // The slot is not shell state, so writing it redraws nothing by itself; the
                     // notify makes the owner build the other set's grid. The chosen reference is
                     // left alone.
                     avatar_picker_set() = i;
                     owner.update(app, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
                   }));
  }

  // Eight tiles and the seven gaps between them, so wrapping gives four rows of eight: at 44 px
  // that is 8 * 44 + 7 * 10 = 422.
  auto grid = gui::div().id("av-grid").flex_row().flex_wrap().gap(gui::px(gap)).w(gui::px(8 * tile + 7 * gap)).flex_none();
  for (int n = 1; n <= 32; ++n) {
    // The leading zero matters: this string is the art key, the element id, the value compared
    // with `current` and the one a click hands back.
    std::string ref = fmt::format("{}:{:02}", set == 0 ? "char" : "avatar", n);
    auto t = ringed(gui::div().id("av-" + ref).size(gui::px(tile)).flex_none().rounded_full().overflow_hidden()
                        .cursor_pointer()
                        .child(gui::img(ui::art_crop_path(ref)).size(gui::px(tile)).cover().rounded_full()),
                    current == ref);
    std::string name = avatar_tile_name(ref, en);
    grid.child(ui::tooltip_owned(std::move(t).on_click(choose(owner, ref)), std::move(name)));
  }
  return gui::div().id("av-picker").flex_col().gap(gui::px(12)).child(std::move(top)).child(std::move(tabs))
      .child(std::move(grid));
}

}  // namespace zuna::modals
