// The GitHub block of a profile: the linked account and its picked repositories; on the
// viewer's own profile also the connect block and the picking mode, whose rows toggle a
// repository through the ranking module. Rebuilt from the store at each render.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-core/src/ranking/kinds.hpp"
#include "zuna-core/src/records/stats.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::social {

// The picking mode of the viewer's own card (a UI-thread value, not saved).
bool& github_picking();

// A page of the GitHub web site ("https://github.com/" and more).
bool is_github_page(std::string_view url);
// How many repositories may be picked (0 from the server means 6).
uint64_t github_limit(const ranking::MyGithub& mine);

// What the store knows of the viewer's own GitHub link: `Known` once the GitHub state answered
// (or, with it failed, the own profile did), `Asking` while either is on its way, `Unknown`
// after both failed. Only a known absence offers the connect block.
enum class OwnLink : uint8_t { Known, Asking, Unknown };
OwnLink own_link(const Store& st);

using ImageOf = std::function<std::shared_ptr<gui::ImageData>(const std::string& url)>;

std::optional<gui::AnyElement> GithubCardSettings(const ImageOf& image_of, const std::optional<records::Github>& block,
                                                  bool own, const std::optional<ranking::MyGithub>& mine,
                                                  OwnLink link, bool picking, bool english,
                                                  gui::WeakEntity<Shell> owner);

}  // namespace zuna::social
