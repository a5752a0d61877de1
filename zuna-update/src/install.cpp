// Install detection, the self-update's target directory and version numbers.
#include "zuna-update/src/update.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace zuna::update {

namespace {

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Whole leading components: /usr/bin matches /usr, /usrx does not.
bool under(const fs::path& p, std::string_view top) {
  auto it = p.begin();
  if (it == p.end() || *it != "/") return false;
  ++it;
  return it != p.end() && it->native() == top;
}

bool exists_any(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::optional<std::vector<uint64_t>> parse_version(std::string_view text) {
  text = trim(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<uint64_t> out;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    out.push_back(n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

bool is_newer(std::string_view a, std::string_view b) {
  auto x = parse_version(a), y = parse_version(b);
  if (!x || !y) return false;
  return std::lexicographical_compare(y->begin(), y->end(), x->begin(), x->end());
}

bool pacman_owned(std::string_view package, const fs::path& root) {
  std::error_code ec;
  fs::directory_iterator it(root / "var/lib/pacman/local", ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.size() > package.size() + 1 && name.starts_with(package) && name[package.size()] == '-' &&
        name.size() > package.size() + 1 && std::isdigit(static_cast<unsigned char>(name[package.size() + 1])))
      return true;
  }
  return false;
}

InstallKind detect_install(const DetectInput& in) {
  if (!in.executable) return {InstallKind::Unmanaged{}};
  std::error_code ec;
  fs::path exe = fs::canonical(*in.executable, ec);
  if (ec) exe = *in.executable;

  if (in.appimage && in.appimage->starts_with('/')) {
    if (fs::is_regular_file(fs::path(*in.appimage), ec)) return {InstallKind::AppImage{*in.appimage}};
  }

  fs::path parent = exe.parent_path();
  fs::path grand = parent.parent_path();
  if (exe.has_parent_path() && parent.has_parent_path() && parent != exe && grand != parent &&
      grand.filename() == "tavro-zuna" && exe.filename() == "tavro-zuna" &&
      parse_version(parent.filename().string())) {
    auto st = fs::symlink_status(grand / "current", ec);
    if (!ec && fs::is_symlink(st)) return {InstallKind::Tarball{grand}};
  }

  // The executable as the scratch root sees it.
  fs::path inside = exe;
  fs::path root = in.root.lexically_normal();
  if (root != "/") {
    auto rel = exe.lexically_relative(root);
    if (!rel.empty() && *rel.begin() != "..") inside = fs::path("/") / rel;
  }
  if (under(inside, "usr") || under(inside, "opt")) {
    fs::path info = in.root / "var/lib/dpkg/info";
    if (exists_any(info / "tavro-vimo.list") || exists_any(info / "tavro-zuna.list"))
      return {InstallKind::SystemPackage{PackageManager::Deb}};
    if (pacman_owned("tavro-vimo-bin", in.root) || pacman_owned("tavro-zuna-bin", in.root))
      return {InstallKind::SystemPackage{PackageManager::Pacman}};
    return {InstallKind::SystemPackage{PackageManager::Other}};
  }
  return {InstallKind::Unmanaged{}};
}

InstallKind detect_install() {
  DetectInput in;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) in.executable = exe;
  if (const char* a = std::getenv("APPIMAGE"); a && *a) in.appimage = a;
  return detect_install(in);
}

std::optional<fs::path> install_dir(const InstallKind& kind) {
  if (auto t = kind.as<InstallKind::Tarball>()) return t->root;
  if (auto a = kind.as<InstallKind::AppImage>()) {
    if (!a->path.has_parent_path()) return std::nullopt;
    return a->path.parent_path();
  }
  return std::nullopt;
}

bool dir_writable(const fs::path& dir) {
  fs::path probe = dir / (".zuna-write-probe-" + std::to_string(::getpid()));
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  if (ok) ::close(fd);
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace zuna::update
