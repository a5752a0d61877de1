#include "gui/gallery/page.hpp"
namespace gallery {
gui::AnyElement page() { return gui::div().size_full(); }
}
