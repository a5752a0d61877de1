/*
 * Reduces what an open pets or pet rescue modal depends on to one 64-bit value that changes when
 * those inputs do. pets_shell_digest picks the inputs by modal, and add_home_art walks the user's
 * pet and memorials, adding the cache state of each picture. Nothing here starts a load.
 */
#include "zuna-app/src/pets/digest.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pets {

namespace {

// Each of a pet's pictures as the cache holds it: a failed one whose pause is over reads as
// absent, and the render that finds it so asks for it again.
void add_art(ui::Digest& d, images::Cache* cache, const store::Pet& pet) {
  if (!cache) return;
  auto add = [&](const std::string& url) {
    // Must use the key PetImage loads under, or the digest would miss the picture's progress.
    const auto e = cache->get(picture_key(url, pet.genome));
    // The state's variant index is added, with 255 for no entry, so going from absent to loading
    // to ready changes the digest.
    d.add(e ? uint8_t(e->index()) : uint8_t(255));
  };
  if (const std::string* url = pet.art_for_mood(pet.mood)) add(*url);
  if (auto it = pet.art.find("blink"); it != pet.art.end()) add(it->second);
}

void add_home_art(ui::Digest& d, const Shell& sh, const Store& st, const std::string& user) {
  const auto it = st.pet_homes.find(user);
  if (it == st.pet_homes.end()) return;
  images::Cache* cache = sh.root.avatar_cache.cache.get();
  if (it->second.pet) add_art(d, cache, *it->second.pet);
  for (const store::Pet& m : it->second.memorials) add_art(d, cache, m);
}

}  // namespace

std::optional<uint64_t> pets_shell_digest(const Shell& sh, const Store& st, gui::App& app) {
  if (!sh.modal) return std::nullopt;
  ui::Digest d;
  if (const auto* page = sh.modal->as<Modal::Pets>()) {
    // The leading 0 or 1 keeps the two modals' digests apart.
    d.add(uint8_t(0)).add(std::string_view(page->user));
    d.add(std::string_view(timed_key(st, page->user))).add(vacation_days());
    add_home_art(d, sh, st, page->user);
  } else if (sh.modal->kind() == ModalKind::pet_rescue) {
    d.add(uint8_t(1)).add(std::string_view(egg_timed_key(st)));
    add_home_art(d, sh, st, st.my_id());
  } else {
    return std::nullopt;
  }
  d.add(sh.modal_openings).add(app.reduced_motion());
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::pets
