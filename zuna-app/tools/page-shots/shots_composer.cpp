// The composer's and the hosted chats' newer shots: the chat's pictures, PDF and custom emojis
// from the demo session, a picture chip with its thumbnail, a code share with its picture, the
// assistant's pop and cards, the voice room's compact chat and an author name under the
// pointer. The session's files are decoded here and handed to the caches, since no server
// answers the shots.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <thread>

#include <boost/json.hpp>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/images/load.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kRust = "c-0000000001/rust";
constexpr const char* kGeral = "c-0000000001/geral";
constexpr const char* kRoot = "http://127.0.0.1:9";  // what the demo reads "{{@base}}" as

// The session's pictures: custom emojis into the upload table, every other one into `cache`
// under its URL, as a load from the backend would leave them.
void serve_session_pictures(images::Cache& cache) {
  for (const auto& r : demo::session().at("http").as_array()) {
    const auto& o = r.as_object();
    const auto* b = o.if_contains("body_base64");
    const auto* type = o.if_contains("content_type");
    if (!b || !type || !type->as_string().starts_with("image/")) continue;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(std::string(b->as_string())));
    auto ready = images::decode(std::string_view(bytes.constData(), size_t(bytes.size())), 960, nullptr);
    if (!ready) continue;
    const std::string path(o.at("path").as_string());
    if (path.starts_with("/f/")) {
      ui::UploadedImages::current().put(path.substr(3, 32), ready->image);
      continue;
    }
    cache.insert(kRoot + path, images::Entry{std::move(*ready)});
  }
}

// The channel from the rail and the room list, its pictures loaded as from the backend.
void open_rust(demo::Demo& d) {
  paths::enter(d, kCommunity, kRust);
  d.shell_state().chat.update(d.app, [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    serve_session_pictures(v.images);
    cx.notify();
  });
  d.advance(std::chrono::milliseconds(100));
}

std::filesystem::path picture_file(const char* name, QColor a, QColor b) {
  const auto dir = std::filesystem::temp_directory_path() / "zuna-shot-files";
  std::filesystem::create_directories(dir);
  QImage img(360, 240, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const float t = float(y) / float(img.height());
      img.setPixelColor(x, y, QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                               a.blueF() + (b.blueF() - a.blueF()) * t));
    }
  const auto path = dir / name;
  img.save(QString::fromStdString(path.string()), "PNG");
  return path;
}

// `channel` open in the shell, with `also` in the frame.
std::function<std::string(demo::Demo&)> in_channel(std::string channel, std::string also = "messages") {
  return [channel, also](demo::Demo& d) {
    const auto* at = std::get_if<place::Channel>(&d.store().place);
    if (!at || at->channel != channel) return channel + " is not open";
    return paths::shows(also)(d);
  };
}

// Waits (fake clock and real loads) until `done` or about 3 s.
template <class F>
void settle_until(demo::Demo& d, F done) {
  for (int i = 0; i < 300 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d.advance(std::chrono::milliseconds(10));
  }
}

// The companion editor's request as its bridge hands it to the program; the reply line goes
// back to the editor.
void editor_shares(demo::Demo& d, boost::json::object request) {
  auto [tx, rx] = channel<std::string>();
  code_link::dispatch_bridge_message(d.app, launch::Editor{boost::json::value(std::move(request)), std::move(tx)});
  d.advance(std::chrono::milliseconds(300));
}

}  // namespace

void add_composer_shots(ShotList& list) {
  list.push_back(beside_ci({"chat-media", [](demo::Demo& d) { open_rust(d); }, std::chrono::milliseconds(900), {},
                            in_channel(kRust)}));
  list.push_back(beside_ci({"chat-author-hover", [](demo::Demo& d) {
                              open_rust(d);
                              paths::reveal(d, "messages", "g-nm-m-rust-cafe");
                              paths::hover(d, "g-nm-m-rust-cafe", std::chrono::milliseconds(100));
                            }, std::chrono::milliseconds(900), {}, in_channel(kRust, "g-nm-m-rust-cafe")}));
  // A picture dragged in from the file manager onto the open channel.
  list.push_back(beside_ci({"composer-picture-chip", [](demo::Demo& d) {
                    const auto pic = picture_file("feira.png", QColor(255, 170, 90), QColor(120, 60, 140));
                    paths::enter(d, kCommunity, kGeral);
                    paths::drop_files(d, "messages", {pic.string()});
                    settle_until(d, [&] { return d.window->bounds("att-thumb-0").has_value(); });
                  }, std::chrono::milliseconds(900), {}, in_channel(kGeral, "att-thumb-0")}));
  // The editor's share request with its picture, over the open channel.
  list.push_back(beside_ci({"code-share-picture", [](demo::Demo& d) {
                    const auto pic = picture_file("mapa.png", QColor(208, 244, 236), QColor(20, 120, 190));
                    paths::enter(d, kCommunity, kGeral);
                    editor_shares(d, {{"t", "share.open"},
                                      {"sub", "sub-demo"},
                                      {"title", "Mapa das feiras"},
                                      {"text", "Terminei o mapa das feiras livres do Recife!"},
                                      {"url", "https://feiras.example"},
                                      {"image", pic.string()}});
                    settle_until(d, [&] { return d.window->bounds("share-picture").has_value(); });
                  }, std::chrono::milliseconds(900), {}, in_channel(kGeral, "share-picture")}));
  // The assistant asked from the composer by its command, its answer (the demo's closed port
  // refuses the question first; the assistant's answer then comes through the same handler),
  // and the assistant's pop over the composer.
  list.push_back(beside_ci({"composer-assistant", [](demo::Demo& d) {
                    paths::token_answer(d);
                    paths::enter(d, kCommunity, kGeral);
                    paths::click(d, "composer-input", std::chrono::milliseconds(100));
                    paths::type(d, "/tavro quais eventos tem essa semana?", std::chrono::milliseconds(100));
                    paths::press(d, "enter");
                    const auto answered = [&] {
                      const auto& r = d.store().apps.ai_replies;
                      return !r.empty() && r.back().state != apps::AiState::Waiting;
                    };
                    paths::wait_real(d, answered);
                    const auto& replies = d.store().apps.ai_replies;
                    const std::string id = replies.empty() ? std::string() : replies.back().request_id;
                    d.update([&](Store& s) {
                      s.on_apps_reply(apps::AppsResult{
                          apps::AppsRequest{apps::AppsRequest::Assistant, 0, id},
                          boost::json::parse(R"({"texto":"Tem o Meetup de Rust no sábado, às 15h, e a roda de carreira na quarta à noite.","uso":{"mensagens_hoje":12,"limite_dia":40}})"),
                          200});
                    });
                    paths::click(d, "tavro", std::chrono::milliseconds(300));
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    const auto& replies = d.store().apps.ai_replies;
                    if (replies.empty() || replies.back().state != apps::AiState::Shown) return std::string("no answer shown");
                    std::string missing = in_channel(kGeral, "tavro-pop")(d);
                    return missing.empty() ? paths::shows("iap-" + replies.back().request_id)(d) : missing;
                  }}));
  // The room joined from its row in the room list, then its chat by the keystroke.
  list.push_back(beside_ci({"room-chat", [](demo::Demo& d) {
                    const std::string room = std::string(kCommunity) + "/sala-de-estar";
                    paths::enter(d, kCommunity, room);
                    d.advance(std::chrono::milliseconds(500));
                    // The room's chat as the server sends it: three messages, one the user's own.
                    const int64_t now = d.store().clock().wall_ms();
                    const char* lines[] = {"Alguém ouvindo a rádio?", "Tô sim, que som bom", "Bora pro próximo tema da roda"};
                    for (int i = 0; i < 3; ++i) {
                      boost::json::object msg{{"id", "m-sala-" + std::to_string(i)},
                                              {"author", i == 1 ? std::string("u-demo") : "u-00" + std::to_string(i + 1)},
                                              {"text", lines[i]},
                                              {"at", now - (3 - i) * 60'000}};
                      d.update([&](Store& s) {
                        s.handle_frame(boost::json::value(boost::json::object{{"t", "msg"}, {"channel", room}, {"msg", msg}}));
                      });
                    }
                    paths::press(d, "ctrl-shift-c");
                  }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                    std::string missing = paths::shows("vr-chat-panel")(d);
                    return missing.empty() ? paths::shows_text("Bora pro próximo tema da roda")(d) : missing;
                  }}));
}

}  // namespace zuna::shots
