/*
 * Lets the user choose a picture and turns it into a file ready for upload, or into nothing when
 * that fails. Control runs through pick_then: the dialog's answer is dropped, handed on as it is,
 * or sent to run_job on a background executor, and done then gets a path or nothing. One PickKind
 * steers the whole way. The file name, the job and the notice come from separate switches over its
 * use, so a new use needs a case in all three.
 */
#include "zuna-app/src/images/pick.hpp"

#include <atomic>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "zuna-app/src/ui/upload.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::images {

std::string prepared_name(const PickKind& p) {
  switch (p.use) {
    case UploadUse::ProfilePhoto: return "avatar-upload.jpg";
    // Clamped at zero, so a created_ms of -5 gives community-create-0.jpg and no second minus
    // sign.
    case UploadUse::CommunityCreateCover: return fmt::format("community-create-{}.jpg", std::max<int64_t>(p.created_ms, 0));
    case UploadUse::ProfileCover: return fmt::format("profile-{}.jpg", p.kind);
    case UploadUse::CommunityImage: return fmt::format("community-{}.jpg", p.kind);
    case UploadUse::AdCreative: return "ad-creative.jpg";
    case UploadUse::CommunityEmoji: return "community-emoji.png";
    case UploadUse::AppMedia: return fmt::format("app-{}.{}", p.kind, p.kind == "icone" ? "png" : "jpg");
    case UploadUse::ProjectImage: return fmt::format("project-{}.jpg", p.kind);
  }
  return "upload.jpg";
}

std::filesystem::path prepared_path(const std::filesystem::path& data_dir, const PickKind& pick) {
  // Shared by all calls and atomic, so two calls that read the same clock tick, even on different
  // threads, get different numbers.
  static std::atomic<uint64_t> counter{0};
  const std::filesystem::path name = prepared_name(pick);
  const auto ns = std::chrono::steady_clock::now().time_since_epoch().count();
  // The mark goes between stem and extension, so the file type stays intact: with ns 255 and count
  // 1, avatar-upload.jpg becomes avatar-upload-ff1.jpg.
  return data_dir / fmt::format("{}-{:x}{:x}{}", name.stem().string(), uint64_t(ns), ++counter, name.extension().string());
}

bool unchanged_upload(const PickKind& pick) { return pick.use == UploadUse::ProjectImage && pick.kind == "file"; }

PickNotice failure_notice(const PickKind& p, bool en) {
  auto pick = [en](const char* pt, const char* eng) { return std::string(en ? eng : pt); };
  const std::string open = pick("Não deu para abrir essa imagem. Use JPG, PNG ou WebP.",
                                "Couldn't open that image. Use JPG, PNG or WebP.");
  switch (p.use) {
    case UploadUse::ProfilePhoto: return {pick("Foto de perfil", "Profile photo"), open};
    case UploadUse::CommunityCreateCover:
    case UploadUse::CommunityImage: return {pick("A foto não foi.", "The photo didn't go through."), open};
    case UploadUse::ProfileCover: return {std::string(texts::AccountTexts::for_language(en).profile_cover), open};
    case UploadUse::AdCreative:
      return {pick("Imagem do anúncio", "Ad image"),
              pick("Não deu para abrir essa imagem. Tente um JPEG ou PNG.", "Could not open this image. Try a JPEG or PNG.")};
    case UploadUse::CommunityEmoji:
      return {pick("Emoji da comunidade", "Community emoji"),
              pick("Não deu para ler essa imagem. Tente outra.", "Couldn't read that image. Try another one.")};
    case UploadUse::AppMedia:
      return {p.kind == "icone" ? pick("Ícone", "Icon") : p.kind == "capa" ? std::string(texts::MainTexts::for_language(en).cover) : pick("Prévia", "Preview"),
              pick("Essa imagem não abriu. Use JPEG, PNG ou WebP de até 4 MB.",
                   "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB.")};
    case UploadUse::ProjectImage:
      return {pick("Não deu para enviar", "Could not upload"), pick("Confira os campos e tente de novo.", "Check the fields and try again.")};
  }
  return {};
}

JobResult run_job(const PickKind& p, const std::filesystem::path& src, const std::filesystem::path& dst) {
  switch (p.use) {
    case UploadUse::ProfilePhoto: return ui::images::resize_and_encode_jpeg(src, dst);
    case UploadUse::CommunityImage:
      return p.kind == "icon" ? ui::images::resize_and_encode_jpeg(src, dst) : resize_cover_jpeg(src, dst);
    case UploadUse::CommunityEmoji: return prepare_emoji_png(src, dst);
    case UploadUse::AppMedia: return prepare_app_media(src, dst, p.kind);
    case UploadUse::CommunityCreateCover:
    case UploadUse::ProfileCover:
    case UploadUse::AdCreative:
    // A project upload of kind "file" does not arrive here from pick_then, which hands it on
    // first; a direct call would decode it as a picture.
    case UploadUse::ProjectImage: return resize_cover_jpeg(src, dst);
  }
  return std::unexpected("unknown upload");
}

void replace_pending_cover(std::optional<std::filesystem::path>& pending, std::filesystem::path fresh) {
  // If both paths are equal, the old file is the fresh one, and deleting it would leave pending
  // naming a missing file.
  if (pending && *pending != fresh) {
    std::error_code ec;
    std::filesystem::remove(*pending, ec);
  }
  pending = std::move(fresh);
}

Chooser default_chooser() {
  return [](const gui::FileChooserOptions& o, gui::FileChooserCallback done) { gui::choose_files(o, std::move(done)); };
}

namespace detail {

void pick_then(gui::App& app, const Chooser& choose, PickKind pick, std::filesystem::path prepared,
               std::function<void(gui::App&, std::optional<std::filesystem::path>)> done) {
  gui::FileChooserOptions o;
  o.multiple = false;
  o.directory = false;
  // The dialog's callback keeps this raw pointer, so the App must outlive any open dialog.
  gui::App* a = &app;
  choose(o, [a, pick = std::move(pick), prepared = std::move(prepared), done = std::move(done)](gui::FileChooserResult r) {
    if (!r) {
      done(*a, std::nullopt);  // no dialog: the user sees the kind's notice rather than nothing
      return;
    }
    if (r->empty()) return;  // dismissed
    std::filesystem::path source = r->front();
    // The user's own path goes to done here; pick_and_prepare compares it with prepared before it
    // deletes anything.
    if (unchanged_upload(pick)) {
      done(*a, source);
      return;
    }
    // The job and its completion step are separate closures, so the result travels between them in
    // a shared flag. It starts false, and done gets prepared only after a successful job.
    auto ok = std::make_shared<bool>(false);
    a->background([pick, source, prepared, ok] { *ok = run_job(pick, source, prepared).has_value(); },
                  [prepared, ok, done](gui::App& app2) { done(app2, *ok ? std::optional(prepared) : std::nullopt); });
  });
}

void show_failure(gui::App& app, const PickKind& pick) {
  if (!app.has_global<CoreHandle>()) return;
  auto core = app.global<CoreHandle>().core;
  core.update(app, [&](Core& c, gui::Context<Core>& cx) {
    // The language is read inside the update, so the notice follows the store's setting when the
    // failure is shown, not when the pick began.
    auto n = failure_notice(pick, c.store->english);
    c.store->push_toast(std::move(n.title), std::move(n.message), std::nullopt, 1);
    cx.notify();
  });
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace detail
}  // namespace zuna::images
