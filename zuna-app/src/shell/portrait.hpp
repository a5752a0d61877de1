// The onboarding's background photograph: the embedded small portrait until the large one from
// the photo store is in the shell's image cache (key "large:" + URL, loaded once for the
// onboarding and the account entry page alike).
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/element.hpp"

namespace zuna {
class Shell;
}

namespace zuna::shell {

inline constexpr const char* kPortraitName = "portrait-green";

// The photo store's root (configuration; its host must be on the image allow-list).
std::string& photo_store_root();
// The photo store's address of the large portrait.
std::string large_portrait_url();
// "large:" + the URL.
std::string large_portrait_key(const std::string& url);
// The large photo when ready, else the embedded path; starts the load when the cache has no
// slot (or a failed one whose pause is over) and the URL is allowed.
gui::ImageSource OnboardingPortrait(Shell& shell, gui::Context<Shell>& cx);

}  // namespace zuna::shell
