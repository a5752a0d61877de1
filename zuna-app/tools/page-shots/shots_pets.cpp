// The pets shots: the own pet home (pet, greeting, vacation, visitors, memorials), a visit, the
// egg countdown, the egg view (hatch, rescue, none free) and the reveal. The demo pet's sprite
// frames are drawn here and recoloured as a fetched frame would be, then put in the shell's
// image cache under their picture keys, so the shots need no server.
#include <QCoreApplication>
#include <QWindow>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <boost/json.hpp>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/images/recolour.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

constexpr const char* kSprite = "https://tavrofanu.com.br/pets/sprite/";
const char* kFrames[] = {"idle", "happy", "sad", "sick", "sleeping", "blink"};

// A round little creature: body, ears, belly and a face by frame.
QImage sprite(std::string_view frame) {
  QImage img(160, 160, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3a2a1a), 3));
  p.setBrush(QColor(0xd99a4e));
  QPainterPath ears;
  ears.moveTo(40, 62);
  ears.lineTo(48, 20);
  ears.lineTo(72, 50);
  ears.moveTo(120, 62);
  ears.lineTo(112, 20);
  ears.lineTo(88, 50);
  p.drawPath(ears);
  p.drawEllipse(QRectF(26, 38, 108, 112));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf3d7a6));
  p.drawEllipse(QRectF(52, 92, 56, 50));
  p.setPen(QPen(QColor(0x2a1a10), 4, Qt::SolidLine, Qt::RoundCap));
  const bool closed = frame == "blink" || frame == "sleeping";
  if (closed) {
    p.drawLine(QPointF(56, 82), QPointF(70, 82));
    p.drawLine(QPointF(90, 82), QPointF(104, 82));
  } else {
    p.setBrush(QColor(0x2a1a10));
    p.drawEllipse(QPointF(63, 80), 6, frame == "sad" ? 4 : 7);
    p.drawEllipse(QPointF(97, 80), 6, frame == "sad" ? 4 : 7);
    p.setBrush(Qt::NoBrush);
  }
  QPainterPath mouth;
  mouth.moveTo(72, 100);
  if (frame == "happy") mouth.quadTo(80, 112, 88, 100);
  else if (frame == "sad" || frame == "sick") mouth.quadTo(80, 94, 88, 100);
  else mouth.quadTo(80, 104, 88, 100);
  p.drawPath(mouth);
  p.end();
  return img;
}

images::PetLook look_of(const store::PetGenome& g) {
  return {g.hue, g.sat, g.val, g.mark, g.markHue, g.markSeed};
}

// Every frame of `pet`, recoloured for its genome, ready in the shell's cache.
void serve_frames(demo::Demo& d, const store::Pet& pet) {
  auto& cache = d.shell_state().root.avatar_cache.cache;
  if (!cache) cache = std::make_shared<images::Cache>(d.store().runtime());
  for (const auto& [name, url] : pet.art) {
    QImage img = sprite(name);
    images::recolour(std::span<uint8_t>(img.bits(), size_t(img.sizeInBytes())), img.width(), img.height(),
                     look_of(pet.genome));
    QImage bgra = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto data = gui::ImageData::from_bgra(bgra.width(), bgra.height(),
                                          std::span<const uint8_t>(bgra.constBits(), size_t(bgra.sizeInBytes())),
                                          int(bgra.bytesPerLine()));
    cache->insert(pets::picture_key(url, pet.genome), images::Ready{uint32_t(img.width()), uint32_t(img.height()), data},
                  true);
  }
}

json::object demo_pet(std::string_view mood) {
  json::object art;
  for (const char* f : kFrames) art[f] = std::string(kSprite) + f + ".webp";
  return {{"id", "pet-1"},
          {"species", {{"id", "gato"}, {"name", {{"pt", "Gato-do-mato"}, {"en", "Margay"}}}, {"type", "mata"}}},
          {"mood", mood},
          {"nature", "curious"},
          {"level", 3},
          {"days", 12},
          {"soulbound", true},
          {"needs", {{"hunger", 62}, {"happy", 80}, {"energy", 35}, {"bond", 12}}},
          {"genome", {{"hue", 18}, {"sat", 1.1}, {"mark", "spots"}, {"markHue", 30}, {"markSeed", 7}, {"eye", "soft"}}},
          {"art", art}};
}

// The window is shown and the window system reports it focused, through the shell's own
// activation handler: the store then knows the window is seen, and the pet moves.
void window_focused(demo::Demo& d) {
  d.window->window().qwindow()->show();
  d.window->window().activate();
  for (int i = 0; i < 50 && !d.store().window_seen; ++i) {
    QCoreApplication::processEvents();
    d.pump();
  }
}

// The sprites of the home the store holds for `owner`, as the backend would serve them.
void serve_home(demo::Demo& d, const std::string& owner) {
  const auto& homes = d.store().pet_homes;
  if (auto it = homes.find(owner); it != homes.end()) {
    if (it->second.pet) serve_frames(d, *it->second.pet);
    for (const auto& m : it->second.memorials) serve_frames(d, m);
  }
}

void apply_home(demo::Demo& d, json::object extra, std::string owner = {}) {
  const std::string me = d.store().me->id;
  json::object f{{"t", "pet:state"}, {"owner", owner.empty() ? me : owner}, {"self", owner.empty()},
                 {"food", 3}, {"foodMax", 5}, {"today", {{"total", 7}, {"cap", 10}}}, {"hiLeft", 3},
                 {"vacation", {{"left", 5}, {"max", 7}}}};
  for (auto& [k, v] : extra) f[k] = v;
  window_focused(d);
  d.update([&](Store& s) { s.handle_frame(json::value(f)); });
  serve_home(d, owner.empty() ? me : owner);
}

// The pet home of `owner`, with `inside` in it.
std::function<std::string(demo::Demo&)> pets_of(std::string owner, std::string inside) {
  return [owner, inside](demo::Demo& d) {
    const auto& modal = d.shell_state().modal;
    const auto* p = modal ? modal->as<Modal::Pets>() : nullptr;
    if (!p || p->user != owner) return "no pet home of " + owner;
    return paths::modal("pet", inside)(d);
  };
}

// The egg's view in the pet modal, its title reading `title`, with `inside` in it when named.
std::function<std::string(demo::Demo&)> egg_view(std::string title, std::string inside = {}) {
  return [title, inside](demo::Demo& d) {
    std::string missing = paths::modal("pet-rescue", inside.empty() ? "pet-egg-title" : inside)(d);
    return missing.empty() ? paths::shows_text(title)(d) : missing;
  };
}

// The own profile from the rail, then its pet section's button (`button`).
void from_profile(demo::Demo& d, const std::string& button) {
  paths::click(d, "rail-me", 600ms);
  paths::reveal(d, "profile-scroll", button);
  paths::click(d, button, 300ms);
}

json::array memorials() {
  auto a = demo_pet("normal");
  a["species"].as_object()["name"] = {{"pt", "Tatu-bola"}, {"en", "Three-banded armadillo"}};
  a["days"] = 40;
  a["level"] = 5;
  return {a};
}

json::array visitors() {
  return {json::object{{"id", "u-001"}, {"name", "Bruno Ribeiro"}}, json::object{{"id", "u-002"}, {"name", "Carla Souza"}},
          json::object{{"id", "u-003"}, {"name", "Diego Lima"}}};
}

}  // namespace

void add_pets_shots(ShotList& list) {
  list.push_back(beside_ci({"pets-home", [](demo::Demo& d) {
                    // Opening asks for the home, which the demo session answers with its own:
                    // the shot's home goes in after that answer.
                    from_profile(d, "pet-open");
                    apply_home(d, {{"pet", demo_pet("happy")}, {"memorials", memorials()}, {"visitors", visitors()},
                                   {"badge", true}});
                    // Three days of vacation picked with the step button, then a hi to the pet.
                    paths::reveal(d, "pet-scroll", "pet-vac-plus");
                    for (int i = 0; i < 3; ++i) paths::click(d, "pet-vac-plus", 100ms);
                    paths::reveal(d, "pet-scroll", "pet-hi");
                    // The server's "pet:hi" answers it with the home it keeps (one greeting fewer).
                    paths::click(d, "pet-hi", 300ms);
                    serve_home(d, d.store().me->id);
                  }, 1700ms, {}, [](demo::Demo& d) {
                    std::string missing = paths::modal("pet", "pet-greeting")(d);
                    return missing.empty() ? paths::shows_text("3 dias")(d) : missing;
                  }}));
  // A friend's profile from their picture in the Messages list, the server's answer with their
  // sleeping pet, then the profile's "Visitar".
  list.push_back(beside_ci({"pets-visit", [](demo::Demo& d) {
                    paths::click(d, "rail-dms", 600ms);
                    paths::click(d, "pl-dm-u-001", 600ms);
                    auto pet = demo_pet("sleeping");
                    pet["species"].as_object()["type"] = "sertão";
                    apply_home(d, {{"pet", pet}}, "u-001");
                    paths::reveal(d, "profile-scroll", "pet-open");
                    paths::click(d, "pet-open", 300ms);
                  }, 900ms, {}, pets_of("u-001", "pet-name")}));
  // The own pet home while a new egg waits, opened from the profile; the server's home has no pet.
  list.push_back(beside_ci({"pets-egg-countdown", [](demo::Demo& d) {
                    from_profile(d, "pet-open");
                    apply_home(d, {{"egg", {{"hatchIn", 30 * 3'600'000}}}, {"memorials", memorials()}});
                  }, 900ms, {}, pets_of("u-demo", "pet-egg-line")}));
  list.push_back(beside_ci({"pets-egg-hatch", [](demo::Demo& d) {
                    paths::click(d, "rail-me", 600ms);
                    apply_home(d, {{"egg", {{"hatchIn", 0}, {"ready", true}}}});
                    paths::reveal(d, "profile-scroll", "pet-rescue-open");
                    paths::click(d, "pet-rescue-open", 300ms);
                  }, 900ms, {}, egg_view("Seu ovo está pronto")}));
  list.push_back(beside_ci({"pets-egg-rescue", [](demo::Demo& d) {
                    paths::click(d, "rail-me", 600ms);
                    apply_home(d, {{"rescue", true}});
                    paths::reveal(d, "profile-scroll", "pet-rescue-open");
                    paths::click(d, "pet-rescue-open", 300ms);
                  }, 900ms, {}, [](demo::Demo& d) {
                    std::string missing = egg_view("Um ovo apareceu para você")(d);
                    if (missing.empty() && d.window->bounds("pet-egg-notice")) missing = "the egg view says none is free";
                    return missing;
                  }}));
  list.push_back(beside_ci({"pets-egg-none-free", [](demo::Demo& d) {
                    paths::click(d, "rail-me", 600ms);
                    apply_home(d, {{"rescue", true}, {"noneFree", true}});
                    paths::reveal(d, "profile-scroll", "pet-rescue-open");
                    paths::click(d, "pet-rescue-open", 300ms);
                  }, 900ms, {}, egg_view("Os ovos estão chegando", "pet-egg-notice")}));
  // The rescue egg from the profile, its "Resgatar", then the server's home with the hatched pet.
  list.push_back(beside_ci({"pets-reveal", [](demo::Demo& d) {
                    paths::click(d, "rail-me", 600ms);
                    apply_home(d, {{"rescue", true}});
                    paths::reveal(d, "profile-scroll", "pet-rescue-open");
                    paths::click(d, "pet-rescue-open", 300ms);
                    paths::click(d, "pet-rescue", 300ms);
                    apply_home(d, {{"pet", demo_pet("happy")}, {"hatched", true}});
                  }, 1200ms, {}, paths::modal("pet-rescue", "pet-reveal-title")}));
}

}  // namespace zuna::shots
