// The app directory (`DirApp`), the user's own apps (`MyApp`) with their versions and reviews,
// the image metadata both share (`AppMedia`), and two small routines of the mini-app host.
//
// `DirApp` and `MyApp` share their object with the five `AppMedia` keys, so they have no array
// form: an array item fails like any other non-object. Their own keys are read first; the
// other entries are then offered to `AppMedia`.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna {

namespace records {

struct AppMedia {
  enum class FieldId { icone_url, capa_url, previa_url, do_dono, quadros };
  std::optional<std::string> icone_url;
  std::optional<std::string> capa_url;
  std::optional<std::string> previa_url;
  std::vector<std::string> do_dono;
  Value quadros;  // stored unchanged; null when absent
  bool operator==(const AppMedia&) const = default;
  // Which of the five fields a key names (length compared first), or none.
  static std::optional<FieldId> field_id(std::string_view key);
  // Reads one entry into `m` when its key is one of the five; other keys are ignored.
  static json::Status read_entry(AppMedia& m, std::string_view key, const Value& v);
  // The framing of one image slot ("icone", "capa", "previa") from `quadros`.
  Framing frame(std::string_view slot) const;
};

struct DirVersion {
  std::string id;
  bool operator==(const DirVersion&) const = default;
  static const json::Spec<DirVersion>& json_spec();
};

struct DirApp {
  std::string id;
  std::string nome;
  std::string descricao;
  std::string autor_nome;
  uint32_t idade_minima = 0;
  uint32_t max_participantes = 0;
  DirVersion versao;
  AppMedia media;
  bool operator==(const DirApp&) const = default;
  static const json::Spec<DirApp>& json_spec();
  // The `apps` list of a directory reply. A bad item is logged and left out, so one broken
  // entry cannot empty the directory; a value that is not an array fails.
  static Result<std::vector<DirApp>> from_value(const Value& v);
};

struct Flag {
  std::string codigo;
  std::optional<std::string> trecho;
  std::optional<std::string> nota;
  bool operator==(const Flag&) const = default;
  static const json::Spec<Flag>& json_spec();
};

struct Review {
  std::vector<Flag> flags;
  bool operator==(const Review&) const = default;
  static const json::Spec<Review>& json_spec();
};

struct MyVersion {
  std::string id;
  std::string estado;
  std::optional<std::string> motivo_codigo;
  std::optional<std::string> motivo;
  std::optional<Review> revisao;
  bool operator==(const MyVersion&) const = default;
  static const json::Spec<MyVersion>& json_spec();
};

struct MyApp {
  std::string id;
  std::string nome;
  std::string descricao;
  std::optional<std::string> versao_publicada_id;
  std::vector<MyVersion> versoes;
  AppMedia media;
  bool operator==(const MyApp&) const = default;
  static const json::Spec<MyApp>& json_spec();
  // The `apps` list of the own-apps reply; one failing item fails the list.
  static Result<std::vector<MyApp>> from_value(const Value& v);
};

}  // namespace records

namespace apps {
// Compact JSON text of one app's storage, entries in the map's order.
std::string storage_to_json(const json::Object& storage);
// True exactly for a failed load state whose code is "gone".
bool code_is_gone(bool failed, std::string_view code);
}  // namespace apps

}  // namespace zuna
