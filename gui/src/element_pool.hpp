// Storage for the boxes and texts every frame builds and drops: a page is a few thousand of
// them, and blocks of a box's size take the general allocator's slow path each time. Freed
// blocks of one size wait on a per-thread list for the next frame's elements.
#pragma once

#include <cstddef>
#include <new>

namespace gui::detail {

template <size_t N>
class BlockPool {
 public:
  static void* take() {
    List& l = list();
    if (!l.head) return ::operator new(N);
    Free* f = l.head;
    l.head = f->next;
    --l.count;
    return f;
  }
  static void give(void* p) {
    List& l = list();
    if (l.closed || l.count >= kKept) return ::operator delete(p, N);
    l.head = new (p) Free{l.head};
    ++l.count;
  }

 private:
  static_assert(N >= sizeof(void*));
  static constexpr size_t kKept = 16384;  // more than a large page's elements
  struct Free {
    Free* next;
  };
  // Trivially destructible, so it can still be read after the thread's destructors ran: the
  // drain empties it and closes it, and elements freed later go straight back.
  struct List {
    Free* head = nullptr;
    size_t count = 0;
    bool closed = false;
  };
  struct Drain {
    List* l;
    ~Drain() {
      while (l->head) {
        Free* n = l->head->next;
        ::operator delete(l->head, N);
        l->head = n;
      }
      l->count = 0;
      l->closed = true;
    }
  };
  static List& list() {
    thread_local List l;
    thread_local Drain drain{&l};
    return l;
  }
};

}  // namespace gui::detail

// In an element class T: its own objects come from the pool, those of a larger derived class
// from the general allocator.
#define GUI_POOLED_ELEMENT(T)                                                                \
  static void* operator new(std::size_t n) {                                                 \
    return n == sizeof(T) ? ::gui::detail::BlockPool<sizeof(T)>::take() : ::operator new(n); \
  }                                                                                          \
  static void operator delete(void* p, std::size_t n) {                                      \
    if (n == sizeof(T)) ::gui::detail::BlockPool<sizeof(T)>::give(p);                        \
    else ::operator delete(p, n);                                                            \
  }
