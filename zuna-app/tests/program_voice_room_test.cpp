// The voice room page's looks in the running program (the set-up `main` runs, the demo session on
// the loopback backend): the backdrop's edge shades, the empty room's buttons and the room side
// panel, reached by the page's own buttons and read from the drawn frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QBuffer>
#include <QImage>

#include "gui/src/assets.hpp"
#include "gui/src/text.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "gui/src/image_decode.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/trilho_voice_tip.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-app/src/voice/side_panel.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-app/src/voice/tile_view.hpp"
#include "zuna-app/src/apps/room_views.hpp"
#include "zuna-app/tests/changes_elsewhere.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-app/tools/demo-media/scripted_room.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// Answers the room pictures ("art/", "photos/") with one flat grey picture and everything else
// from the program's own assets, so the backdrop's shading can be read off the drawn picture.
class FlatArt final : public gui::AssetSource {
 public:
  FlatArt(std::shared_ptr<gui::AssetSource> inner, int grey) : inner_(std::move(inner)) {
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(QColor(grey, grey, grey));
    QBuffer buf(&png_);
    buf.open(QIODevice::WriteOnly);
    flat.save(&buf, "PNG");
  }
  std::expected<std::optional<std::span<const uint8_t>>, std::string> load(std::string_view path) const override {
    if (path.starts_with("art/") || path.starts_with("photos/"))
      return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png_.constData()), size_t(png_.size()));
    return inner_->load(path);
  }
  std::expected<std::vector<std::string>, std::string> list(std::string_view prefix) const override {
    return inner_->list(prefix);
  }

 private:
  std::shared_ptr<gui::AssetSource> inner_;
  QByteArray png_;
};

class VoiceRoomProgram : public test::ProgramFixture {
 protected:
  std::string room, community;

  // The voice views' records are the UI thread's: a program before this one in the process may
  // have left its video pump marked as running.
  VoiceRoomProgram() {
    voice::reset_voice_ui();
    video::reset_tile_state();
  }

  // The demo's fullest voice room, joined with the page's own button.
  void join_room() { join_fullest_room(room, community); }
  // Left alone in the joined room (the others have gone).
  void alone(bool call_in) {
    update([&](Store& s) {
      s.frames.voice[room] = {{s.my_id(), {}}};
      for (auto& c : s.communities)
        if (c.id == community) c.hosted = call_in;
    });
    advance(300ms);
  }
  const std::vector<gui::Primitive>& prims() {
    win().draw_if_needed();
    return main->scene().primitives();
  }
  // Whether the character picked for `who` (either of its sizes, decoded from the program's
  // assets) is drawn inside `b`.
  bool draws_character(gui::Bounds b, const std::string& who) {
    const std::string character = ui::fallback_char(who);
    for (const std::string& path : {ui::art_crop_path(character), ui::stock_avatar_path(character)}) {
      const auto file = assets::lookup(path);
      const auto want = file ? gui::decode_image(file->data) : std::nullopt;
      if (!want) {
        ADD_FAILURE() << "no picture " << path;
        return false;
      }
      const QPoint at(want->width() / 2, want->height() / 3);
      for (const auto& i : images_in(b))
        if (i.image->size() == want->size() && i.image->pixel(at) == want->pixel(at)) return true;
    }
    return false;
  }
  std::vector<gui::ImagePrim> images_in(gui::Bounds b) {
    std::vector<gui::ImagePrim> out;
    for (const auto& p : prims())
      if (const auto* i = std::get_if<gui::ImagePrim>(&p); i && i->image && b.contains(i->bounds.center()))
        out.push_back(*i);
    return out;
  }
  std::vector<gui::QuadPrim> quads_in(gui::Bounds b) {
    std::vector<gui::QuadPrim> out;
    for (const auto& p : prims())
      if (const auto* q = std::get_if<gui::QuadPrim>(&p); q && b.contains(q->bounds.center())) out.push_back(*q);
    return out;
  }
  const gui::TextPrim* text(std::string_view s) {
    for (const auto& p : prims())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout &&
                                                           t->text->layout->text().toStdString() == s)
        return t;
    return nullptr;
  }
  // Whether `image` is the embedded icon `name` at its own size (the coverage, whatever the tint).
  bool is_icon(const gui::ImagePrim& image, std::string_view name) {
    const QImage& got = *image.image;
    auto want = main->svg_image("icons/" + std::string(name) + ".svg",
                                {float(got.width()), float(got.height())}, gui::white());
    if (!want || want->size() != got.size()) return false;
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x)
        if (qAlpha(want->pixel(x, y)) != qAlpha(got.pixel(x, y))) return false;
    return true;
  }
  // The icon drawn before the label of a button: its name among `names`, and its size.
  std::pair<std::string, float> leading_icon(const std::string& id, std::string_view label,
                                             std::initializer_list<std::string_view> names) {
    const gui::Bounds b = win().bounds_of(id);
    const gui::TextPrim* t = text(label);
    if (!t) return {"no label", 0};
    for (const auto& i : images_in(b)) {
      if (i.bounds.right() > t->bounds.left()) continue;
      for (auto n : names)
        if (is_icon(i, n)) return {std::string(n), i.bounds.size.width};
    }
    return {"none", 0};
  }
  // The room's other people with no camera, the media quiet (the scripted voices stopped,
  // nobody speaking, no reaction running).
  std::vector<std::string> quiet_room() {
    demo_media::stop();
    // A running burst's ring repaints its tile on every frame, as it should: none here.
    update([](Store& s) {
      s.live.room_bursts.clear();
      s.recent_reactions.clear();
    });
    std::vector<std::string> others;
    for (const auto& [id, f] : store().room_participants(room))
      if (id != store().my_id() && !f.muted && !f.video) others.push_back(id);
    speak(others, "", 0);
    advance(700ms);  // the tiles' slide-in is over
    return others;
  }
  // `speaker` speaks at `level`, the rest of `people` are silent.
  void speak(const std::vector<std::string>& people, const std::string& speaker, float level) {
    std::vector<audio::PeerLevel> peers;
    for (const auto& id : people) peers.push_back({id, id == speaker ? level : 0.f, 0.f, id == speaker, true});
    fake::set_levels(store().engine(), std::move(peers), 0.f, false);
    advance(100ms);
  }
  // The server's word on the room's polls: none yet, and I may start one.
  void may_start_polls() {
    update([&](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"polls","room":")" + room + R"(","host":true,"polls":[]})")); });
    advance(100ms);
  }
  // The quiz app opened in a room by `by`, who is in it.
  static apps::RoomAppSession quiz_session(const std::string& by) {
    apps::RoomAppSession r;
    r.session.id = "sess";
    r.session.app = "quiz";
    r.session.ver = "v1";
    r.session.name = "Quiz da sala";
    r.session.by = by;
    r.session.url = endpoints::apps_origin() + "/a/quiz/v1/index.html";
    r.participants = {by};
    return r;
  }
  // A room app someone else opened, not joined yet, and the apps panel beside the stage; the
  // panel's first loads answered, so only the test's changes move what it shows.
  void open_room_app(const std::string& by) {
    update([&](Store& s) { s.apps.room_apps[room] = quiz_session(by); });
    advance(300ms);
    win().click("vr-more");
    advance(300ms);
    win().click("mm-apps");
    advance(300ms);
    ASSERT_TRUE(wait_until([&] { return !store().apps.in_flight.contains("dir") && !store().apps.in_flight.contains("mine"); }));
    advance(700ms);
    ASSERT_TRUE(shows("ra-host"));
    ASSERT_TRUE(shows("ap-panel"));
  }
  // A step that opens the More menu and clicks its row `row` (which opens no dialog under it).
  std::function<void()> menu_row(const char* row) {
    return [this, row] {
      win().click("vr-more");
      advance(300ms);
      win().click(row);
      EXPECT_FALSE(shell().modal) << row << "'s click went on to what lies under the menu";
    };
  }
  uint64_t tile_renders_of(const std::string& id) {
    auto v = voice::find_tile_view(app, id);
    return v ? v->peek().renders : 0;
  }
  std::function<void()> clicker(std::string id) {
    return [this, id = std::move(id)] { win().click(id); };
  }
  // How often each still person's tile view has rendered (a camera's tile renders for its frames).
  std::map<std::string, uint64_t> tile_renders() {
    std::map<std::string, uint64_t> out;
    for (const auto& [id, f] : store().room_participants(room))
      if (auto v = voice::find_tile_view(app, id); v && !f.video) out[id] = v->peek().renders;
    return out;
  }
  // The colour at the centre of the picture drawn in `id`'s box.
  std::optional<QRgb> picture_colour(const std::string& id) {
    for (const auto& i : images_in(win().bounds_of(id)))
      if (i.image->width() > 8) return i.image->pixel(i.image->width() / 2, i.image->height() / 2);
    return std::nullopt;
  }
  // The colour at the centre of the largest picture drawn inside `id`'s box (a screen, beside its
  // icons; not the backdrop under it).
  std::optional<QRgb> largest_picture_colour(const std::string& id) {
    const gui::Bounds box = win().bounds_of(id);
    std::optional<gui::ImagePrim> best;
    for (const auto& i : images_in(box))
      if (i.bounds.size.width <= box.size.width + 1 && (!best || i.bounds.size.width > best->bounds.size.width)) best = i;
    if (!best) return std::nullopt;
    return best->image->pixel(best->image->width() / 2, best->image->height() / 2);
  }
  static gui::Rgba rgba_of(gui::Hsla c) { return c.to_rgba(); }
  static float pixel_size(const gui::TextPrim& t) {
    const auto& lines = t.text->lines;
    if (lines.empty() || lines[0].glyphs.empty()) return 0;
    return float(lines[0].glyphs[0].run.rawFont().pixelSize());
  }
  // The colour of an icon's fully covered pixels.
  static std::optional<gui::Rgba> tint_of(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (QRgb p = img.pixel(x, y); qAlpha(p) == 255) return gui::Rgba{uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), 255};
    return std::nullopt;
  }
};

// Over a flat grey room picture (after the 16 % scrim) the page darkens its top 30 % from the
// top edge down, its lower 70 % towards the bottom edge, and each side towards its edge, all in
// #0E0E0F.
TEST_F(VoiceRoomProgram, TheBackdropCarriesFourEdgeShades) {
  ASSERT_TRUE(app.asset_source()) << "the set-up gave the app no assets";
  join_room();
  app.set_asset_source(std::make_shared<FlatArt>(assets::source(), 200));
  // The window keeps pictures per asset source: the flat source's picture is decoded anew.
  win().click("rail-home");
  advance(200ms);
  update([&](Store& s) { s.place = place::Channel{community, room}; });
  advance(400ms);

  const gui::Bounds page = win().bounds_of("voice-room-" + room);
  const gui::ImagePrim* backdrop = nullptr;
  std::vector<gui::ImagePrim> images = images_in(page);
  for (const auto& i : images)
    if (i.bounds == page) backdrop = &i;
  ASSERT_TRUE(backdrop) << "no picture covers the page";
  const QImage& img = *backdrop->image;
  const int W = img.width(), H = img.height();
  auto at = [&](float fx, float fy) {
    int x = std::clamp(int(fx * float(W)), 0, W - 1), y = std::clamp(int(fy * float(H)), 0, H - 1);
    return qGreen(img.pixel(x, y));
  };
  // 200 under the 16 % scrim.
  const float base = 200.f * (255 - 41) / 255;
  auto shaded = [&](float alpha) { return base * (1 - alpha) + 14 * alpha; };
  struct Point {
    float x, y, alpha;
    const char* where;
  };
  const Point points[] = {
      {0.5f, 0.f, 0.34f, "top edge"},
      {0.5f, 0.15f, 0.17f, "halfway down the top shade"},
      {0.5f, 0.299f, 0.f, "the top shade's end"},
      {0.5f, 0.301f, 0.f, "the bottom shade's start"},
      {0.5f, 0.65f, 0.25f, "halfway down the bottom shade"},
      {0.5f, 0.9999f, 0.5f, "bottom edge"},
      {0.f, 0.3f, 0.22f, "left edge"},
      {0.25f, 0.3f, 0.11f, "halfway to the left edge"},
      {0.9999f, 0.3f, 0.22f, "right edge"},
  };
  for (const Point& p : points) EXPECT_NEAR(at(p.x, p.y), shaded(p.alpha), 3.5) << p.where;
  // The corners take two shades: top and left.
  EXPECT_NEAR(at(0, 0), shaded(0.34f) * (1 - 0.22f) + 14 * 0.22f, 3.5);
}

// Alone in a room of no call-in community: "Copiar link" with the link icon; with call-in,
// "Chamar" with the phone, then "Chamados" with the check once the room was called.
TEST_F(VoiceRoomProgram, TheEmptyRoomsButtonsCarryTheirIcons) {
  join_room();
  alone(false);
  ASSERT_TRUE(shows("vr-copy-link"));
  EXPECT_EQ(leading_icon("vr-copy-link", "Copiar link", {"link", "phone", "check"}),
            (std::pair<std::string, float>{"link", 14}));
  alone(true);
  ASSERT_TRUE(shows("vr-call-in"));
  EXPECT_EQ(leading_icon("vr-call-in", "Chamar", {"link", "phone", "check"}), (std::pair<std::string, float>{"phone", 15}));
  const size_t calls = received_of("room.call");
  win().click("vr-call-in");
  ASSERT_TRUE(wait_until([&] { return received_of("room.call") == calls + 1; }));
  advance(200ms);
  EXPECT_EQ(leading_icon("vr-call-in", "Chamados", {"link", "phone", "check"}), (std::pair<std::string, float>{"check", 15}));
}

// The More menu's "Reações" entry leads with the add-reaction face: the face's strokes and its
// eyes, drawn left of the label at the menu's 18 px.
TEST_F(VoiceRoomProgram, TheReactionsEntryLeadsWithTheAddReactionFace) {
  join_room();
  win().click("vr-more");
  advance(300ms);
  ASSERT_TRUE(shows("mm-react"));
  const gui::Bounds row = win().bounds_of("mm-react");
  const gui::TextPrim* label = text("Reações");
  ASSERT_TRUE(label);
  std::vector<const gui::PathPrim*> strokes;
  for (const auto& p : prims())
    if (const auto* path = std::get_if<gui::PathPrim>(&p); path && path->stroke) {
      const QRectF r = path->path.boundingRect();
      if (row.contains(gui::Point{float(r.center().x()), float(r.center().y())}) && r.right() <= label->bounds.left())
        strokes.push_back(path);
    }
  const auto face = ui::add_reaction_paths(gui::Point{0, 0}, 18);
  ASSERT_EQ(strokes.size(), face.size());
  // Placed where the canvas stands: the drawn strokes are the face's, moved as one.
  const QPointF shift = strokes[0]->path.boundingRect().topLeft() - face[0].path.boundingRect().topLeft();
  for (size_t i = 0; i < face.size(); ++i) {
    const QPainterPath want = face[i].path.translated(shift);
    ASSERT_EQ(strokes[i]->path.elementCount(), want.elementCount()) << "stroke " << i;
    for (int e = 0; e < want.elementCount(); ++e) {
      EXPECT_NEAR(strokes[i]->path.elementAt(e).x, want.elementAt(e).x, 0.01) << "stroke " << i << " point " << e;
      EXPECT_NEAR(strokes[i]->path.elementAt(e).y, want.elementAt(e).y, 0.01) << "stroke " << i << " point " << e;
    }
    EXPECT_FLOAT_EQ(strokes[i]->stroke->width, 1.5f);
  }
}

// The side panel, opened from the More menu: blurred behind, its title spaced, the soundboard's
// buttons rising under the pointer and lit while pressed, the focus presets as display titles
// and the running session's full-width track.
TEST_F(VoiceRoomProgram, TheSidePanelsBlurTitleSoundboardAndFocusTrack) {
  join_room();
  win().click("vr-more");
  advance(300ms);
  win().click("mm-board");
  advance(500ms);
  ASSERT_TRUE(shows("vr-panel"));
  const gui::Bounds panel = win().bounds_of("vr-panel");
  EXPECT_FLOAT_EQ(panel.size.width, 340);
  // The blur covers the panel and comes before its translucent fill.
  std::optional<size_t> blur_at, fill_at;
  const auto& all = prims();
  for (size_t i = 0; i < all.size(); ++i) {
    if (const auto* b = std::get_if<gui::BackdropBlurPrim>(&all[i]); b && b->bounds == panel)
      if (b->radius == 24 && b->radii == gui::Corners::all(0)) blur_at = i;
    if (const auto* q = std::get_if<gui::QuadPrim>(&all[i]);
        q && q->bounds == panel && q->fill && rgba_of(q->fill->color) == rgba_of(gui::rgb(0x101011).alpha(0.82f)))
      fill_at = i;
  }
  EXPECT_TRUE(blur_at) << "no 24 px blur over the panel";
  EXPECT_TRUE(fill_at) << "no #101011 fill at 82 %";
  if (blur_at && fill_at) { EXPECT_LT(*blur_at, *fill_at); }

  const gui::TextPrim* title = text("SONS DA FANU");
  ASSERT_TRUE(title);
  EXPECT_FLOAT_EQ(pixel_size(*title), 13);
  EXPECT_NEAR(title->text->layout->font().letterSpacing(), 0.14 * 13, 0.01);

  // The close icon brightens while its button is hovered.
  auto close_tint = [&] {
    auto icons = images_in(win().bounds_of("vp-close"));
    return icons.empty() ? std::nullopt : tint_of(*icons.front().image);
  };
  EXPECT_EQ(close_tint(), rgba_of(gui::rgb(0xA8A6A0)));
  win().move_to("vp-close");
  advance(100ms);
  EXPECT_EQ(close_tint(), rgba_of(gui::rgb(0xF3F2EF)));

  // Two buttons a row share the body's width (less 18 px each side, 8 px apart).
  const float body = win().bounds_of("vp-body").size.width;
  EXPECT_FLOAT_EQ(body, 340 - 1);  // inside the left border
  EXPECT_FLOAT_EQ(win().bounds_of("bb-palmas").size.width, (body - 36 - 8) / 2);
  EXPECT_FLOAT_EQ(win().bounds_of("bb-tamborim").right(), win().bounds_of("vp-body").right() - 18);

  // A soundboard button rises 2 px with its label brightened under the pointer, is lit lime while
  // pressed, and the release sends its sound.
  const gui::Bounds rest = win().bounds_of("bb-agogo");
  win().move_to(rest.center());
  advance(100ms);
  const gui::Bounds hovered = win().bounds_of("bb-agogo");
  EXPECT_FLOAT_EQ(hovered.origin.y, rest.origin.y - 2);
  const gui::TextPrim* label = text("Agogô");
  ASSERT_TRUE(label);
  EXPECT_EQ(rgba_of(label->color), rgba_of(gui::rgb(0xF3F2EF)));
  auto lit = [&] {
    for (const auto& q : quads_in(win().bounds_of("bb-agogo")))
      if (q.bounds == win().bounds_of("bb-agogo") && q.fill && rgba_of(q.fill->color) == rgba_of(gui::rgb(0xDBFF5A).alpha(0.1f)))
        return true;
    return false;
  };
  EXPECT_FALSE(lit());
  const size_t sent = received_of("sfx");
  win().mouse_down(hovered.center());
  win().draw();
  EXPECT_TRUE(lit()) << "no lime press fill";
  win().mouse_up(hovered.center());
  win().draw();
  EXPECT_FALSE(lit());
  ASSERT_TRUE(wait_until([&] { return received_of("sfx") == sent + 1; }));
  bool agogo = false;
  for (const auto& f : server->frames()) agogo |= f.find(R"("t":"sfx")") != std::string::npos && f.find(R"("name":"agogo")") != std::string::npos;
  EXPECT_TRUE(agogo);

  // The focus tab: the presets' minutes as 30 px display titles.
  win().click("vr-more");
  advance(300ms);
  win().click("mm-focus");
  advance(300ms);
  ASSERT_TRUE(shows("focus-50"));
  EXPECT_FLOAT_EQ(win().bounds_of("focus-50").size.width, (body - 36 - 16) / 3);
  const gui::TextPrim* fifty = text("50");
  ASSERT_TRUE(fifty);
  EXPECT_FLOAT_EQ(pixel_size(*fifty), 30);
  EXPECT_TRUE(win().bounds_of("focus-50").contains(fifty->bounds.center()));
  // A running session, 6 of 25 minutes gone: a 6 px track across the tab, lime to 24 %.
  update([&](Store& s) {
    s.frames.rooms[room] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 6 * 60000) +
                                              R"(,"minutes":25}})");
  });
  advance(100ms);
  ASSERT_TRUE(shows("focus-end"));
  const gui::Bounds end = win().bounds_of("focus-end");
  std::optional<gui::QuadPrim> track, fill;
  for (const auto& q : quads_in(panel)) {
    if (!q.fill) continue;
    if (rgba_of(q.fill->color) == rgba_of(gui::rgb(0x32322F))) track = q;
    if (rgba_of(q.fill->color) == rgba_of(gui::rgb(0xDBFF5A)) && q.bounds.size.height == 6) fill = q;
  }
  ASSERT_TRUE(track) << "no #32322F track";
  EXPECT_FLOAT_EQ(track->bounds.size.height, 6);
  EXPECT_FLOAT_EQ(track->bounds.size.width, end.size.width);
  EXPECT_FLOAT_EQ(track->bounds.origin.x, end.origin.x);
  ASSERT_TRUE(fill) << "no lime fill";
  EXPECT_NEAR(fill->bounds.size.width, end.size.width * 6 / 25, 1.0);
  EXPECT_FLOAT_EQ(fill->bounds.origin.x, track->bounds.origin.x);
}

// The tiles are views of their own: one person starting to speak renders that person's tile and
// the window keeps the others; the glow shows at once and goes when they fall silent.
TEST_F(VoiceRoomProgram, OnePersonSpeakingRendersTheirTileAlone) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string& speaker = others[0];
  const size_t people = store().room_participants(room).size();
  ASSERT_EQ(voice::tile_view_count(app), people);
  ASSERT_FALSE(shows("tv-glow-" + speaker));

  auto before = tile_renders();
  speak(others, speaker, 0.6f);
  EXPECT_TRUE(shows("tv-glow-" + speaker)) << "the speaking tile is stale";
  EXPECT_TRUE(shows("tv-dot-" + speaker));
  auto after = tile_renders();
  ASSERT_GE(after.size(), others.size());
  for (const auto& [id, n] : after)
    if (id == speaker)
      EXPECT_GT(n, before[id]);
    else
      EXPECT_EQ(n, before[id]) << id << "'s tile rendered for another's voice";
  // The last frame kept views rather than rendering them (the still tiles as views of their own,
  // or inside a room page kept whole: the count is then the views above it).
  EXPECT_GE(main->kept_view_count(), 1u);

  // A level moving under the speaker, then silence: still their tile alone, never stale.
  before = tile_renders();
  speak(others, speaker, 0.9f);
  speak(others, "", 0);
  EXPECT_FALSE(shows("tv-glow-" + speaker)) << "the glow outlived the voice";
  after = tile_renders();
  for (const auto& [id, n] : after)
    if (id != speaker) { EXPECT_EQ(n, before[id]) << id; }
  EXPECT_GT(after[speaker], before[speaker]);
}

// A new camera frame renders its own tile with the new picture (on the video pump's tick, with
// no store change), and no other tile.
TEST_F(VoiceRoomProgram, ACameraFrameRepaintsItsTile) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string& camera = others[1];
  update([&](Store& s) { s.frames.voice[room][camera].video = true; });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0xE02020, 1));
  advance(200ms);
  ASSERT_TRUE(shows("tv-video-" + camera));
  auto colour = picture_colour("tv-video-" + camera);
  ASSERT_TRUE(colour);
  EXPECT_GT(qRed(*colour), 200);
  EXPECT_LT(qGreen(*colour), 60);

  auto camera_renders = [&] {
    auto v = voice::find_tile_view(app, camera);
    return v ? v->peek().renders : 0;
  };
  auto before = tile_renders();
  const uint64_t camera_before = camera_renders();
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0x20E020, 2));
  advance(100ms);
  colour = picture_colour("tv-video-" + camera);
  ASSERT_TRUE(colour);
  EXPECT_GT(qGreen(*colour), 200) << "the camera tile shows an old frame";
  EXPECT_LT(qRed(*colour), 60);
  EXPECT_GT(camera_renders(), camera_before);
  for (const auto& [id, n] : tile_renders()) EXPECT_EQ(n, before[id]) << id << "'s tile rendered for another's camera";

  // The kept tiles' frames go on: a camera whose tile is kept keeps its layer and its picture.
  advance(300ms);
  EXPECT_TRUE(video::with_tile_state([&](const video::TileVideoState& st) {
    auto it = st.layers.find(video::TileKey{camera, video::VideoSource::camera});
    return it != st.layers.end() && it->second.current != video::kLayerNone;
  })) << "the kept tile's layer was dropped";
  ASSERT_TRUE(shows("tv-video-" + camera));
  colour = picture_colour("tv-video-" + camera);
  ASSERT_TRUE(colour);
  EXPECT_GT(qGreen(*colour), 200);
}


// Camera frames (the video pump notifies the Shell for each) render the camera's tile alone:
// neither the channel's frame around the room nor the room page.
TEST_F(VoiceRoomProgram, ACameraFrameRendersNeitherTheChannelFrameNorTheRoom) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 1u);
  const std::string& camera = others[0];
  update([&](Store& s) { s.frames.voice[room][camera].video = true; });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0x2020E0, 1));
  advance(300ms);
  ASSERT_TRUE(shows("tv-video-" + camera));
  auto camera_renders = [&] {
    auto v = voice::find_tile_view(app, camera);
    return v ? v->peek().renders : 0;
  };
  const uint64_t host = shell().page_views->host.peek().renders, page = voice::room_view_renders(app).page;
  const uint64_t tile = camera_renders();
  for (uint64_t serial = 2; serial < 12; ++serial) {
    ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200,
                                        serial % 2 ? 0x2020E0 : 0x20E020, serial));
    advance(33ms);
  }
  EXPECT_GT(camera_renders(), tile) << "the camera's tile did not follow its frames";
  EXPECT_EQ(shell().page_views->host.peek().renders, host) << "a camera frame rendered the channel's frame";
  // The room page reads Core tracked: a notify of Core from the engine's own threads (a level,
  // the media snapshot) may land among the frames in a slow build and render it once; ten
  // camera frames rendering it would be ten.
  EXPECT_LE(voice::room_view_renders(app).page, page + 1) << "camera frames rendered the room page";
}

// The app stage and the apps panel follow their digests: camera frames (each a notify of the
// Shell) render neither, nor the room page; the camera's tile follows its frames.
TEST_F(VoiceRoomProgram, ACameraFrameRendersNoAppStageNorAppsPanel) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string& camera = others[0];
  update([&](Store& s) { s.frames.voice[room][camera].video = true; });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0x2020E0, 1));
  open_room_app(others[1]);
  auto camera_renders = [&] {
    auto v = voice::find_tile_view(app, camera);
    return v ? v->peek().renders : 0;
  };
  const apps::RoomAppsRenders before = apps::room_apps_renders(app);
  const uint64_t page = voice::room_view_renders(app).page, tile = camera_renders();
  for (uint64_t serial = 2; serial < 12; ++serial) {
    ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200,
                                        serial % 2 ? 0x2020E0 : 0x20E020, serial));
    advance(33ms);
  }
  EXPECT_GT(camera_renders(), tile) << "the camera's tile did not follow its frames";
  EXPECT_EQ(apps::room_apps_renders(app).stage, before.stage) << "camera frames rendered the app stage";
  EXPECT_EQ(apps::room_apps_renders(app).panel, before.panel) << "camera frames rendered the apps panel";
  // A notify of Core from the engine's threads may land among the frames (see above).
  EXPECT_LE(voice::room_view_renders(app).page, page + 1) << "camera frames rendered the room page";
}

// What the app stage and the apps panel show of the Store and the Shell, each set as its handler
// sets it and followed by one notify (of Core or of the Shell): the view that shows it renders
// and the frame is a fresh render's.
TEST_F(VoiceRoomProgram, AKeptAppStageAndAppsPanelShowEachChangeOfWhatTheyShow) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string by = others[1];
  open_room_app(by);
  const std::string me = store().my_id();
  auto session = [&](Store& s) -> apps::RoomAppSession& { return s.apps.room_apps.at(room); };
  auto dir_entry = [](std::string id) {
    records::DirApp a;
    a.id = id;
    a.nome = "App " + id;
    a.autor_nome = "Bia";
    a.max_participantes = 8;
    a.versao.id = "v-" + id;
    return a;
  };
  enum class Shown { stage, panel, both };
  struct Step {
    const char* what;
    std::function<void()> go;
    std::function<bool()> shown;
    Shown who;
  };
  const Step steps[] = {
      {"someone else joins the app", [&] { update([&](Store& s) { session(s).participants.push_back(others[0]); }); },
       [&] { return shows_text("2 pessoas"); }, Shown::both},
      {"the directory's entries",
       [&] { update([&](Store& s) { s.apps.directory = std::vector{dir_entry("quiz"), dir_entry("forca")}; }); },
       [&] { return shows("dr-quiz") && shows("dr-forca"); }, Shown::panel},
      {"a start in flight", [&] { update([&](Store& s) { s.apps.in_flight.insert("start:forca"); }); },
       [&] { return shows("ds-forca"); }, Shown::panel},
      {"my apps", [&] { update([&](Store& s) { s.apps.mine = std::vector<records::MyApp>{}; }); },
       [&] { return shows("mine-notice"); }, Shown::panel},
      {"I join the app", [&] { update([&](Store& s) { session(s).joined = true; }); },
       [&] { return shows("ah-expand") && shows("ap-expand") && shows_text("Abrindo o app"); }, Shown::both},
      {"the stage expanded",
       [&] { update_shell([&](Shell& s, gui::Context<Shell>&) { s.apps_ui.expanded.insert(room); }); },
       [&] { return shows_text("Diminuir"); }, Shown::both},
      {"the page failed",
       [&] {
         update([&](Store& s) {
           session(s).page = apps::PageStatus::failed;
           session(s).failure = "offline";
         });
       },
       [&] { return shows("ah-retry"); }, Shown::stage},
      {"the page paused", [&] { update([&](Store& s) { session(s).dismissed = true; }); },
       [&] { return shows_text("pausado por seguran"); }, Shown::stage},
      {"a draft", [&] { update([&](Store& s) { session(s).session.draft = true; }); },
       [&] { return shows("ra-draft"); }, Shown::both},
      {"the language", [&] { update([&](Store& s) { s.english = true; }); },
       [&] { return shows_text("Apps in the room") && shows_text("paused for safety"); }, Shown::both},
      {"the session ends",
       [&] {
         update([&](Store& s) {
           s.apps.room_apps.erase(room);
           s.apps.ended_app = apps::EndedApp{room, "quiz", "v1", "Quiz da sala", std::nullopt, false, "empty", {}};
         });
       },
       [&] { return shows("ap-ended") && !shows("ra-host"); }, Shown::panel},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    const apps::RoomAppsRenders before = apps::room_apps_renders(app);
    st.go();
    win().draw();
    const apps::RoomAppsRenders after = apps::room_apps_renders(app);
    if (st.who != Shown::panel) { EXPECT_GT(after.stage, before.stage); }
    if (st.who != Shown::stage) { EXPECT_GT(after.panel, before.panel); }
    EXPECT_TRUE(st.shown());
    const auto stale = test::stale_pixels(*main, ui::on_paper, true);
    EXPECT_LE(stale.level, 2) << stale.say();
    // That frame kept no view: one frame more with keeping on, so the next step starts kept.
    main->refresh();
    win().draw();
  }
  (void)me;
}

// With the settings open over the room, camera frames (each a notify of the Shell) render no
// modal; the camera's tile under it still follows its frames.
TEST_F(VoiceRoomProgram, ACameraFrameRendersNoSettingsModalOverTheRoom) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 1u);
  const std::string& camera = others[0];
  update([&](Store& s) { s.frames.voice[room][camera].video = true; });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0x2020E0, 1));
  advance(300ms);
  ASSERT_TRUE(shows("tv-video-" + camera));
  win().press("ctrl-,");
  advance(600ms);
  ASSERT_TRUE(shows("modal"));
  const auto& modal = shell().regions->overlays->modal;
  const uint64_t before = modal.peek().renders;
  auto camera_renders = [&] {
    auto v = voice::find_tile_view(app, camera);
    return v ? v->peek().renders : 0;
  };
  const uint64_t tile = camera_renders();
  for (uint64_t serial = 2; serial < 12; ++serial) {
    ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200,
                                        serial % 2 ? 0x2020E0 : 0x20E020, serial));
    advance(33ms);
  }
  EXPECT_GT(camera_renders(), tile) << "the camera's tile did not follow its frames";
  // Core is read tracked: a notify from the engine's threads may land among the frames once.
  EXPECT_LE(modal.peek().renders, before + 1) << "camera frames rendered the settings";
}

// The call's clock ticking renders the header's chips alone: the room page and the page host are
// kept, no frame renders the root, and what is repainted lies inside the chips.
TEST_F(VoiceRoomProgram, ASecondPassingRendersAndRepaintsTheClockAlone) {
  join_room();
  quiet_room();
  advance(1200ms);
  ASSERT_TRUE(shows("vr-time"));
  auto clock = [&] {
    const gui::Bounds b = win().bounds_of("vr-time");
    for (const auto& p : prims())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout && b.contains(t->bounds.center()))
        return t->text->layout->text().toStdString();
    return std::string();
  };
  const std::string was = clock();
  ASSERT_FALSE(was.empty());
  const voice::RoomViewRenders before = voice::room_view_renders(app);
  ASSERT_GT(before.page, 0u);
  const uint64_t host = shell().page_views->host.peek().renders;
  // The chip and the reach of its frosted backdrop's blur (8 px).
  const gui::Bounds chips = win().bounds_of("vr-chip");
  const float scale = main->scale_factor(), reach = 9;
  const QRect inside(int(std::floor((chips.left() - reach) * scale)), int(std::floor((chips.top() - reach) * scale)),
                     int(std::ceil((chips.size.width + 2 * reach) * scale)) + 1,
                     int(std::ceil((chips.size.height + 2 * reach) * scale)) + 1);
  int frames = 0;
  for (int i = 0; i < 40; ++i) {
    app.advance_clock(33ms);
    pump();
    if (!win().draw_if_needed()) continue;
    ++frames;
    for (const QRect& r : main->last_damage()) EXPECT_TRUE(inside.contains(r)) << "damage outside the chips";
  }
  EXPECT_GE(frames, 1);
  EXPECT_NE(clock(), was) << "the clock did not step";
  // Kept between its steps, it still shows the second it is in (it steps at the instant).
  const auto since = store().voice_session->joined_at;
  EXPECT_EQ(clock(), voice::call_time_text(std::chrono::duration_cast<std::chrono::seconds>(app.now() - since).count()));
  const voice::RoomViewRenders after = voice::room_view_renders(app);
  EXPECT_EQ(after.page, before.page) << "the room page rendered for its clock";
  EXPECT_GT(after.chips, before.chips);
  EXPECT_EQ(shell().page_views->host.peek().renders, host);
}

// A room of several people, two of them speaking and one on camera, all still: the call's clock
// ticking renders no tile (nothing a tile shows moved), while a level, a mute or a name renders
// the tile it belongs to and no other.
TEST_F(VoiceRoomProgram, TheClockTickingRendersNoTile) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 4u);
  const std::string &loud = others[0], &soft = others[1], &camera = others[2], &still = others[3];
  update([&](Store& s) { s.frames.voice[room][camera].video = true; });
  ASSERT_TRUE(fake::show_remote_frame(store().engine().shared()->video, camera, video::VideoSource::camera, 320,
                                      200, 0x2060E0, 1));
  std::vector<audio::PeerLevel> peers;
  for (const auto& id : others) peers.push_back({id, id == loud ? 0.7f : id == soft ? 0.3f : 0.f, 0.f,
                                                 id == loud || id == soft, true});
  fake::set_levels(store().engine(), peers, 0.f, false);
  advance(1200ms);
  ASSERT_TRUE(shows("tv-glow-" + loud));
  ASSERT_TRUE(shows("tv-video-" + camera));
  ASSERT_TRUE(shows("vr-time"));
  // Each tile's view and its renders (a mute places the tile with new flags: a new view).
  auto renders = [&] {
    std::map<std::string, std::pair<gui::EntityId, uint64_t>> out;
    for (const auto& [id, f] : store().room_participants(room))
      if (auto v = voice::find_tile_view(app, id)) out[id] = {v->id(), v->peek().renders};
    return out;
  };
  const auto before = renders();
  ASSERT_EQ(before.size(), store().room_participants(room).size());
  const uint64_t chips = voice::room_view_renders(app).chips;
  for (int tick = 0; tick < 5; ++tick) advance(1000ms);
  EXPECT_GE(voice::room_view_renders(app).chips, chips + 4) << "the clock did not tick";
  for (const auto& [id, n] : renders()) EXPECT_EQ(n, before.at(id)) << id << "'s tile rendered for the clock";
  EXPECT_TRUE(shows("tv-glow-" + loud) && shows("tv-glow-" + soft)) << "a kept speaker lost its glow";

  // What a tile shows still renders it, and it alone.
  struct Case {
    const char* what;
    std::string who;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a mute", still, [&] { update([&](Store& s) { s.frames.voice[room][still].muted = true; }); }},
      {"a name", soft, [&] {
         update([&](Store& s) {
           if (auto p = s.frames.presence.find(soft); p != s.frames.presence.end()) p->second.name = "Renamed";
           else s.frames.known_users[soft].name = "Renamed";
         });
       }},
      {"a level", loud, [&] {
         peers[0].level = 0.95f;
         fake::set_levels(store().engine(), peers, 0.f, false);
       }},
  };
  for (const auto& c : cases) {
    const auto was = renders();
    c.change();
    advance(200ms);
    for (const auto& [id, n] : renders())
      if (id == c.who)
        EXPECT_TRUE(n.first != was.at(id).first || n.second > was.at(id).second) << c.what << " did not render its tile";
      else
        EXPECT_EQ(n, was.at(id)) << c.what << " of " << c.who << " rendered " << id << "'s tile";
  }
  EXPECT_TRUE(shows("tv-muted-" + still));
  EXPECT_TRUE(shows_text("Renamed"));
  // After ticks and changes drawn over kept tiles, the window shows what a full render of the
  // room shows (a text run blended from kept coverage may differ by a level).
  for (int tick = 0; tick < 2; ++tick) advance(1000ms);
  const auto stale = test::stale_pixels(*main, ui::on_paper, true);
  EXPECT_LE(stale.level, 1) << stale.say();
}

// A notify of the Shell that changes nothing the room shows renders neither the page nor its
// tiles (the tiles' views, pictures and layers stay, though the root's frame hooks ran); what the
// page shows, from the Store or from the Shell, renders it.
TEST_F(VoiceRoomProgram, TheRoomPageRendersOnlyForWhatItShows) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  auto page = [&] { return voice::room_view_renders(app).page; };
  const size_t tiles = voice::tile_view_count(app);

  uint64_t n = page();
  const auto tiles_before = tile_renders();
  for (int i = 0; i < 3; ++i) {
    update_shell([](Shell&, gui::Context<Shell>&) {});
    advance(100ms);
  }
  EXPECT_EQ(page(), n) << "a Shell notify that changes nothing shown rendered the room";
  EXPECT_EQ(voice::tile_view_count(app), tiles);
  EXPECT_EQ(tile_renders(), tiles_before) << "the kept page's tiles were made again";

  const std::string newcomer = "u-newcomer";
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"mute", [&] { win().click("vr-mic"); }, [&] { return store().voice_session->muted; }},
      {"someone joins",
       [&] { update([&](Store& s) { s.frames.voice[room][newcomer] = records::VoiceFlags{}; }); },
       [&] { return shows("tile-" + newcomer); }},
      // A voice UI change the Shell notifies for: a pinned tile.
      {"pin",
       [&] {
         voice::with_voice_ui([&](voice::VoiceUiState& v) { v.pinned_user = others[0]; });
         update_shell([](Shell&, gui::Context<Shell>&) {});
       },
       [&] { return voice::find_tile_view(app, others[0]) && voice::find_tile_view(app, others[0])->peek().in.featured; }},
  };
  for (const Case& c : cases) {
    n = page();
    c.change();
    advance(200ms);
    EXPECT_GT(page(), n) << c.what;
    EXPECT_TRUE(c.shown()) << c.what << " is not shown";
  }
}

// Whatever the room shows beside its grid (a side panel, the room chat, a popover, the poll
// composer, a watched screen), camera frames render the camera's tile and not the page; closing
// the part renders the page without it.
TEST_F(VoiceRoomProgram, CameraFramesRenderNoRoomPageWhateverItShows) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string camera = others[0], sharer = others[1];
  update([&](Store& s) {
    s.frames.voice[room][camera].video = true;
    s.frames.voice[room][sharer].screen = true;
  });
  may_start_polls();
  const auto& video = store().engine().shared()->video;
  uint64_t serial = 1;
  ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200, 0x2020E0, serial++));
  ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360, 0xE0E020, 1));
  advance(300ms);
  auto page = [&] { return voice::room_view_renders(app).page; };
  auto camera_renders = [&] { return tile_renders_of(camera); };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::string shown;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"the soundboard", menu_row("mm-board"), "vr-panel", clicker("vp-close")},
      {"the focus panel", menu_row("mm-focus"), "focus-25", clicker("vp-close")},
      {"a running focus session",
       [&] {
         update([&](Store& s) {
           s.frames.rooms[room] = boost::json::parse(R"({"focus":{"startedAt":)" +
                                                     std::to_string(s.server_now_ms() - 60000) + R"(,"minutes":25}})");
         });
         menu_row("mm-focus")();
       },
       "focus-left", clicker("vp-close")},
      {"the radio panel", menu_row("mm-radio"), "vol-music", clicker("vp-close")},
      {"the room chat", clicker("vr-chat"), "vr-chat-panel", clicker("vp-chat-close")},
      {"the more menu", clicker("vr-more"), "vr-morepop", clicker("vr-more")},
      {"the microphone options", clicker("vr-caret"), "vr-micpop", clicker("vr-caret")},
      {"the reactions", menu_row("mm-react"), "vr-reactpop", [this] {
         win().click("vr-caret");  // the microphone options take the reactions' place
         advance(300ms);
         win().click("vr-caret");
       }},
      {"the poll composer", menu_row("mm-poll"), "poll-composer", clicker("poll-cancel")},
      {"a watched screen", clicker("si-" + sharer), "screen-" + sharer, clicker("st-stop-" + sharer)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    advance(700ms);  // entrances over
    ASSERT_TRUE(shows(c.shown));
    const uint64_t n = page(), tile = camera_renders();
    for (int i = 0; i < 10; ++i) {
      const uint64_t s = serial++;
      ASSERT_TRUE(fake::show_remote_frame(video, camera, video::VideoSource::camera, 320, 200,
                                          s % 2 ? 0x2020E0 : 0x20E020, s));
      advance(33ms);
    }
    EXPECT_GT(camera_renders(), tile) << "the camera's tile did not follow its frames";
    // A notify of Core from the engine's threads may land among the frames (see above).
    EXPECT_LE(page(), n + 1) << "camera frames rendered the room page";
    const auto colour = picture_colour("tv-video-" + camera);
    ASSERT_TRUE(colour);
    EXPECT_GT((serial - 1) % 2 ? qBlue(*colour) : qGreen(*colour), 200u) << "the camera shows an old frame";
    EXPECT_TRUE(shows(c.shown)) << "the part went while kept";
    const uint64_t before_close = page();
    c.close();
    advance(500ms);
    EXPECT_GT(page(), before_close);
    EXPECT_FALSE(shows(c.shown)) << "the closed part is still drawn";
  }
}

// A screen's new frames, watched or in the theater, render its picture's view and not the room
// page, and the picture follows them; the page's layer for it stays asked for.
TEST_F(VoiceRoomProgram, ScreenFramesRenderThePictureAloneWatchedOrInTheTheater) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  // Not others[0]: a remote screen's last frame outlives its program in the process, and
  // the test of a screen that never comes watches that one.
  const std::string sharer = others[1];
  update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
  const auto& video = store().engine().shared()->video;
  uint64_t serial = 1;
  ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360, 0xE0E020, serial++));
  advance(300ms);
  win().click("si-" + sharer);
  advance(700ms);
  ASSERT_TRUE(shows("screen-" + sharer));
  auto page = [&] { return voice::room_view_renders(app).page; };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::string picture;
  };
  const Case cases[] = {
      {"the watched screen", [] {}, "screen-" + sharer},
      {"the theater", [&] { win().click("st-full-" + sharer); }, "theater"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    advance(700ms);
    ASSERT_TRUE(shows(c.picture));
    const uint64_t n = page();
    for (int i = 0; i < 10; ++i) {
      const uint64_t id = serial++;
      ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360,
                                          id % 2 ? 0xE0E020 : 0x20E0E0, id));
      advance(33ms);
      // The screen's picture (the frame's size), not the backdrop's art under the theater.
      std::optional<QRgb> colour;
      for (const auto& p : images_in(win().bounds_of(c.picture)))
        if (p.image->width() == 640 && p.image->height() == 360) colour = p.image->pixel(320, 180);
      ASSERT_TRUE(colour);
      EXPECT_EQ(qRed(*colour) > 200, id % 2 == 1) << "the screen shows an old frame";
    }
    // A notify of Core from the engine's threads may land among the frames.
    EXPECT_LE(page(), n + 1) << "screen frames rendered the room page";
    EXPECT_TRUE(video::with_tile_state([&](const video::TileVideoState& st) {
      auto it = st.layers.find(video::TileKey{sharer, video::VideoSource::screen});
      return it != st.layers.end() && it->second.current != video::kLayerNone;
    })) << "the kept page's screen layer was dropped";
  }
}

// A running focus session's second in the side panel: the countdown reads the second it is in and
// the track's fill is drawn at its step (its own view, rendered once a second whatever the frames
// around it).
TEST_F(VoiceRoomProgram, TheFocusPanelsRunningSecondRendersItsClockNotThePage) {
  join_room();
  const std::vector<std::string> people = quiet_room();
  update([&](Store& s) {
    s.frames.rooms[room] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 6 * 60000) +
                                              R"(,"minutes":25}})");
  });
  win().click("vr-more");
  advance(300ms);
  win().click("mm-focus");
  advance(700ms);
  ASSERT_TRUE(shows("focus-left"));
  auto countdown = [&] {
    const gui::Bounds b = win().bounds_of("focus-left");
    for (const auto& p : prims())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout && b.contains(t->bounds.center()))
        return t->text->layout->text().toStdString();
    return std::string();
  };
  auto started = [&] {
    return voice::focus_timer(&store().frames.rooms.at(room))->started_at;
  };
  const std::string was = countdown();
  const float before_fill = win().bounds_of("focus-fill").size.width;
  ASSERT_FALSE(people.empty());
  for (int i = 0; i < 3; ++i) {
    const uint64_t page = voice::room_view_renders(app).page, focus = voice::room_view_renders(app).focus;
    int frames = 0;
    for (int k = 0; k < 30; ++k) {
      // Someone speaking brings a frame every step (their tile's level).
      fake::set_levels(store().engine(), {{people[0], 0.3f + 0.02f * float(k), 0.f, true, true}}, 0.f, false);
      app.advance_clock(33ms);
      pump();
      frames += win().draw_if_needed();
    }
    EXPECT_GE(frames, 15) << "the speaker's level brought no frames";
    // The countdown steps once a second, whatever the frames around it.
    EXPECT_GE(voice::room_view_renders(app).focus, focus + 1) << "the countdown did not step";
    EXPECT_LE(voice::room_view_renders(app).focus, focus + 2) << "the countdown rendered with the frames";
    const int64_t left = started() + 25 * 60000 - store().server_now_ms();
    EXPECT_EQ(countdown(), voice::focus_countdown(left)) << "the countdown is stale";
    const float track = win().bounds_of("focus-track").size.width;
    // The fill as of the countdown's last step (at most a second ago).
    EXPECT_NEAR(win().bounds_of("focus-fill").size.width, track * (1.f - float(left) / float(25 * 60000)), track / 1500.f);
    // Frames come at the two texts' steps (the call's clock, the countdown): they render the chips
    // and the countdown in place, the page around them kept (its header keeps its place beside
    // chips whose ticking times keep their width). A notify of Core from the engine's threads may
    // land among them.
    EXPECT_LE(voice::room_view_renders(app).page, page + 1) << "the focus panel's second rendered the room page";
  }
  EXPECT_NE(countdown(), was);
  EXPECT_GT(win().bounds_of("focus-fill").size.width, before_fill) << "the track's fill did not move";
  // The session's end (the room state) still renders the page, back to the presets.
  update([&](Store& s) { s.frames.rooms[room] = boost::json::object{}; });
  advance(300ms);
  EXPECT_TRUE(shows("focus-25"));
  EXPECT_FALSE(shows("focus-left"));
}

// A watched screen that never comes: the kept page, notified by nothing (no frame, a quiet
// room), still turns its spinner into the retry once the wait is over; and so does a page made
// anew during the wait (someone joining: its label counts heads), the one left to wake.
TEST_F(VoiceRoomProgram, AWatchedScreenThatNeverComesOffersTheRetryOnAKeptPage) {
  join_room();
  // A remote screen's last frame outlives its program in the process (a test before this one in
  // the same process may have shown one): sharers with none.
  std::vector<std::string> others;
  for (const auto& id : quiet_room())
    if (!store().engine().shared()->video.remote_frame(id, video::VideoSource::screen)) others.push_back(id);
  ASSERT_GE(others.size(), 2u);
  for (const bool someone_joins : {false, true}) {
    SCOPED_TRACE(someone_joins ? "someone joins during the wait" : "a quiet room");
    const std::string sharer = others[someone_joins ? 1 : 0];
    update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
    advance(300ms);
    win().click("si-" + sharer);
    advance(700ms);
    ASSERT_TRUE(shows("screen-" + sharer));
    EXPECT_FALSE(shows("st-wait-" + sharer));
    if (someone_joins) {
      const gui::EntityId page_before = voice::room_view_renders(app).view;
      update([&](Store& s) {
        s.frames.voice[room]["u-late-joiner"] = s.frames.voice[room][sharer];
        s.frames.voice[room]["u-late-joiner"].screen = false;
      });
      advance(300ms);
      EXPECT_NE(voice::room_view_renders(app).view, page_before) << "the page was not made anew: the case shows nothing";
    }
    advance(voice::kScreenWait);
    EXPECT_TRUE(shows("st-retry-" + sharer)) << "the spinner stayed past the wait";
  }
}

// The room chat's pane is the main chat view's child: a notify of the main view (its own rows,
// typing, scrolls) renders no room page.
TEST_F(VoiceRoomProgram, TheMainChatViewsNotifiesRenderNoRoomPageWithTheRoomChatOpen) {
  join_room();
  quiet_room();
  win().click("vr-chat");
  advance(700ms);
  ASSERT_TRUE(shows("vr-chat-panel"));
  const uint64_t page = voice::room_view_renders(app).page;
  for (int i = 0; i < 3; ++i) {
    shell().chat.update(app, [](chat::ChatView&, gui::Context<chat::ChatView>& cx) { cx.notify(); });
    advance(100ms);
  }
  EXPECT_EQ(voice::room_view_renders(app).page, page);
  EXPECT_TRUE(shows("vr-chat-panel"));
}

// With a part open, what it shows still renders the page: a hover in the more menu, a new
// speaker beside the soundboard, text typed into the poll composer, a watched screen's new frame.
TEST_F(VoiceRoomProgram, WhatAnOpenPartShowsStillRendersIt) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 3u);
  auto page = [&] { return voice::room_view_renders(app).page; };

  win().click("vr-more");
  advance(400ms);
  ASSERT_TRUE(shows("mm-board"));
  auto hovered = [&] {
    const gui::Bounds row = win().bounds_of("mm-board");
    for (const auto& q : quads_in(row))
      if (q.bounds == row && q.fill && rgba_of(q.fill->color) == rgba_of(ui::white_a(0.08f))) return true;
    return false;
  };
  EXPECT_FALSE(hovered());
  uint64_t n = page();
  win().move_to("mm-board");
  advance(100ms);
  EXPECT_TRUE(hovered()) << "the menu row's hover is stale";
  EXPECT_GT(page(), n);
  win().click("mm-board");
  advance(700ms);
  ASSERT_TRUE(shows("vr-panel"));

  speak(others, others[2], 0.6f);
  EXPECT_TRUE(shows("tv-glow-" + others[2])) << "a new speaker beside the panel is stale";
  speak(others, "", 0);
  EXPECT_FALSE(shows("tv-glow-" + others[2]));
  win().click("vp-close");
  advance(500ms);

  may_start_polls();
  win().click("vr-more");
  advance(300ms);
  win().click("mm-poll");
  advance(700ms);
  ASSERT_TRUE(shows("poll-q"));
  win().click("poll-q");
  advance(100ms);
  win().type("Qual sala?");
  advance(100ms);
  EXPECT_TRUE(shows_text("Qual sala?")) << "the typed question is not drawn";
  n = page();
  win().click("poll-more");
  advance(300ms);
  EXPECT_GT(page(), n);
  EXPECT_TRUE(shows("poll-opt-2")) << "the added option row is not drawn";
  win().click("poll-cancel");
  advance(500ms);

  const std::string sharer = others[1];
  update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360, 0xE0E020, 1));
  advance(200ms);
  win().click("si-" + sharer);
  advance(500ms);
  ASSERT_TRUE(shows("screen-" + sharer));
  auto colour = largest_picture_colour("screen-" + sharer);
  ASSERT_TRUE(colour);
  EXPECT_GT(qRed(*colour), 200);
  ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360, 0x20E0E0, 2));
  advance(100ms);
  colour = largest_picture_colour("screen-" + sharer);
  ASSERT_TRUE(colour);
  EXPECT_LT(qRed(*colour), 60) << "the watched screen shows an old frame";
  // Kept through camera-free steps, the screen keeps its layer.
  advance(300ms);
  EXPECT_TRUE(video::with_tile_state([&](const video::TileVideoState& st) {
    auto it = st.layers.find(video::TileKey{sharer, video::VideoSource::screen});
    return it != st.layers.end() && it->second.current != video::kLayerNone;
  })) << "the kept page's screen layer was dropped";
}

// A connected direct call's stage: an idle second renders the call's clock alone (neither the
// messages page nor the call's room), and the clock shows the second it is in.
TEST_F(VoiceRoomProgram, ADirectCallsIdleSecondRendersItsClockAlone) {
  std::string peer;
  for (const auto& f : store().frames.friends)
    if (f.state == "accepted" && store().frames.presence.contains(f.id)) peer = f.id;
  ASSERT_FALSE(peer.empty());
  update([&](Store& s) { s.place = place::Dm{peer}; });
  advance(2500ms);
  win().click("dm-call");
  advance(600ms);
  ASSERT_TRUE(shows("call-stage"));
  ASSERT_TRUE(store().call);
  const std::string call_room = store().call->room;
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"call","from":")" + peer + R"(","room":")" + call_room +
                                      R"(","kind":"accept"})"));
  });
  advance(300ms);
  ASSERT_TRUE(store().call && store().call->answered);
  // The scripted media stops moving the levels (my microphone's glow would render the room).
  demo_media::stop();
  speak({peer}, "", 0);
  advance(6000ms);  // past the connection's first notices
  ASSERT_TRUE(shows("vr-time"));
  auto clock = [&] {
    const gui::Bounds b = win().bounds_of("vr-time");
    for (const auto& p : prims())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout && b.contains(t->bounds.center()))
        return t->text->layout->text().toStdString();
    return std::string();
  };
  const std::string was = clock();
  const voice::RoomViewRenders before = voice::room_view_renders(app);
  const uint64_t host = shell().page_views->host.peek().renders;
  int frames = 0;
  for (int i = 0; i < 60; ++i) {
    app.advance_clock(33ms);
    pump();
    frames += win().draw_if_needed();
  }
  EXPECT_NE(clock(), was) << "the call's clock did not step";
  const auto since = store().voice_session->joined_at;
  EXPECT_EQ(clock(), voice::call_time_text(std::chrono::duration_cast<std::chrono::seconds>(app.now() - since).count()));
  const voice::RoomViewRenders after = voice::room_view_renders(app);
  EXPECT_EQ(after.page, before.page) << "the call's room rendered in an idle second";
  EXPECT_EQ(shell().page_views->host.peek().renders, host) << "the messages page rendered in an idle second";
  EXPECT_GE(after.chips, before.chips + 1);
  EXPECT_LE(after.chips, before.chips + 3) << "the clock rendered more often than its text changed";
  EXPECT_LE(frames, 4);

  // The peer's name is what the kicker shows; a hang-up renders the page without the stage.
  win().click("vr-leave");
  advance(600ms);
  EXPECT_FALSE(shows("call-stage"));
}

// The page follows what it shows of the Store: the people's levels are their tiles' and mine the
// mic's glow, so a room with people speaking renders the speakers' tiles and keeps the page and
// the chips; a change elsewhere in the Store renders neither; each change they show renders
// the one that shows it.
// Another room's page, looked at while I am in a room: an app opened there takes its stage, as
// it would in mine (the page shows an app to anyone in a voice room).
TEST_F(VoiceRoomProgram, AnotherRoomsPageShowsAnAppOpenedThere) {
  join_room();
  std::string other;
  for (const auto& c : store().communities)
    if (c.id == community)
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (ch.voice && ch.id != room && other.empty()) other = ch.id;
  ASSERT_FALSE(other.empty()) << "the community has one voice room";
  update([&](Store& s) { s.place = place::Channel{community, other}; });
  advance(600ms);
  ASSERT_TRUE(store().voice_session && store().voice_session->channel == room);
  ASSERT_FALSE(shows("ra-host"));
  update([&](Store& s) { s.apps.room_apps[other] = quiz_session("u-011"); });
  advance(600ms);
  EXPECT_TRUE(shows("ra-host")) << "the page kept its grid";
}

TEST_F(VoiceRoomProgram, TheRoomPageAndChipsFollowWhatTheyShowOfTheStore) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 3u);
  auto renders = [&] { return voice::room_view_renders(app); };
  // Frames drawn at one instant: the clock's ticks (the chips' seconds) stay out of the counts.
  auto settle = [&] {
    pump();
    win().draw_if_needed();
  };
  // Levels that move under two speakers and under my own microphone.
  auto levels = [&](int step) {
    std::vector<audio::PeerLevel> peers;
    for (const auto& id : others) {
      const bool on = id == others[0] || id == others[1];
      peers.push_back({id, on ? 0.3f + 0.1f * float(step % 5) : 0.f, 0.f, on, true});
    }
    fake::set_levels(store().engine(), std::move(peers), 0.2f + 0.1f * float(step % 5), true);
  };
  levels(0);
  advance(300ms);
  ASSERT_TRUE(shows("vr-mic-glow"));
  const voice::RoomViewRenders before = renders();
  const auto tiles_before = tile_renders();
  // The most views kept around their rendering tiles in one of the levels' frames (a frame with
  // nothing dirty takes the page over whole and keeps nothing around).
  size_t around = 0;
  for (int i = 1; i <= 6; ++i) {
    levels(i);
    for (int step = 0; step < 3; ++step) {
      app.advance_clock(33ms);
      pump();
      if (win().draw_if_needed()) around = std::max(around, main->kept_around_count());
    }
  }
  advance(1ms);
  EXPECT_NEAR(core.read(app).media.mic_level, 0.3f, 1e-4f) << "my level never reached the store";
  const auto tiles_after = tile_renders();
  EXPECT_GT(tiles_after.at(others[0]), tiles_before.at(others[0])) << "a speaker's tile is stale";
  EXPECT_GT(tiles_after.at(others[1]), tiles_before.at(others[1])) << "a speaker's tile is stale";
  for (size_t i = 2; i < others.size(); ++i)
    EXPECT_EQ(tiles_after.at(others[i]), tiles_before.at(others[i])) << others[i] << "'s silent tile rendered";
  EXPECT_EQ(renders().page, before.page) << "levels rendered the room page";
  EXPECT_GT(around, 0u) << "the page was not kept around its tiles";

  std::string elsewhere;
  for (const auto& c : store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.id != room && elsewhere.empty()) elsewhere = ch.id;
  ASSERT_FALSE(elsewhere.empty());
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case unrelated[] = {
      {"a message in another channel", [&] { update([&](Store& s) { test::message_in(s, elsewhere, others[0]); }); }},
      {"someone outside the room coming online", [&] { update([](Store& s) { test::stranger_online(s); }); }},
  };
  for (const Case& c : unrelated) {
    settle();
    const voice::RoomViewRenders n = renders();
    c.change();
    settle();
    EXPECT_EQ(renders().page, n.page) << c.what << " rendered the room page";
    EXPECT_EQ(renders().chips, n.chips) << c.what << " rendered the chips";
  }

  // What they show does render them (a digest that missed it would leave them stale).
  const std::string newcomer = "u-newcomer";
  struct Shown {
    const char* what;
    bool chips;  // else the page
    std::function<void()> change;
    std::function<bool()> shown;
  };
  const Shown shown[] = {
      {"someone's mute flag", false,
       [&] { update([&](Store& s) { s.frames.voice[room][others[2]].muted = true; }); },
       [&] { return voice::find_tile_view(app, others[2]) && voice::find_tile_view(app, others[2])->peek().in.flags.muted; }},
      {"someone joining", false,
       [&] { update([&](Store& s) { s.frames.voice[room][newcomer] = records::VoiceFlags{.at = 1'000'000}; }); },
       [&] { return shows("tile-" + newcomer); }},
      {"a screen shared", false,
       [&] { update([&](Store& s) { s.frames.voice[room][others[1]].screen = true; }); },
       [&] { return shows("si-" + others[1]); }},
      {"my camera locked or not", false,
       [&] { update([&](Store& s) { s.camera_starting = !s.camera_starting; }); },
       [] { return true; }},
      {"the room's name", false,
       [&] {
         update([&](Store& s) {
           for (auto& c : s.communities)
             for (auto& cat : c.categories)
               for (auto& ch : cat.channels)
                 if (ch.id == room) ch.name = "Sala Renomeada";
         });
       },
       [&] { return shows_text("Sala Renomeada"); }},
      {"the radio's track", true,
       [&] {
         update([&](Store& s) {
           auto& st = s.frames.rooms[room];
           if (!st.is_object()) st = boost::json::object{};
           st.as_object()["radio"] = boost::json::object{{"track", "garoa"}, {"playing", true}};
         });
       },
       [&] { return shows("vr-radio-chip") && shows_text("Garoa"); }},
      {"the gateway dropping", true,
       [&] { update([&](Store& s) { s.gateway_state = GatewayState::connecting; }); },
       [&] { return shows_text("Reconectando"); }},
  };
  for (const Shown& c : shown) {
    settle();
    const voice::RoomViewRenders n = renders();
    c.change();
    settle();
    if (c.chips)
      EXPECT_GT(renders().chips, n.chips) << c.what << " left the chips stale";
    else
      EXPECT_GT(renders().page, n.page) << c.what << " left the page stale";
    EXPECT_TRUE(c.shown()) << c.what << " is not shown";
  }
}

// A part open over the grid (the theater, a popover, the share picker, the radio panel): a level
// renders the speaker's tile and not the page, which is kept; what the part shows of the Store
// still renders it.
TEST_F(VoiceRoomProgram, AnOpenPartKeepsThePageThroughLevelsAndShowsItsChanges) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 3u);
  const std::string speaker = others[0], sharer = others[1];
  // A basic account in a public room: the camera is locked, the lock popover on offer.
  update([&](Store& s) {
    s.frames.voice[room][sharer].screen = true;
    s.account.account_info = account::ContaInfo{};
    records::Account acc;
    acc.id = s.my_id();
    acc.mode = "basico";
    s.account.account = acc;
    for (auto& c : s.communities)
      if (c.id == community) c.is_public = true;
  });
  const auto& video = store().engine().shared()->video;
  ASSERT_TRUE(fake::show_remote_frame(video, sharer, video::VideoSource::screen, 640, 360, 0xE0E020, 1));
  advance(300ms);
  auto page = [&] { return voice::room_view_renders(app).page; };
  auto speaker_renders = [&] { return tile_renders_of(speaker); };
  struct Case {
    const char* what;
    std::function<void()> open;
    std::string shown;
    std::function<void()> change;  // something the part shows; none: nothing to change
    std::function<bool()> changed;
    std::function<void()> close;
  };
  const std::string radio_by = store().user(store().my_id()).name + " colocou Órbita baixa";
  const Case cases[] = {
      {"the theater",
       [&] {
         win().click("si-" + sharer);
         advance(500ms);
         win().click("st-full-" + sharer);
       },
       "theater", [&] { update([&](Store& s) { s.frames.voice[room][sharer].screen = false; }); },
       [&] { return !shows("screen-" + sharer) && !shows("si-" + sharer); },
       clicker("theater-exit")},
      {"the lock popover", clicker("vr-cam"), "vr-lockpop",
       // The account record gone: no age to verify (and the camera no longer locked).
       [&] { update([&](Store& s) { s.account.account.reset(); }); }, [&] { return !shows("vr-verify"); },
       [&] { win().click("vr-title"); }},
      {"the more menu", clicker("vr-more"), "vr-morepop", [&] { may_start_polls(); }, [&] { return shows("mm-poll"); },
       clicker("vr-more")},
      {"the radio panel", menu_row("mm-radio"), "vol-music",
       [&] {
         update([&](Store& s) {
           s.frames.rooms[room] = boost::json::parse(R"({"radio":{"track":"orbita","by":")" + s.my_id() +
                                                     R"(","startedAt":)" + std::to_string(s.server_now_ms()) + "}}");
         });
       },
       [&] { return shows_text(radio_by); }, clicker("vp-close")},
      {"the microphone options", clicker("vr-caret"), "vr-micpop", nullptr, nullptr, clicker("vr-caret")},
      {"the reactions", menu_row("mm-react"), "vr-reactpop", nullptr, nullptr, [this] {
         win().click("vr-caret");
         advance(300ms);
         win().click("vr-caret");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    advance(700ms);  // entrances over
    ASSERT_TRUE(shows(c.shown));
    const uint64_t n = page(), tile = speaker_renders();
    for (int i = 0; i < 5; ++i) speak(others, speaker, 0.3f + 0.1f * float(i));
    speak(others, "", 0);
    EXPECT_GT(speaker_renders(), tile) << "the speaker's tile did not follow the level";
    // A notify of Core from the engine's threads may land among the steps.
    EXPECT_LE(page(), n + 1) << "levels rendered the room page";
    EXPECT_TRUE(shows(c.shown)) << "the part went while kept";
    if (c.change) {
      const uint64_t before = page();
      c.change();
      advance(300ms);
      EXPECT_GT(page(), before) << "what the part shows did not render the page";
      EXPECT_TRUE(c.changed()) << "the part shows a stale state";
    }
    c.close();
    advance(500ms);
    EXPECT_FALSE(shows(c.shown)) << "the closed part is still drawn";
  }
}

// A running focus session's chip: its clock icon lets the chips be kept, so frames the room builds
// for a speaker's level render the chips only at the texts' steps (the call's clock and the
// countdown each step once a second, at their own instants).
TEST_F(VoiceRoomProgram, ARunningFocusChipRendersTheChipsAtItsStepsAlone) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_FALSE(others.empty());
  update([&](Store& s) {
    s.frames.rooms[room] = boost::json::parse(R"({"focus":{"startedAt":)" + std::to_string(s.server_now_ms() - 60000) +
                                              R"(,"minutes":25}})");
  });
  advance(1200ms);
  ASSERT_TRUE(shows("vr-focus"));
  const voice::RoomViewRenders before = voice::room_view_renders(app);
  int frames = 0;
  for (int k = 0; k < 90; ++k) {
    fake::set_levels(store().engine(), {{others[0], 0.3f + 0.005f * float(k), 0.f, true, true}}, 0.f, false);
    app.advance_clock(33ms);
    pump();
    frames += win().draw_if_needed();
  }
  EXPECT_GE(frames, 45) << "the speaker's level brought no frames";
  const voice::RoomViewRenders after = voice::room_view_renders(app);
  // Three seconds: two steps a second, and one spare for a step at the edge.
  EXPECT_LE(after.chips, before.chips + 7) << "the chips rendered with the room's frames";
  EXPECT_GE(after.chips, before.chips + 3) << "the chips did not step";
  EXPECT_LE(after.page, before.page + 1);
}

// The poll composer open over the grid: a level renders the speaker's tile and a typed character
// the question's input, never the page; what the composer shows of the Store (an error) and, once
// it closes, what the poll card shows (a new vote's total) do render it.
TEST_F(VoiceRoomProgram, ThePollComposerKeepsThePageThroughLevelsAndTyping) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string speaker = others[0];
  auto page = [&] { return voice::room_view_renders(app).page; };
  may_start_polls();
  menu_row("mm-poll")();
  advance(700ms);
  ASSERT_TRUE(shows("poll-composer"));

  uint64_t n = page();
  const uint64_t tile = tile_renders_of(speaker);
  for (int i = 0; i < 5; ++i) speak(others, speaker, 0.3f + 0.1f * float(i));
  speak(others, "", 0);
  EXPECT_GT(tile_renders_of(speaker), tile) << "the speaker's tile did not follow the level";
  // A notify of Core from the engine's threads may land among the steps.
  EXPECT_LE(page(), n + 1) << "levels rendered the room page under the poll composer";

  win().click("poll-q");
  advance(100ms);
  n = page();
  win().type("Qual sala?");
  advance(100ms);
  EXPECT_TRUE(shows_text("Qual sala?")) << "the typed question is not drawn";
  EXPECT_EQ(page(), n) << "typing in the poll composer rendered the room page";

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shown;
  };
  const std::string question = "Pizza ou açaí?";
  auto poll = [&](int total) {
    return R"({"t":"poll","poll":{"id":"p-1","room":")" + room + R"(","by":")" + others[1] + R"(","question":")" +
           question + R"(","options":["Pizza","Açaí"],"counts":[)" + std::to_string(total) + R"(,0],"total":)" +
           std::to_string(total) + R"(,"open":true}})";
  };
  const Case cases[] = {
      {"the server refusing the poll",
       [&] { update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"poll:error","reason":"invalid"})")); }); },
       [&] { return shows("poll-error"); }},
      {"the composer closed", [&] { win().click("poll-cancel"); }, [&] { return !shows("poll-composer"); }},
      {"someone's poll", [&] { update([&](Store& s) { s.handle_frame(boost::json::parse(poll(1))); }); },
       [&] { return shows_text(question) && shows_text(voice::poll_footer(1, false)); }},
      {"a vote on it", [&] { update([&](Store& s) { s.handle_frame(boost::json::parse(poll(2))); }); },
       [&] { return shows_text(voice::poll_footer(2, false)); }},
  };
  for (const Case& c : cases) {
    n = page();
    c.change();
    advance(300ms);
    EXPECT_GT(page(), n) << c.what << " left the page stale";
    EXPECT_TRUE(c.shown()) << c.what << " is not shown";
  }
}

// What the page shows of the Store is walked once per change of the Store: the levels' steps
// (the media poll's, up to 30 a second) walk nothing, a notify of Core that changed the Store one
// walk, however the page renders for it.
TEST_F(VoiceRoomProgram, TheRoomsStoreShareIsWalkedOncePerChange) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 3u);
  auto walks = [&] { return voice::room_view_renders(app).store_walks; };
  auto changes = [&] { return voice::room_view_renders(app).store_changes; };
  const gui::EntityId view = voice::room_view_renders(app).view;
  uint64_t w = walks(), c = changes();
  for (int i = 0; i < 10; ++i) speak(others, others[i % 2], 0.3f + 0.05f * float(i));
  // About thirty steps; a notify of Core from the engine's threads may land among them.
  EXPECT_LE(changes() - c, 2u) << "level steps counted as changes of the Store";
  EXPECT_EQ(walks() - w, changes() - c) << "a level step walked the room's Store share";

  w = walks(), c = changes();
  const uint64_t pages = voice::room_view_renders(app).page;
  update([](Store&) {});
  update([&](Store& s) { s.frames.voice[room][others[2]].muted = true; });
  advance(200ms);
  update([&](Store& s) { s.frames.voice[room][others[2]].muted = false; });
  advance(200ms);
  EXPECT_GE(changes() - c, 3u);
  EXPECT_EQ(walks() - w, changes() - c) << "a change walked more than once";
  EXPECT_GE(voice::room_view_renders(app).page, pages + 2) << "the mute flag left the page stale";
  EXPECT_EQ(voice::room_view_renders(app).view, view) << "the page was made anew: its counts start over";
}

// The empty room's "Called" mark lapses when the call-in may be asked again, on a kept page that
// nothing notifies meanwhile.
TEST_F(VoiceRoomProgram, TheCalledMarkLapsesOnAKeptPage) {
  join_room();
  quiet_room();
  alone(true);
  ASSERT_TRUE(shows("vr-call-in"));
  win().click("vr-call-in");
  advance(300ms);
  ASSERT_TRUE(shows_text("Chamados"));
  const uint64_t page = voice::room_view_renders(app).page;
  for (int i = 0; i < 60; ++i) {
    app.advance_clock(10s);
    pump();
    win().draw_if_needed();
  }
  advance(100ms);
  EXPECT_TRUE(shows_text("Chamar")) << "the mark outlived the call-in's gap";
  EXPECT_FALSE(shows_text("Chamados"));
  EXPECT_LE(voice::room_view_renders(app).page, page + 3) << "the page rendered for the wait";
}

// An ended poll's result card lapses by the clock alone: people talking meanwhile (the media
// poll's steps, which change nothing of the Store) must not keep it up past its time.
TEST_F(VoiceRoomProgram, AnEndedPollsResultLapsesWhilePeopleTalk) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  const std::string question = "Pizza ou açaí?";
  may_start_polls();
  update([&](Store& s) {
    const int64_t closed = s.server_now_ms() - store::kPollResultLastsMs + 2000;
    s.handle_frame(boost::json::parse(R"({"t":"poll","poll":{"id":"p-9","room":")" + room + R"(","by":")" + others[1] +
                                      R"(","question":")" + question +
                                      R"(","options":["Pizza","Açaí"],"counts":[2,1],"total":3,"open":false,"closedAt":)" +
                                      std::to_string(closed) + "}}"));
  });
  advance(300ms);
  ASSERT_TRUE(shows_text(question)) << "the ended poll's result is not shown";
  for (int i = 0; i < 30; ++i) speak(others, others[i % 2], 0.3f + 0.01f * float(i));
  advance(100ms);
  EXPECT_FALSE(shows_text(question)) << "the result outlived its time on a kept page";
}

// The scripted media plays the room itself and refuses the engine's threads on purpose: a
// refusal by design is no error, so the demo's start and a join log none for them.
class ScriptedMediaLog : public VoiceRoomProgram {
 protected:
  ScriptedMediaLog() { manual_start = true; }
};

TEST_F(ScriptedMediaLog, TheRefusedThreadsLogNoError) {
  ::testing::internal::CaptureStdout();
  log::set_filter(*log::Filter::parse("error"));
  start();
  if (!HasFatalFailure()) join_room();
  log::error("zuna_app::test", "fim da captura");
  log::flush();
  log::set_filter(log::Filter::default_filter());
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(out.find("fim da captura"), std::string::npos) << "the log does not reach the capture";
  EXPECT_EQ(out.find("não iniciou"), std::string::npos) << out;
}

// Someone whose card names no picture is drawn as the character the rail, the sidebar and the
// chat pick for them, never as the landscape standing in for a missing picture.
TEST_F(VoiceRoomProgram, APersonWithoutAPictureShowsTheirCharacterInTheirTile) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_FALSE(others.empty());
  const std::string who = others[0];
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"presence:batch","add":[{"id":")" + who + R"(","name":"Sem Foto","photo":""}]})"));
  });
  advance(300ms);
  ASSERT_FALSE(store().user(who).photo);
  EXPECT_TRUE(draws_character(win().bounds_of("tv-avatar-" + who), who)) << "the tile";
}

// The same face on the cards that name a person: the rail's voice card and an incoming call.
TEST_F(VoiceRoomProgram, APersonWithoutAPictureShowsTheirCharacterOnTheirCards) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  std::string who;
  for (const auto& id : trilho::voice_people_of(store(), community, 5).ids)
    if (who.empty() && std::ranges::find(others, id) != others.end()) who = id;
  ASSERT_FALSE(who.empty());
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"presence:batch","add":[{"id":")" + who + R"(","name":"Sem Foto","photo":""}]})"));
  });
  advance(300ms);
  struct Site {
    const char* name;
    std::function<std::string()> open;
  };
  const Site sites[] = {
      {"the rail's voice card",
       [&] {
         update([&](Store& s) { s.community_voice_counts[community] = 6; });
         win().move_to("guild-" + community);
         advance(1500ms);
         return "rvt-face-" + who;
       }},
      {"the incoming call",
       [&] {
         update([&](Store& s) { s.call = store::CallRecord{.peer = who, .peer_name = "Sem Foto", .room = "dm-room"}; });
         advance(300ms);
         return std::string("in-card");
       }},
  };
  for (const Site& site : sites) {
    const std::string id = site.open();
    ASSERT_TRUE(shows(id)) << site.name;
    EXPECT_TRUE(draws_character(win().bounds_of(id), who)) << site.name;
  }
}

// A quick reaction's banner row plays once: back in the room after it has ended (from a text
// channel, by the voice card), the row does not play again over the room and its poll.
TEST_F(VoiceRoomProgram, AnEndedReactionBannerDoesNotPlayAgainOnReturn) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_FALSE(others.empty());
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"vfx","room":")" + room + R"(","by":")" + others[0] + R"(","key":"amei"})"));
  });
  advance(300ms);
  const std::string row = "fx-" + std::to_string(store().live.burst_seq) + "-1";
  ASSERT_TRUE(shows(row));
  advance(3000ms);
  ASSERT_FALSE(open_text_channel().empty());
  ASSERT_TRUE(shows("voice-dock"));
  win().click("voice-dock");
  advance(300ms);
  ASSERT_TRUE(shows("tile-" + others[0]));
  EXPECT_FALSE(shows(row)) << "the ended banner played again";
  // A new reaction still shows.
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"vfx","room":")" + room + R"(","by":")" + others[0] + R"(","key":"amei"})"));
  });
  advance(300ms);
  EXPECT_TRUE(shows("fx-" + std::to_string(store().live.burst_seq) + "-1"));
}

TEST_F(VoiceRoomProgram, EnterInTheRoomStatusSendsItAndGivesTheKeysBackToPushToTalk) {
  join_room();
  update([](Store& s) { s.prefs.push_to_talk = true; });
  advance(100ms);
  auto sent = [&] {
    size_t n = 0;
    for (const auto& f : server->frames()) n += f.find("\"status\":\"no ar\"") != std::string::npos;
    return n;
  };
  win().click("vr-status");
  win().type("no ar");
  win().press("enter");
  advance(100ms);
  ASSERT_TRUE(wait_until([&] { return sent() >= 1; })) << "the status was not sent";
  EXPECT_TRUE(shell().focus.is_focused(*main)) << "the root did not get the keyboard focus back";

  const std::string before = shell().channel_status_input.read(app).text();
  const auto space = *gui::Keystroke::parse("space");
  main->dispatch_key_down({space, false, " "});
  EXPECT_EQ(shell::ptt_gate(store()), 2) << "push-to-talk did not open on the first space";
  main->dispatch_key_up({space});
  EXPECT_EQ(shell::ptt_gate(store()), 1);
  EXPECT_EQ(shell().channel_status_input.read(app).text(), before) << "the space was typed into the field";
}

TEST_F(VoiceRoomProgram, WatchingAScreenAsksForItsSoundAndPutsTheSharerLast) {
  join_room();
  const std::vector<std::string> others = quiet_room();
  ASSERT_GE(others.size(), 2u);
  update([&](Store& s) {
    s.frames.voice[room][others[0]].screen = true;
    s.frames.voice[room][others[1]].screen = true;
  });
  advance(300ms);
  std::vector<uint8_t> asked;
  store::sfx_requests() = [&](uint8_t k) { asked.push_back(k); };
  win().click("si-" + others[1]);
  win().click("si-" + others[0]);
  store::sfx_requests() = {};
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 15), 2);
  const auto watched = voice::with_voice_ui([](voice::VoiceUiState& u) { return u.watched_screens; });
  ASSERT_FALSE(watched.empty());
  EXPECT_EQ(watched.back(), others[0]);
}

// The bar's inset top highlight, and the room below it: 26 px in a room, 16 px in a call.
TEST_F(VoiceRoomProgram, TheControlBarCarriesItsInsetHighlightAndItsBottomRoom) {
  join_room();
  const gui::Bounds bar = *win().bounds("vr-bar-" + room);
  bool inset = false;
  for (const auto& p : prims())
    if (const auto* sh = std::get_if<gui::ShadowPrim>(&p); sh && sh->bounds == bar && sh->shadow.inset)
      inset = sh->shadow.offset.y == 1 && std::abs(sh->shadow.color.a - 0.08f) < 1e-3;
  EXPECT_TRUE(inset) << "no inset white highlight one pixel down on the bar";
  const gui::Bounds page = *win().bounds("voice-room-" + room);
  // The page's own bottom padding (22 px) and the bar's 26 px.
  EXPECT_NEAR(page.bottom() - bar.bottom(), 22.f + 26.f, 0.5f);
}

}  // namespace
}  // namespace zuna
