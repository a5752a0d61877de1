#include "gui/gallery/page.hpp"
int main() { return 0; }
