// The country drop-down shared by the explore filters (mode 1, "xpc", with an all-countries
// row, dropping below the chip) and the community settings (mode 2, "csc", no all row, opening
// above the chip), and the one-field community saver the settings use.
//
// Thread contract: UI thread.
//
// Decision: a change that could not be sent (gateway not ready) stamps no saved mark: the mark
// would tell the user something was saved that never left the client.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
}

namespace zuna::explorar {

inline constexpr uint8_t kExplorePicker = 1;
inline constexpr uint8_t kSettingsPicker = 2;

// The forty country codes in list order.
extern const std::array<std::string_view, 40> kCountryCodes;

// The picker, absolutely placed against the chip's container.
gui::AnyElement CountryPicker(Shell& shell, std::string_view prefix, const std::optional<std::string>& selected,
                              bool with_all, uint8_t mode, gui::Window& w, gui::Context<Shell>& cx);

// A row's choice: closes the picker, then sets the explore filter's country (mode 1) or saves
// the country of the community whose settings were open at render time (mode 2).
void pick_country(Shell& shell, gui::Context<Shell>& cx, std::optional<std::string> code, uint8_t mode,
                  std::optional<std::string> community);

// Flips `mode`'s picker: open when another (or none) is open, closed when it is.
void toggle_country_picker(Shell& shell, uint8_t mode);

// Sends {t:"community:update", id, patch} and stamps the shell's saved mark; the shell renders
// again 1.7 s later so the mark can go. False (and nothing stamped) when it could not be sent.
bool save_community_field(Shell& shell, gui::Context<Shell>& cx, std::string_view community,
                          const boost::json::value& patch);

}  // namespace zuna::explorar
