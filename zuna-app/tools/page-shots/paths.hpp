// The user's own path to a view: clicks on element ids and keys on the real shell's window,
// each followed by the time the app needs to answer, and what the path must have opened.
// Shots built from these never set a route, a place or a modal themselves.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/account/events.hpp"
#include "zuna-core/src/store/conta.hpp"

namespace zuna::shots::paths {

inline constexpr std::chrono::milliseconds kStep{400};

// False (the path stops) when the element is not in the frame: a missing button is a dead one.
inline bool click(demo::Demo& d, const std::string& id, std::chrono::milliseconds after = kStep) {
  d.window->draw_if_needed();
  if (!d.window->bounds(id)) return false;
  d.window->click(id);
  d.advance(after);
  return true;
}

// Scrolls the scrolling `list` as the wheel does until `id` lies inside it (down while a list
// that lays out only its visible rows has not reached it); false when either is not found.
inline bool reveal(demo::Demo& d, const std::string& list, const std::string& id) {
  for (int i = 0; i < 60; ++i) {
    d.window->draw_if_needed();
    const auto b = d.window->bounds(id);
    const auto box = d.window->bounds(list);
    if (!box) return false;
    if (!b) {
      d.window->scroll(list, {0, 120.f});
      d.advance(std::chrono::milliseconds(20));
      continue;
    }
    if (b->top() >= box->top() && b->bottom() <= box->bottom()) return true;
    d.window->scroll(list, {0, b->top() < box->top() ? -60.f : 60.f});
    d.advance(std::chrono::milliseconds(20));
  }
  return false;
}

inline bool hover(demo::Demo& d, const std::string& id, std::chrono::milliseconds after = kStep) {
  d.window->draw_if_needed();
  if (!d.window->bounds(id)) return false;
  d.window->move_to(id);
  d.advance(after);
  return true;
}

inline void press(demo::Demo& d, std::string_view keystroke, std::chrono::milliseconds after = kStep) {
  d.window->press(keystroke);
  d.advance(after);
}

inline void type(demo::Demo& d, std::string_view text, std::chrono::milliseconds after = kStep) {
  d.window->type(text);
  d.advance(after);
}

// The community's tile in the rail (scrolled into view), then the channel's row in its room
// list when one is named.
inline bool enter(demo::Demo& d, const std::string& community, const std::string& channel = {}) {
  reveal(d, "rail-list", "guild-" + community);
  if (!click(d, "guild-" + community)) return false;
  return channel.empty() || click(d, "ch-" + channel);
}

// The community's header menu (its banner's title), then the menu's row `row`.
inline bool community_menu(demo::Demo& d, const std::string& community, const std::string& row) {
  if (!enter(d, community, community + "/geral")) return false;
  d.advance(std::chrono::milliseconds(300));
  return click(d, "banner-text", std::chrono::milliseconds(300)) && click(d, row);
}

// The settings' key, then the page's row in the settings menu.
inline void settings_page(demo::Demo& d, uint8_t page) {
  static constexpr const char* kRows[] = {"user", "mic", "volume-2", "radio", "key-round", "lock", "settings-2"};
  press(d, "ctrl-,");
  if (page != 0 && page < std::size(kRows)) click(d, std::string("st-") + kRows[page]);
}

// What a shot's path opened: the element `id` in the frame.
inline std::function<std::string(demo::Demo&)> shows(std::string id) {
  return [id = std::move(id)](demo::Demo& d) {
    d.window->draw_if_needed();
    return d.window->bounds(id) ? std::string() : "no \"" + id + "\" in the frame";
  };
}

// Every one of `ids` in the frame.
inline std::function<std::string(demo::Demo&)> shows_all(std::vector<std::string> ids) {
  return [ids = std::move(ids)](demo::Demo& d) {
    d.window->draw_if_needed();
    std::string missing;
    for (const auto& id : ids)
      if (!d.window->bounds(id)) missing += (missing.empty() ? "no \"" : ", \"") + id + "\"";
    return missing.empty() ? missing : missing + " in the frame";
  };
}

// The modal of kind `kind` (its frame, "modal-in-" + kind), with `inside` in it when named.
inline std::function<std::string(demo::Demo&)> modal(std::string kind, std::string inside = {}) {
  return [kind = std::move(kind), inside = std::move(inside)](demo::Demo& d) {
    std::string missing = shows("modal-in-" + kind)(d);
    if (missing.empty() && !inside.empty()) missing = shows(inside)(d);
    return missing;
  };
}

// The settings modal on `page`.
inline std::function<std::string(demo::Demo&)> on_settings_page(uint8_t page) {
  return [page](demo::Demo& d) {
    const auto& modal = d.shell_state().modal;
    const auto* st = modal ? modal->as<Modal::Settings>() : nullptr;
    if (!st) return std::string("no settings modal");
    if (st->page != page) return "the settings show page " + std::to_string(st->page);
    return shows("st-content")(d);
  };
}

// The text `text` drawn in the frame.
inline std::function<std::string(demo::Demo&)> shows_text(std::string text) {
  return [text = std::move(text)](demo::Demo& d) {
    return d.shows_text(text) ? std::string() : "no text \"" + text + "\" drawn";
  };
}

// Files dragged in from the file manager and let go over the element `id`; false when it is
// not in the frame.
inline bool drop_files(demo::Demo& d, const std::string& id, const std::vector<std::string>& files,
                       std::chrono::milliseconds after = kStep) {
  d.window->draw_if_needed();
  const auto b = d.window->bounds(id);
  if (!b) return false;
  gui::Window& w = d.window->window();
  const gui::Point at = b->center();
  w.dispatch_external_drag({gui::ExternalDragEvent::Enter, at, files.size(), files});
  w.dispatch_external_drag({gui::ExternalDragEvent::Move, {at.x + 5, at.y + 5}, files.size(), {}});
  d.advance(std::chrono::milliseconds(200));
  w.dispatch_external_drag({gui::ExternalDragEvent::Drop, {at.x + 5, at.y + 5}, files.size(), files});
  d.advance(after);
  return true;
}

// Files dragged in from the desktop and held over the window's point `at`, as the platform
// delivers the drag: its enter, then a move.
inline void drag_files(demo::Demo& d, const std::vector<std::string>& files, gui::Point at = {700, 450},
                       std::chrono::milliseconds after = kStep) {
  auto& w = d.window->window();
  w.dispatch_external_drag({gui::ExternalDragEvent::Enter, at, files.size(), files});
  w.dispatch_external_drag({gui::ExternalDragEvent::Move, at, files.size(), {}});
  d.advance(after);
}

// The notice queue's first toast, titled `title`, in the frame.
inline std::function<std::string(demo::Demo&)> toast(std::string title) {
  return [title = std::move(title)](demo::Demo& d) {
    const auto& queue = d.store().notices.queue();
    if (queue.empty()) return std::string("no toast");
    if (queue.front().title != title) return "the toast reads \"" + queue.front().title + "\"";
    return shows("toast-" + std::to_string(queue.front().id))(d);
  };
}

// The server's "account" frame: `fields` (a JSON object's text) over the account the welcome
// carried, as the store merges it.
inline void account_frame(demo::Demo& d, std::string_view fields) {
  boost::json::object f = boost::json::parse(fields).as_object();
  f["t"] = "account";
  d.update([&](Store& s) { s.handle_frame(f); });
}

// The server's marketplace state ("fanu:state"), `state` the text of its fields.
inline void market_state(demo::Demo& d, std::string_view state) {
  boost::json::object f = boost::json::parse(state).as_object();
  f["t"] = "fanu:state";
  d.update([&](Store& s) { s.handle_frame(f); });
}

// The account server's 200 answer `body` to the store's request of `kind`, through the store's
// account reply handler (the demo has no account server: the request itself fails unanswered).
inline void account_reply(demo::Demo& d, account::ApiKind kind, std::string_view body) {
  d.update([&](Store& s) {
    store::handle_account_event(
        s, account::ev::ApiReply{s.account.account_generation, account::Reply{200, boost::json::parse(body)},
                                 account::ApiRequestKind{kind, {}}});
  });
}

// The server's "community" frame for one community that changed: the record the demo's welcome
// carried for `id`, edited by `edit`, played through the store's frame handler.
inline void community_changed(demo::Demo& d, const std::string& id, const std::function<void(boost::json::object&)>& edit) {
  // The session keeps the welcome's communities in its state.
  for (const auto& [key, c] : demo::session().at("state").at("home").as_object()) {
    if (key != id) continue;
    boost::json::object rec = c.as_object();
    edit(rec);
    d.update([&](Store& s) {
      s.handle_frame(boost::json::value(boost::json::object{{"t", "community"}, {"community", std::move(rec)}}));
    });
    return;
  }
}

// The account server's token answer (the demo session's token route) as the token refresh
// hands it over: the account requests that need a token (rankings, GitHub) go out after it.
inline void token_answer(demo::Demo& d) {
  const boost::json::value body = boost::json::parse(demo::http_body("POST", "/api/zuna/token").value_or("{}"));
  const auto& o = body.as_object();
  account::RefreshResult::Ok ok{std::string(o.at("access_token").as_string()), o.at("expires_in").to_number<uint64_t>(),
                                o.at("conta")};
  d.update([&](Store& s) {
    store::handle_account_event(s, account::ev::Refreshed{s.account.account_generation, account::RefreshResult{ok}});
  });
}

// Real time, up to `limit_ms`, for answers from outside the fake clock (a refused request to the
// demo's closed port) until `done` holds.
inline bool wait_real(demo::Demo& d, const std::function<bool()>& done, int limit_ms = 3000) {
  for (int i = 0; i < limit_ms / 5 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    d.pump();
  }
  d.advance(std::chrono::milliseconds(50));
  return done();
}

}  // namespace zuna::shots::paths
