// The ads modal's campaign report: measured counts (withheld ones as "menos de {min}"), the
// tables by placement and by day, and the money side.
//
// Thread contract: UI thread.
//
// Decision: "Nada foi cobrado. A cobrança está desligada." shows only when nothing was charged;
// a campaign that was charged must not read as free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/records/items.hpp"

namespace zuna {
class Shell;
}

namespace zuna::anuncios {

struct NumbersRow {
  std::string label;
  std::optional<uint64_t> impressions, clicks;
};

gui::Div section_heading(std::string text);
gui::Div metric_card(std::string label, std::string value);
gui::Div value_row(std::string label, std::string value);
gui::Div numbers_table(bool english, const std::vector<NumbersRow>& rows, uint64_t min);
// The by-day rows: newest first, at most 30, each dated at its day's noon UTC.
std::vector<NumbersRow> day_rows(const std::vector<records::AdStatRow>& days, bool english);

gui::AnyElement AdsCampaignReport(Shell& shell, const std::string& campaign, float max_height,
                                  gui::Context<Shell>& cx);

}  // namespace zuna::anuncios
