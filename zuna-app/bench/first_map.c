// first_map: waits on the X server in $DISPLAY until a top-level window of process PID is
// mapped and prints the wall clock of that moment (nanoseconds since the epoch). Started
// before the program, it sees the map event itself rather than polling for the window.
//
//   first_map PID_FILE TIMEOUT_SECONDS
//
// PID_FILE holds the program's process id once it has started (the launcher writes it just
// before exec); a window whose _NET_WM_PID differs is ignored. Exit 1 on timeout.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long read_pid(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  long pid = 0;
  if (fscanf(f, "%ld", &pid) != 1) pid = 0;
  fclose(f);
  return pid;
}

static long window_pid(xcb_connection_t* c, xcb_atom_t atom, xcb_window_t w) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
  long pid = 0;
  if (r && xcb_get_property_value_length(r) >= 4) pid = *(uint32_t*)xcb_get_property_value(r);
  free(r);
  return pid;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: first_map PID_FILE TIMEOUT_SECONDS\n");
    return 2;
  }
  long long deadline = now_ns() + (long long)(atof(argv[2]) * 1e9);
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "first_map: no X server\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), NULL);
  xcb_atom_t pid_atom = a ? a->atom : XCB_ATOM_NONE;
  free(a);
  xcb_flush(c);
  // Ready: the launcher starts the program only after this line.
  printf("ready\n");
  fflush(stdout);

  struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    xcb_generic_event_t* e;
    while ((e = xcb_poll_for_event(c))) {
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)e;
        long long at = now_ns();
        long want = read_pid(argv[1]);
        if (!m->override_redirect && want && window_pid(c, pid_atom, m->window) == want) {
          printf("%lld\n", at);
          free(e);
          xcb_disconnect(c);
          return 0;
        }
      }
      free(e);
    }
    if (xcb_connection_has_error(c)) return 2;
    long long left = deadline - now_ns();
    if (left <= 0) return 1;
    poll(&p, 1, (int)(left / 1000000 + 1));
  }
}
