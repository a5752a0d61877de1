// The form that turns one published creation into an app draft (name, description, age rating,
// maximum people), the draft state after saving (try it in the room, send it for review behind
// the publish gate), and the small card picture of a creation.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
}

namespace zuna::apps {

inline constexpr size_t kDefaultNameChars = 60;
inline constexpr uint32_t kMaxPeople = 25;

// The first `max` characters (not bytes) of UTF-8 text.
std::string first_chars(std::string_view text, size_t max);
// The steppers' moves: never below 1, never above 25.
inline uint32_t people_less(uint32_t v) { return std::max<uint32_t>(v == 0 ? 0 : v - 1, 1); }
inline uint32_t people_more(uint32_t v) { return std::min<uint32_t>(v + 1, kMaxPeople); }

// `build` is the form's key and the draft's build id; `title` gives the default name.
gui::AnyElement AppSubmitForm(Shell& sh, const std::string& build, std::string_view title, gui::Window& w,
                              gui::Context<Shell>& cx);
// 68 x 36: the creation's card picture, else the colour seeded by its id.
gui::AnyElement creation_card_thumb(Shell& sh, std::string_view id, gui::Context<Shell>& cx);

}  // namespace zuna::apps
