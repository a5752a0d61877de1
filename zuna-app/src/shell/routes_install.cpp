// One line per hosted view or hook; each owner adds its own.
#include "zuna-app/src/shell/routes.hpp"

namespace zuna::shell {

void install_routes(Routes& r) {
  (void)r;
}

}  // namespace zuna::shell
