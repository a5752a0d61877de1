/*
 * Pins a window to its current size with equal minimum and maximum sizes, and tells resizability
 * by comparing the two; without a QWindow nothing is set and the answer is false.
 */
#include "gui/src/window_hints.hpp"

#include <QWindow>

namespace gui {

void fix_window_in_place(Window& w) {
  QWindow* q = w.qwindow();
  if (!q) return;
  const QSize size = q->geometry().size();
  q->setMinimumSize(size);
  q->setMaximumSize(size);
  Qt::WindowFlags f = q->flags();
  f |= Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
  f &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint |
         Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  q->setFlags(f);
}

bool window_resizable(const Window& w) {
  const QWindow* q = w.qwindow();
  return q && q->minimumSize() != q->maximumSize();
}

}  // namespace gui
