/*
 * Builds the route table on first use, then returns that same mutable instance.
 */
#include "zuna-app/src/shell/routes.hpp"

namespace zuna::shell {

Routes& routes() {
  static Routes table = [] {
    Routes r;
    install_routes(r);
    return r;
  }();
  return table;
}

}  // namespace zuna::shell
