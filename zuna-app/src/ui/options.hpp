// Labels and option lists that pickers of several views share. Keys compare exactly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-core/src/store/community.hpp"

namespace zuna::ui {

using Option = std::pair<std::string, std::string>;

// A channel's label: its name pair's member in the language, else the built-in official name,
// else its own name.
std::string channel_label(const store::Channel& channel, bool english);
// (room id, label) of every voice room, categories and channels in the community's order.
std::vector<Option> room_options(bool english, const store::Community& community);
// (channel id, "#" + label) of every text channel; the key stays the bare id.
std::vector<Option> text_channel_options(bool english, const store::Community& community);

std::string_view feed_kind_label(bool english, std::string_view kind);
// (key, label) of the call-to-action keys offered by the highlight editor: only "learn" and
// "join" for a minor or a "community" highlight.
std::vector<std::pair<std::string, std::string>> highlight_cta_options(const std::vector<std::string>& keys,
                                                                       bool minor, std::string_view kind,
                                                                       bool english);
inline const std::vector<std::string> kHighlightCtaKeys{"learn", "join", "subscribe", "buy"};

}  // namespace zuna::ui
