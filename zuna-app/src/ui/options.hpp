// Labels and option lists that pickers of several views share. Keys compare exactly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::ui {

std::string_view feed_kind_label(bool english, std::string_view kind);
// (key, label) of the call-to-action keys offered by the highlight editor: only "learn" and
// "join" for a minor or a "community" highlight.
std::vector<std::pair<std::string, std::string>> highlight_cta_options(const std::vector<std::string>& keys,
                                                                       bool minor, std::string_view kind,
                                                                       bool english);
inline const std::vector<std::string> kHighlightCtaKeys{"learn", "join", "subscribe", "buy"};

}  // namespace zuna::ui
