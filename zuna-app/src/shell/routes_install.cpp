// One line per hosted view or hook; each owner adds its own.
#include "zuna-app/src/shell/routes.hpp"

#include "zuna-app/src/shell/overlays.hpp"

namespace zuna::shell {

void install_routes(Routes& r) {
  r.overlays = ShellOverlays;
}

}  // namespace zuna::shell
