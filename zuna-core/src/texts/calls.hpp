#pragma once
// Call, chat, presence and update texts of the main screens.

#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

std::string incoming_call(std::string_view name, Lang lang);
std::string calling_name(std::string_view name, Lang lang);
std::string on_call_with(std::string_view name, Lang lang);
std::string busy_in_other_call(std::string_view name, Lang lang);
std::string call_declined(std::string_view name, Lang lang);
std::string no_answer(std::string_view name, Lang lang);
std::string message_from(std::string_view name, Lang lang);
std::string mention_notice(std::string_view name, std::string_view channel, Lang lang);
std::string message_placeholder_dm(std::string_view name, Lang lang);
std::string message_placeholder_channel(std::string_view channel, Lang lang);
std::string welcome_to_channel(std::string_view channel, Lang lang);
// "Este é o começo de #geral." / "This is the start of #geral."
std::string channel_start(std::string_view channel, Lang lang);
std::string you_joined(std::string_view name, Lang lang);
std::string typing(std::string_view name, Lang lang);
std::string user_volume_label(std::string_view name, Lang lang);
std::string mic_test_hint(std::string_view name, Lang lang);
std::string version_available(std::string_view version, Lang lang);

// The soundboard instrument of a key; none for an unknown key.
std::optional<std::string_view> instrument_label(std::string_view key, Lang lang);

// The code-editor status: "Construindo {label} no Tavro Code" / "{label} aberto no Tavro Code",
// or the forms without a project.
std::string building_in_code(std::optional<std::string_view> project, bool building, Lang lang);
// The status of a person's code-activity record (app, label, state): none unless the app is
// exactly "code"; a label that is absent or only white space means no project name.
std::optional<std::string> presence_activity(std::string_view app, std::optional<std::string_view> label,
                                             std::string_view state, Lang lang);

}  // namespace zuna::texts
