// The chat pane in the program as it runs (`test::ProgramFixture`): its views, a channel seeded
// with messages of its own, frames through the Store's own handler, and a wait for what the
// session still loads before a test counts renders.
#pragma once

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna::test {

class ChatProgram : public ProgramFixture {
 protected:
  const chat::ChatView& chat() { return shell().chat.read(app); }
  const composer::Composer& composer() { return chat().composer.read(app); }
  const chat::TypingLine& typing() { return chat().typing.read(app); }

  // A frame as the gateway would deliver it, and the frames it asks for.
  void frame(const boost::json::object& f) {
    update([&](Store& s) { s.handle_frame(f); });
    advance(std::chrono::milliseconds(100));
  }
  // Puts `n` messages in `key` in place of its history (`make(i, now)` writes message i), the
  // history's start reached so nothing pages in.
  void seed(const std::string& key, size_t n, const std::function<records::Msg(size_t, int64_t)>& make) {
    update([&](Store& s) {
      auto& list = s.messages[key];
      list.clear();
      const int64_t now = s.clock().wall_ms();
      for (size_t i = 0; i < n; ++i) list.push_back(make(i, now));
      s.frames.history_start_reached.insert(key);
      s.bump_rev(key);
    });
  }
  // Down to the newest message, as the jump button goes (a channel opens at its first unread).
  void jump_to_latest() {
    shell().chat.update(app, [](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { v.jump_to_latest(cx); });
    advance(std::chrono::milliseconds(300));
  }
  // Lets what the session still loads land: the authors' photos come over HTTP on real
  // threads, and each renders the rows that show it.
  void settle() {
    using namespace std::chrono_literals;
    uint64_t last = ~uint64_t{0};
    for (int i = 0, still = 0; i < 80 && still < 5; ++i) {
      std::this_thread::sleep_for(20ms);
      advance(100ms);
      const uint64_t now = chat().renders + chat().row_renders;
      still = now == last ? still + 1 : 0;
      last = now;
    }
    // Once more with everything landed: a notify of Core and a render of the pane, so the
    // counts after it are the test's alone (a photo that landed between renders moves every
    // row's context, and the digest follows the users the last render showed).
    update([](Store&) {});
    shell().chat.update(app, [](chat::ChatView&, gui::Context<chat::ChatView>& cx) { cx.notify(); });
    advance(100ms);
  }
};

}  // namespace zuna::test
