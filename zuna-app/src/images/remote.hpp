// The chat element of a picture the backend's assistant made: only URLs under the backend's
// "/api/zuna/ia/imagens/" with a plain name; anything else is an empty box and no load.
#pragma once

#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/cache.hpp"

namespace zuna::images {

gui::AnyElement remote_image(gui::App& app, Cache& cache, const std::string& element_id, const std::string& url,
                             const Deliver& deliver);

}  // namespace zuna::images
