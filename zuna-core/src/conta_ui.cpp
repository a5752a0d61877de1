/*
 * Keeps the `Marks` record in one small JSON file: `save` writes the text of `to_json`, and `load`
 * parses it through `json_spec`. The keys are spelled out in both, so a new field must be added to
 * each to survive a restart.
 */
#include "zuna-core/src/conta_ui.hpp"

#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/file_util.hpp"

namespace zuna {

const json::Spec<Marks>& Marks::json_spec() {
  using json::Key;
  static const json::Field<Marks> f[] = {
      json::field<&Marks::protected_seen>("protected_seen", Key::defaulted),
      json::field<&Marks::verify_prompt_at>("verify_prompt_at", Key::defaulted),
      json::field<&Marks::update_told>("update_told", Key::defaulted),
      json::field<&Marks::ready_told>("ready_told", Key::defaulted),
  };
  static const json::Spec<Marks> s{"Marks", f};
  return s;
}

std::string Marks::to_json() const {
  json::Writer w;
  w.begin_object();
  w.key("protected_seen").boolean(protected_seen);
  w.key("verify_prompt_at").i64(verify_prompt_at);
  w.key("update_told").string(update_told);
  w.key("ready_told").string(ready_told);
  return w.end_object().take();
}

// A missing file and a failed parse both give default marks; the caller cannot tell a first start
// from a damaged file.
Marks Marks::load(const std::filesystem::path& data_dir) {
  auto text = files::read_all(data_dir / "conta-ui.json");
  if (!text) return {};
  auto r = json::read_record_text<Marks>(*text);
  return r ? std::move(*r) : Marks{};
}

void Marks::save(const std::filesystem::path& data_dir, const Marks& marks) {
  // Like every data file: replaced whole, mode 0600.
  (void)persist::write_atomic(data_dir / "conta-ui.json", marks.to_json());
}

}  // namespace zuna
