// The pure parts: set-up from the environment, the host rule, detection, versions, the manifest.
#include "zuna-update/src/update.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace zuna::update;

namespace {

// Gives a test its own directory under /tmp and deletes the whole tree when the object goes out of
// scope, so tests share no files and leave none behind.
struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/zuna-update-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array; a
    // pointer to a string literal would not do.
    dir = ::mkdtemp(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    // A test may have taken away the write bit of the directory, and without it the entries inside
    // cannot be unlinked. The error_code overloads keep the destructor from throwing.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // Parents are created on the way, so one call builds a whole branch. The path must be relative:
  // joining an absolute one would drop the scratch directory. The temporary stream closes at the
  // end of its statement, so the body is on disk before the path is returned.
  fs::path file(const fs::path& rel, std::string_view body = "") {
    fs::path p = dir / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << body;
    return p;
  }
};

// Changes environment variables for one scope and puts the old values back. The environment
// belongs to the whole process, so a leftover value would reach later tests.
struct EnvGuard {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  void set(const char* k, std::optional<std::string> v) {
    const char* old = std::getenv(k);
    // The old value is copied before the change, because the pointer from getenv may go stale once
    // setenv runs. nullopt records "was not set", which differs from an empty value.
    saved.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
    if (v) ::setenv(k, v->c_str(), 1); else ::unsetenv(k);
  }
  ~EnvGuard() {
    // Newest first, so a variable set twice ends at its original value: x changed to 1 and then 2
    // saves x, 1 and restores 1, then x.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1); else ::unsetenv(it->first.c_str());
  }
};

}  // namespace

// The value is trimmed before it is judged. " off " turns the feed off, but "Off" and "OFF" are
// taken as feed texts, so case matters. A blank value counts as unset and gives the built-in feed.
TEST(FromEnv, FeedSwitch) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> feed;  // "default" for the built-in feed
  } cases[] = {
      {" off ", std::nullopt}, {"0", std::nullopt}, {"no", std::nullopt}, {"false", std::nullopt},
      {"Off", "Off"}, {"OFF", "OFF"}, {"  \t ", "default"}, {std::nullopt, "default"},
      {" http://127.0.0.1:9/m.json ", "http://127.0.0.1:9/m.json"},
  };
  for (auto& c : cases) {
    EnvGuard env;
    env.set("ZUNA_UPDATE_FEED", c.value);
    auto o = UpdaterOptions::from_env();
    SCOPED_TRACE(c.value.value_or("<unset>"));
    if (!c.feed) {
      EXPECT_FALSE(o.feed);
    } else if (*c.feed == "default") {
      // ASSERT, not EXPECT: the next line dereferences the optional, so the test has to stop here
      // if it is empty.
      ASSERT_TRUE(o.feed);
      EXPECT_EQ(*o.feed, "https://" + o.release_host + "/releases/vimo/native/manifest.json");
    } else {
      EXPECT_EQ(o.feed, c.feed);
    }
  }
}

// An absolute XDG_CACHE_HOME wins. A relative one is passed over in favour of .cache under HOME,
// and when HOME is empty, relative or unset too there is no cache directory at all.
TEST(FromEnv, CacheDirNeedsAnAbsoluteRoot) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::optional<fs::path> want;
  } cases[] = {
      {"/x/cache", "/home/a", fs::path("/x/cache/tavro-zuna/updates")},
      {"cache", "/home/a", fs::path("/home/a/.cache/tavro-zuna/updates")},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, "rel", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (auto& c : cases) {
    EnvGuard env;
    env.set("XDG_CACHE_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(UpdaterOptions::from_env().cache_dir, c.want) << c.xdg.value_or("-") << " " << c.home.value_or("-");
  }
}

TEST(FromEnv, UnmanagedStartsDisabledEvenWithAFeed) {
  EnvGuard env;
  // With a feed set, the Disabled state below cannot be blamed on a missing feed; it has to come
  // from the kind of install.
  env.set("ZUNA_UPDATE_FEED", "http://127.0.0.1:1/manifest.json");
  env.set("APPIMAGE", std::nullopt);
  auto u = Updater::from_env();  // the test binary sits in the build tree
  EXPECT_TRUE(u->install.as<InstallKind::Unmanaged>());
  EXPECT_TRUE(UpdateState::snapshot(*u).is<UpdateState::Disabled>());
  EXPECT_EQ(u->options.version, ZUNA_VERSION);
}

// A remote address must be https with exactly the release host, so an explicit :443, a user part
// or a longer name that merely begins with the host is refused. Plain http to a loopback address
// passes when the feed itself is on loopback, with or without a numeric port.
TEST(HostRule, Table) {
  const std::string host = "rel.example.org";
  const std::string remote_feed = "https://rel.example.org/m.json";
  const std::string local_feed = "http://127.0.0.1:8080/m.json";
  struct Case {
    std::string url, feed;
    bool ok;
  } cases[] = {
      {"https://rel.example.org", remote_feed, true},
      {"https://rel.example.org/a/b", remote_feed, true},
      {"https://rel.example.org:443/a", remote_feed, false},
      {"https://user@rel.example.org/a", remote_feed, false},
      {"http://rel.example.org/a", remote_feed, false},
      {"https://rel.example.org.evil.com/a", remote_feed, false},
      {"http://localhost:9000/p", local_feed, true},
      {"http://[::1]/p", local_feed, true},
      {"http://127.0.0.1", local_feed, true},
      {"http://localhost:9000/p", remote_feed, false},
      {"http://localhost.example/p", local_feed, false},
      {"http://127.0.0.1:80x/p", local_feed, false},
  };
  for (auto& c : cases) {
    auto r = host_allowed(c.url, c.feed, host);
    EXPECT_EQ(r.has_value(), c.ok) << c.url;
    if (!r) {
      EXPECT_EQ(r.error().full(), "endereço recusado: " + c.url);
    }
  }
  EXPECT_FALSE(host_allowed("https://x/a", remote_feed, ""));  // no host built in: nothing remote
}

TEST(Versions, ParseAndCompare) {
  // Surrounding blanks, repeated leading v's and one plus sign before a number are accepted;
  // "1.++2" below shows that a second plus is not.
  EXPECT_EQ(parse_version(" vv1.+2 "), (std::vector<uint64_t>{1, 2}));
  // 18446744073709551616 is 2^64, one more than uint64_t holds: an overflowing part makes the
  // version invalid instead of wrapping to 0.
  for (auto bad : {"", "1..2", "0.3.x", "V1.2", "1.2-rc1", "latest", "1.", ".1", "18446744073709551616", "1.++2"})
    EXPECT_FALSE(parse_version(bad)) << bad;
  // Parts compare as numbers, so 0.10.0 beats 0.9.9. When one version is a prefix of the other,
  // the longer is newer, even if the extra part is 0. If either side does not parse, the answer is
  // false.
  struct Case {
    const char *a, *b;
    bool newer;
  } cases[] = {{"1.2.0", "1.2", true}, {"1.2", "1.2.0", false}, {"0.10.0", "0.9.9", true}, {"1.2", "1.2", false},
               {"0.3.x", "0.3.1", false}, {"0.3.1", "0.3.x", false}, {"0.3.20.0", "0.3.20", true},
               {"0.3.19", "0.3.20", false}, {"0.3.21", "0.3.20", true}, {"0.2.99", "0.3.20", false}};
  for (auto& c : cases) EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Detection, ScratchRoot) {
  Scratch s;
  // The literal is split because E is a hex digit: written in one piece, the escape would swallow
  // it.
  fs::path exe = s.file("data/tavro-zuna/0.3.20/tavro-zuna", "\x7f" "ELF");
  fs::create_directory_symlink("0.3.20", s.dir / "data/tavro-zuna/current");
  // The link named current points at 0.3.20, yet this copy still counts as a tarball install: the
  // running version need not be the linked one.
  fs::path vexe = s.file("data/tavro-zuna/vv0.3.1/tavro-zuna");
  fs::path latest = s.file("data/tavro-zuna/latest/tavro-zuna");
  fs::path opt_file_current = s.file("opt/tavro-zuna/0.3.20/tavro-zuna");
  s.file("opt/tavro-zuna/current", "not a link");
  // Seen from the root opt2, this path lies under /opt and also has a current link beside its
  // version directory, so it fits two rules and shows which is tried first.
  fs::path opt_linked = s.file("opt2/opt/tavro-zuna/0.3.20/tavro-zuna");
  fs::create_directory_symlink("0.3.20", s.dir / "opt2/opt/tavro-zuna/current");
  fs::path usr_local = s.file("usr/local/bin/tavro-zuna");
  // Shares the letters of /usr but is another directory, so a match on the bare string prefix
  // would fail here.
  fs::path usrx = s.file("usrx/bin/tavro-zuna");
  fs::path app = s.file("apps/Tavro.AppImage");
  fs::create_directories(s.dir / "a-dir");

  using IK = InstallKind;
  struct Case {
    const char* name;
    std::optional<fs::path> exe;
    std::optional<std::string> appimage;
    InstallKind want;
  } cases[] = {
      {"no executable", std::nullopt, std::nullopt, {IK::Unmanaged{}}},
      {"tarball", exe, std::nullopt, {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"through current", s.dir / "data/tavro-zuna/current/tavro-zuna", std::nullopt, {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"v prefix", vexe, std::nullopt, {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"latest", latest, std::nullopt, {IK::Unmanaged{}}},
      {"appimage wins", exe, app.string(), {IK::AppImage{app}}},
      {"relative appimage", exe, "apps/Tavro.AppImage", {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"appimage dir", exe, (s.dir / "a-dir").string(), {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"appimage missing", exe, (s.dir / "nope").string(), {IK::Tarball{s.dir / "data/tavro-zuna"}}},
      {"opt, current a file", opt_file_current, std::nullopt, {IK::SystemPackage{PackageManager::Other}}},
      {"usr local", usr_local, std::nullopt, {IK::SystemPackage{PackageManager::Other}}},
      {"usrx", usrx, std::nullopt, {IK::Unmanaged{}}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(detect_install({c.exe, c.appimage, s.dir}), c.want) << c.name;
  }
  // The tarball test comes before /opt.
  auto k = detect_install({opt_linked, std::nullopt, s.dir / "opt2"});
  EXPECT_EQ(k, (InstallKind{IK::Tarball{s.dir / "opt2/opt/tavro-zuna"}}));
}

// APPIMAGE counts only for the image this program runs from: the executable inside APPDIR,
// and APPDIR that image's FUSE mount.
TEST(Detection, AppImageBelievedOnlyForItsOwnMount) {
  Scratch s;
  fs::path image = s.file("apps/Tavro.AppImage", "\x7f" "ELF");
  fs::path other = s.file("apps/Other.AppImage", "\x7f" "ELF");
  fs::path exe = s.file("mnt/usr/bin/tavro-zuna", "\x7f" "ELF");
  fs::path outside = s.file("opt/tavro-zuna/tavro-zuna", "\x7f" "ELF");
  const std::string mnt = (s.dir / "mnt").string();
  // Builds one line in the format of /proc/self/mountinfo: the mount point is the fifth field, and
  // the filesystem type and source follow the lone dash.
  auto line = [&](const std::string& point, const std::string& type, const std::string& source) {
    return "20 1 0:50 / " + point + " ro,nosuid,nodev,relatime shared:9 - " + type + " " + source + " ro,user_id=0\n";
  };
  const std::string own = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + line(mnt, "fuse.squashfuse", "Tavro.AppImage");
  // Most refused cases spoil one input of the accepted first case. For the missing APPIMAGE the
  // mount source is changed to match its name, so the absence of the file is what has to refuse
  // it.
  struct Case {
    const char* name;
    std::optional<std::string> appimage, appdir;
    fs::path exe;
    std::string mountinfo;
    bool believed;
  } cases[] = {
      {"own mount", image.string(), mnt, exe, own, true},
      {"own mount, full source", image.string(), mnt + "/", exe, line(mnt, "fuse", image.string()), true},
      {"old runtime type", image.string(), mnt, exe, line(mnt, "fuse.Tavro.AppImage", "Tavro.AppImage"), true},
      {"no APPDIR", image.string(), std::nullopt, exe, own, false},
      {"exe outside APPDIR", image.string(), mnt, outside, own, false},
      {"APPDIR is the mount's parent", image.string(), s.dir.string(), exe, own, false},
      {"APPDIR not a mount", image.string(), mnt, exe, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n", false},
      {"mount of another image", other.string(), mnt, exe, own, false},
      {"not a FUSE mount", image.string(), mnt, exe, line(mnt, "squashfs", "Tavro.AppImage"), false},
      {"relative APPIMAGE", "apps/Tavro.AppImage", mnt, exe, own, false},
      {"APPIMAGE missing", (s.dir / "nope.AppImage").string(), mnt, exe, line(mnt, "fuse", "nope.AppImage"), false},
  };
  for (const auto& c : cases) {
    auto got = believed_appimage({c.appimage, c.appdir, c.exe, c.mountinfo});
    EXPECT_EQ(got.has_value(), c.believed) << c.name;
    if (got && c.believed) { EXPECT_EQ(*got, fs::path(*c.appimage)) << c.name; }
  }
}

// The running tests are no AppImage: an inherited APPIMAGE naming a real file is ignored.
TEST(Detection, InheritedAppImageIgnored) {
  Scratch s;
  fs::path other = s.file("Other.AppImage", "\x7f" "ELF");
  const char* old_image = std::getenv("APPIMAGE");
  const char* old_dir = std::getenv("APPDIR");
  // Copied into strings now, since the setenv calls below may invalidate the pointers from getenv.
  const std::optional<std::string> keep_image = old_image ? std::optional<std::string>(old_image) : std::nullopt;
  const std::optional<std::string> keep_dir = old_dir ? std::optional<std::string>(old_dir) : std::nullopt;
  ::setenv("APPIMAGE", other.c_str(), 1);
  // The empty string stands for an unset APPDIR. "/" does contain the executable, so being inside
  // APPDIR is not enough to be believed.
  for (const char* dir : {"", "/", "/tmp"}) {
    if (*dir) ::setenv("APPDIR", dir, 1);
    else ::unsetenv("APPDIR");
    EXPECT_EQ(running_appimage(), std::nullopt) << dir;
    EXPECT_EQ(detect_install().as<InstallKind::AppImage>(), nullptr) << dir;
  }
  // The checks above are non-fatal, so a failed one still reaches this restore.
  if (keep_image) ::setenv("APPIMAGE", keep_image->c_str(), 1);
  else ::unsetenv("APPIMAGE");
  if (keep_dir) ::setenv("APPDIR", keep_dir->c_str(), 1);
  else ::unsetenv("APPDIR");
}

TEST(Detection, PackageRecords) {
  Scratch s;
  fs::path exe = s.file("usr/bin/tavro-zuna");
  EXPECT_EQ(detect_install({exe, {}, s.dir}), (InstallKind{InstallKind::SystemPackage{PackageManager::Other}}));
  // Both names begin with the wanted package name but belong to other packages; neither may count
  // as a record of it.
  fs::create_directories(s.dir / "var/lib/pacman/local/tavro-zuna-bin-git-1");
  fs::create_directories(s.dir / "var/lib/pacman/local/tavro-zuna-binx-1");
  EXPECT_FALSE(pacman_owned("tavro-zuna-bin", s.dir));
  fs::create_directories(s.dir / "var/lib/pacman/local/tavro-zuna-bin-0.3.20-1");
  EXPECT_TRUE(pacman_owned("tavro-zuna-bin", s.dir));
  EXPECT_EQ(detect_install({exe, {}, s.dir}), (InstallKind{InstallKind::SystemPackage{PackageManager::Pacman}}));
  // The pacman record is still in place, so this also shows that a dpkg record takes precedence.
  fs::create_directories(s.dir / "var/lib/dpkg/info/tavro-vimo.list");  // any kind of file counts
  EXPECT_EQ(detect_install({exe, {}, s.dir}), (InstallKind{InstallKind::SystemPackage{PackageManager::Deb}}));
}

TEST(Detection, InstallDirAndProbe) {
  Scratch s;
  // An AppImage is a single file, so its install directory is the parent; a tarball install
  // already holds its directory, and a system package has none to offer.
  EXPECT_EQ(install_dir({InstallKind::AppImage{s.dir / "x.AppImage"}}), s.dir);
  EXPECT_EQ(install_dir({InstallKind::Tarball{s.dir}}), s.dir);
  EXPECT_FALSE(install_dir({InstallKind::SystemPackage{PackageManager::Deb}}));
  EXPECT_TRUE(dir_writable(s.dir));
  // The writability check must leave nothing behind in the directory it tested.
  EXPECT_TRUE(fs::is_empty(s.dir));
  EXPECT_FALSE(dir_writable(s.dir / "missing"));
  EXPECT_FALSE(dir_writable("/proc/self"));  // not even root can create a file there
  // Root ignores permission bits, so the read-only case means something for other users alone.
  if (::geteuid() != 0) {
    fs::permissions(s.dir, fs::perms(0555), fs::perm_options::replace);
    EXPECT_FALSE(dir_writable(s.dir));
  }
}
