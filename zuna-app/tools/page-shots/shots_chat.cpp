// The chat view's shots: a busy channel with a hovered row, its toolbar and the community emoji
// panel, a direct conversation's start, a coding peer's header, the owner's checklist and the
// welcome hero, each drawn alone at the window's size; then the shell with a channel open and
// the composer's faces, pops and chips in the shell.
#include <fstream>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// Opens `key` in a chat view of its own window; `then` runs on the view once it is open.
void show_chat(demo::Demo& d, std::string key,
               std::function<void(chat::ChatView&, gui::Context<chat::ChatView>&)> then = {}) {
  auto view = chat::ChatView::create(d.core, d.app);
  d.window.reset();
  d.window = d.t.open_window({1400, 900}, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  view.update(d.app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
    v.open_conversation(key, &d.window->window(), cx);
  });
  d.advance(std::chrono::milliseconds(100));
  if (then) {
    view.update(d.app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { then(v, cx); });
    d.advance(std::chrono::milliseconds(100));
  }
}

std::string first_channel_of(demo::Demo& d, size_t community) {
  const auto& list = d.store().frames.communities;
  if (community >= list.size() || list[community].channels.empty()) return {};
  return list[community].channels.front().id;
}

std::string community_named(demo::Demo& d, std::string_view name) {
  for (const auto& c : d.store().frames.communities)
    if (c.name == name && !c.channels.empty()) return c.channels.front().id;
  return {};
}

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kGeral = "c-0000000001/geral";

store::Community& first_community(Store& s) {
  for (auto& c : s.communities)
    if (c.id == kCommunity) return c;
  return s.communities.front();
}

// The normal shell on #geral of the first community; `then` runs on its composer.
void shell_chat(demo::Demo& d, std::function<void(composer::Composer&, gui::Context<composer::Composer>&)> then = {}) {
  d.update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
  d.advance(std::chrono::milliseconds(100));
  if (!then) return;
  auto comp = d.shell_state().chat.read(d.app).composer;
  comp.update(d.app, [&](composer::Composer& c, gui::Context<composer::Composer>& cx) { then(c, cx); });
  d.advance(std::chrono::milliseconds(100));
}

void type_into(composer::Composer& c, gui::Context<composer::Composer>& cx, std::string text) {
  c.input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
    t.set_text(text, tcx);
    t.select(text.size(), text.size(), tcx);
    tcx.emit(gui::TextInputChange{});
  });
}

}  // namespace

void add_chat_shots(ShotList& list) {
  list.push_back({"chat-busy", [](demo::Demo& d) {
                    const std::string key = first_channel_of(d, 0);
                    d.update([&](Store& s) {
                      // Custom emojis of the community for the panel.
                      for (auto& c : s.communities)
                        if (key.starts_with(c.id + "/"))
                          c.emojis = {{"e1", "fogo", ""}, {"e2", "festa", ""}, {"e3", "cafe", ""}};
                    });
                    show_chat(d, key, [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) {
                      v.set_row_state("m-geral-r", true, std::nullopt, cx);
                      v.open_panel = "m-geral-r";
                    });
                  }});
  list.push_back({"chat-dm-start", [](demo::Demo& d) {
                    show_chat(d, d.store().dm_channel_id("u-020"));
                  }});
  list.push_back({"chat-dm-coder", [](demo::Demo& d) {
                    std::string peer;
                    for (const auto& [id, u] : d.store().frames.presence)
                      if (u.activity && u.activity->app == "code") peer = id;
                    show_chat(d, d.store().dm_channel_id(peer));
                  }});
  list.push_back({"chat-checklist", [](demo::Demo& d) { show_chat(d, community_named(d, "Oficina da Luana")); }});
  list.push_back({"chat-hero", [](demo::Demo& d) {
                    show_chat(d, first_channel_of(d, 1), [](chat::ChatView& v, gui::Context<chat::ChatView>&) {
                      v.list.set_pinned_to_end(false);
                      v.list.scroll_to({0, 0});
                    });
                  }});
  list.push_back({"chat-shell", [](demo::Demo& d) { shell_chat(d); }});
  list.push_back({"composer-mention", [](demo::Demo& d) {
                    shell_chat(d, [](composer::Composer& c, gui::Context<composer::Composer>& cx) {
                      type_into(c, cx, "Valeu @");
                      c.mention_index = 1;
                    });
                  }});
  list.push_back({"composer-chips", [](demo::Demo& d) {
                    const auto dir = std::filesystem::temp_directory_path() / "zuna-shot-files";
                    std::filesystem::create_directories(dir);
                    std::vector<std::filesystem::path> paths;
                    for (auto [name, bytes] : {std::pair{"relatorio.pdf", 1'499'999}, std::pair{"notas.txt", 400}}) {
                      std::ofstream(dir / name) << std::string(static_cast<size_t>(bytes), 'x');
                      paths.push_back(dir / name);
                    }
                    shell_chat(d, [paths](composer::Composer& c, gui::Context<composer::Composer>& cx) {
                      c.add_files(paths, nullptr, cx);
                      c.reply = composer::ReplyTarget{"m-geral-q", "u-000"};
                      type_into(c, cx, "Seguem os arquivos");
                      c.emoji_open = true;
                    });
                  }});
  list.push_back({"composer-rules", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      auto& c = first_community(s);
                      c.rules = "1. Respeito sempre.\n2. Nada de spam ou divulgação sem combinar.\n3. Vagas só no #vagas.";
                      c.rulesAccept = true;
                      c.rulesAt = s.clock().wall_ms();
                      c.rulesAccepted = 0;
                      c.owner = "u-000";
                      c.roles.erase("u-demo");
                    });
                    shell_chat(d);
                  }});
  list.push_back({"composer-timeout", [](demo::Demo& d) {
                    d.update([](Store& s) { first_community(s).timeouts["u-demo"] = s.clock().wall_ms() + 30 * 60'000; });
                    shell_chat(d);
                  }});
  list.push_back({"code-share", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      s.apps.code_share = apps::CodeShare{"Mapa das feiras", "Terminei o mapa das feiras livres do Recife!",
                                                          "https://feiras.example", std::nullopt, ++s.apps.code_share_counter};
                    });
                    shell_chat(d);
                  }});
  list.push_back({"composer-dm-closed", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      s.closed_dms["u-020"] = true;
                      s.place = place::Dm{"u-020"};
                    });
                    d.advance(std::chrono::milliseconds(100));
                  }});
}

}  // namespace zuna::shots
