// Entities, effects queue, timers, posting across threads and globals.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <thread>

#include "gui/src/clipboard.hpp"
#include "gui/src/first_frame.hpp"
#include "gui/src/testing.hpp"
#include "gui/src/timer_starts.hpp"
#include "gui/tests/support.hpp"
#include "zuna-base/tests/env_var.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

struct Counter {
  int value = 0;
};
struct Changed {
  int to;
};
// Serves both as a listening entity that collects text and as an event type that no handler takes.
struct Other {
  std::string note;
};

struct Reader {
  Entity<Counter> source;
  // Chooses whether rendering touches `source`. That read, and not merely holding the handle, ties
  // a window to the entity.
  bool read_it = true;
  AnyElement render(Window&, Context<Reader>& cx) {
    if (read_it) return text(std::to_string(source.read(cx).value));
    return text("static");
  }
};

TEST(Entities, ObserversRunAfterTheOutermostUpdate) {
  TestApp t;
  App& app = t.app();
  auto a = app.new_entity<Counter>();
  auto b = app.new_entity<Counter>();
  std::vector<std::string> log;
  // The subscription has to be held: letting go of `sub` would end the observation before the
  // update below.
  auto sub = app.observe(b, [&](App& ap) { log.push_back("observer sees a=" + std::to_string(a.read(ap).value)); });
  a.update(app, [&](Counter& ca, Context<Counter>&) {
    // The notify inside this nested update stays queued when it returns, because the update of `a`
    // is still running. Run at once, the observer would log a=0 ahead of the "returned" line.
    b.update(app, [&](Counter& cb, Context<Counter>& cx) {
      cb.value = 1;
      cx.notify();
    });
    log.push_back("nested update returned");
    ca.value = 7;  // still inside the outer update: the observer must see this
  });
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "nested update returned");
  EXPECT_EQ(log[1], "observer sees a=7");
}

TEST(Entities, SubscribeEmitAndRaiiUnsubscribe) {
  TestApp t;
  App& app = t.app();
  auto src = app.new_entity<Counter>();
  auto listener = app.new_entity<Other>();
  Subscription sub = listener.update(app, [&](Other&, Context<Other>& cx) {
    // The handler's event parameter selects what it hears: `Changed` arrives here, while an
    // emitted `Other` from the same source passes by.
    return cx.subscribe(src, [](Other& o, const Changed& ev, Context<Other>&) { o.note += std::to_string(ev.to); });
  });
  auto emit = [&](int v) {
    src.update(app, [&](Counter& c, Context<Counter>& cx) {
      c.value = v;
      cx.emit(Changed{v});
      cx.emit(Other{"ignored: another event type"});
    });
  };
  emit(1);
  emit(2);
  // Each event appends its number as text, so 1 and then 2 read "12". A third delivery after the
  // reset would make it "123".
  EXPECT_EQ(listener.read(app).note, "12");
  sub.reset();
  emit(3);
  EXPECT_EQ(listener.read(app).note, "12");
}

TEST(Entities, WeakHandlesAndDroppedObservers) {
  TestApp t;
  App& app = t.app();
  auto src = app.new_entity<Counter>();
  int calls = 0;
  WeakEntity<Other> weak;
  // Declared outside the block so that it outlives the observing entity: the later silence then
  // comes from the entity being gone, not from an ended subscription.
  Subscription sub;
  {
    // The only strong handle to the observer, released at the end of the block; `weak` does not
    // keep the entity alive.
    auto obs = app.new_entity<Other>();
    weak = obs.downgrade();
    sub = obs.update(app, [&](Other&, Context<Other>& cx) {
      return cx.observe(src, [&](Other&, Context<Other>&) { ++calls; });
    });
    src.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(calls, 1);
  }
  EXPECT_FALSE(weak.alive());
  // Updating through a dead weak handle reports false and leaves the closure uncalled.
  EXPECT_FALSE(weak.update(app, [](Other&, Context<Other>&) {}));
  src.update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(calls, 1);  // the observing entity is gone
}

TEST(Entities, NotifiesAreCoalescedAndDeferRunsAfterDispatch) {
  TestApp t;
  App& app = t.app();
  auto e = app.new_entity<Counter>();
  int notified = 0;
  // Two notifies within one update reach the observer as a single call once the update ends.
  auto sub = app.observe(e, [&](App&) { ++notified; });
  std::vector<int> order;
  e.update(app, [&](Counter&, Context<Counter>& cx) {
    cx.notify();
    cx.notify();
    // Deferred work waits for the running update, so the push of 1 written after it still comes
    // first.
    app.defer([&](App&) { order.push_back(2); });
    order.push_back(1);
  });
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Entities, NotifyRedrawsOnlyWindowsThatReadTheEntity) {
  TestApp t;
  App& app = t.app();
  auto counter = app.new_entity<Counter>();
  auto reading = app.new_entity<Reader>(Reader{counter, true});
  auto not_reading = app.new_entity<Reader>(Reader{counter, false});
  TestWindow w1 = t.open_window({100, 40}, [&](Window&, App&) { return AnyView(reading); });
  TestWindow w2 = t.open_window({100, 40}, [&](Window&, App&) { return AnyView(not_reading); });
  // Opening leaves both windows drawn, so any frame wanted below was caused by the notify alone.
  EXPECT_FALSE(w1.window().needs_frame());
  EXPECT_FALSE(w2.window().needs_frame());
  counter.update(app, [](Counter& c, Context<Counter>& cx) {
    c.value = 5;
    cx.notify();
  });
  EXPECT_TRUE(w1.window().needs_frame());
  EXPECT_FALSE(w2.window().needs_frame());
  // The embedded view's own notify redraws its window too.
  w1.draw_if_needed();
  // The counter is untouched here; the window follows the view it shows as well as the entities
  // that view read.
  reading.update(app, [](Reader&, Context<Reader>& cx) { cx.notify(); });
  EXPECT_TRUE(w1.window().needs_frame());
}

TEST(Timers, FakeClockRunsTimersInOrderAndTasksCancelOnDrop) {
  TestApp t;
  App& app = t.app();
  std::vector<std::string> log;
  Task a = app.after(30ms, [&](App&) { log.push_back("a"); });
  Task b = app.after(10ms, [&](App&) { log.push_back("b"); });
  Task c = app.after(20ms, [&](App&) { log.push_back("never"); });
  Task tick = app.every(25ms, [&](App&) { log.push_back("tick"); });
  c.cancel();
  // Deadlines passed on the way to 60ms: b at 10, tick at 25, a at 30, tick again at 50. The
  // cancelled one would have been due at 20, and the next tick is not due until 75.
  t.advance(60ms);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "tick", "a", "tick"}));
  { Task dropped = app.after(1ms, [&](App&) { log.push_back("dropped"); }); }
  // Replacing the task drops the repeating timer; left in place it would tick again within the
  // next 100ms and still count as pending.
  tick = Task();
  t.advance(100ms);
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(app.pending_timers(), 0u);
}

// On the real clock: later deadlines queue behind the armed one without restarting the Qt
// timer, an earlier one restarts it, and a cancelled head only makes the timer fire early.
TEST(Timers, OnlyAnEarlierDeadlineRestartsTheQtTimer) {
  // The platform has to be chosen before the App is made, and a choice already in the environment
  // is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  App app;
  std::vector<int> log;
  const auto start = Clock::now();
  Clock::time_point head_ran{};
  Task head = app.after(120ms, [&](App&) {
    log.push_back(0);
    head_ran = Clock::now();
  });
  // Taken after the 120ms head is armed, so the counts below measure only what later calls add.
  const size_t armed = detail::timer_starts(app);
  std::vector<Task> later;
  // These fall due from 151ms to 180ms, all behind the head at 120ms, so none may touch the Qt
  // timer.
  for (int i = 1; i <= 30; ++i) later.push_back(app.after(150ms + i * 1ms, [&log, i](App&) { log.push_back(i); }));
  EXPECT_EQ(detail::timer_starts(app), armed);
  Task early = app.after(20ms, [&](App&) { log.push_back(-1); });
  EXPECT_EQ(detail::timer_starts(app), armed + 1);
  // Earlier than the 20ms one, so it becomes the head before being cancelled. The wake-up it
  // leaves behind finds nothing due.
  Task cancelled = app.after(10ms, [&](App&) { log.push_back(-2); });
  cancelled.cancel();
  // The head, the thirty later ones and the early one make 32; the cancelled entry, -2, would show
  // up as an extra.
  test::pump_until([&] { return log.size() == 32; });
  ASSERT_EQ(log.size(), 32u);
  EXPECT_EQ(log[0], -1);
  EXPECT_EQ(log[1], 0);
  // Slots 0 and 1 hold the early one and the head, so timer i sits at i + 1.
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(log[size_t(i) + 1], i);
  // A wake-up for an earlier deadline must not run the head before its own time.
  EXPECT_GE(head_ran - start, 120ms);
  EXPECT_EQ(app.pending_timers(), 0u);
}

// An app made where the last one was (tests make many) starts with no armed deadline: the
// old app's later-than-this deadline must not keep the new app's Qt timer from starting.
TEST(Timers, AnAppMadeWhereOneWasArmsItsOwnTimer) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // An optional builds each App in its own storage, which puts the second one at the address of
  // the first.
  std::optional<App> app;
  app.emplace();
  Task far = app->after(10min, [](App&) {});
  const size_t first = detail::timer_starts(*app);
  EXPECT_GE(first, 1u);
  far = Task();
  const App* was = &*app;
  app.reset();
  app.emplace();
  // The rest means something only if the address really is reused, so a difference stops the test.
  ASSERT_EQ(&*app, was);
  EXPECT_EQ(detail::timer_starts(*app), 0u);
  bool ran = false;
  // Later than the first app's 10 minutes on purpose: measured against a leftover deadline, it
  // would look as if an earlier one were already armed, and no start would be counted.
  Task soon = app->after(20min, [&](App&) { ran = true; });
  EXPECT_EQ(detail::timer_starts(*app), 1u) << "armed for its own deadline";
  // Lets the test see a timer really fire without waiting for the 20 minute one; both set the same
  // flag.
  Task sooner = app->after(5ms, [&](App&) { ran = true; });
  test::pump_until([&] { return ran; });
  EXPECT_TRUE(ran);
}

TEST(Timers, ContextTaskSkipsAGoneEntity) {
  TestApp t;
  App& app = t.app();
  int ran = 0;
  // Outlives the entity below, so the timer is not cancelled by a dropped task. It falls due at
  // 5ms and must skip its callback because the entity is gone.
  Task task;
  {
    auto e = app.new_entity<Counter>();
    task = e.update(app, [&](Counter&, Context<Counter>& cx) {
      return cx.after(5ms, [&](Counter&, Context<Counter>&) { ++ran; });
    });
  }
  t.advance(10ms);
  EXPECT_EQ(ran, 0);
}

// Work that waits for a window's first frame runs once: after the frame (its fallback then
// gone, so no timer is left to wake the app), after the wait when the window draws nothing, at
// the next turn without a window; never again.
TEST(FirstFrame, WorkRunsOnceAfterTheFrameOrItsWait) {
  struct Case {
    const char* name;
    bool window, draws;
  };
  for (const Case c : {Case{"drawn", true, true}, Case{"never drawn", true, false}, Case{"no window", false, false}}) {
    SCOPED_TRACE(c.name);
    TestApp t;
    App& app = t.app();
    auto counter = app.new_entity<Counter>();
    auto reader = app.new_entity<Reader>(Reader{counter, false});
    std::optional<TestWindow> w;
    if (c.window) w.emplace(t.open_window({100, 40}, [&](Window&, App&) { return AnyView(reader); }));
    // Counted once the window is open and before the work is queued, so that any difference later
    // is the fallback timer.
    const size_t timers = app.pending_timers();
    int runs = 0;
    after_first_frame(app, w ? &w->window() : nullptr, 3s, [&](App&) { ++runs; });
    EXPECT_EQ(runs, 0) << "ran inside the call";
    app.drain_posted();
    // Without a window one turn of the loop is enough; with one, the work goes on waiting for a
    // frame or for the 3s to pass.
    EXPECT_EQ(runs, c.window ? 0 : 1);
    if (c.draws) {
      // Opening has already drawn the window, so a refresh is needed to make a new frame for the
      // work to follow.
      w->window().refresh();
      w->draw();
      EXPECT_EQ(runs, 0) << "ran inside the frame";
      app.drain_posted();
      EXPECT_EQ(runs, 1);
      EXPECT_EQ(app.pending_timers(), timers) << "the fallback outlived the frame";
    }
    // The clock alone: a window left undrawn stays so.
    app.advance_clock(2900ms);
    app.drain_posted();
    // At 2.9s of the 3s wait only the undrawn window still holds its work; the 200ms step that
    // follows takes the clock to 3.1s and past it.
    EXPECT_EQ(runs, c.window && !c.draws ? 0 : 1);
    app.advance_clock(200ms);
    app.drain_posted();
    // A further frame after the work has run, by either route, must not run it again.
    if (w) {
      w->window().refresh();
      w->draw();
      app.drain_posted();
    }
    EXPECT_EQ(runs, 1);
  }
}

TEST(Posting, PostFromAnotherThreadWakesTheLoop) {
  TestApp t;
  App& app = t.app();
  auto e = app.new_entity<Counter>();
  Poster poster = app.poster();
  // The thread takes a copy of the poster and a weak handle, never the App itself. The entity is
  // changed inside the posted closure, which runs on the thread that processes the events, so the
  // plain int needs no lock.
  std::thread th([poster, weak = e.downgrade()] {
    for (int i = 0; i < 100; ++i)
      poster.post([weak](App& a) { weak.update(a, [](Counter& c, Context<Counter>&) { ++c.value; }); });
  });
  th.join();
  // The posts are delivered by the event loop, so it is turned until all 100 have arrived. The
  // round limit makes a lost wake-up fail the check below instead of hanging.
  for (int i = 0; i < 500 && e.read(app).value < 100; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(e.read(app).value, 100);
}

TEST(Globals, SetReadAndReplace) {
  TestApp t;
  App& app = t.app();
  EXPECT_FALSE(app.has_global<Counter>());
  EXPECT_EQ(app.try_global<Counter>(), nullptr);
  app.set_global(Counter{3});
  // The global is handed out by reference, so this changes the stored value: 3 becomes 4.
  app.global<Counter>().value += 1;
  EXPECT_EQ(app.global<Counter>().value, 4);
  app.set_global(Counter{9});
  EXPECT_EQ(app.global<Counter>().value, 9);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(AppHandlers, QuitReopenAndOpenUrlsRunTheirHandlers) {
  TestApp t;
  App& app = t.app();
  std::vector<std::string> log;
  app.on_reopen([&](App&) { log.push_back("reopen"); });
  app.on_open_urls([&](App&, const std::vector<std::string>& urls) { log.push_back("open " + urls.front()); });
  app.on_quit([&](App&) { log.push_back("quit"); });
  app.reopen();
  app.open_urls({"tavro-zuna://c/abc"});
  app.quit();  // outside a running loop only the handlers run
  EXPECT_EQ(log, (std::vector<std::string>{"reopen", "open tavro-zuna://c/abc", "quit"}));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Clipboard, ImagesAndFileListsRoundTrip) {
  TestApp t;
  QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
  // Full alpha keeps the colour the same in premultiplied form, so the pixel can be compared
  // exactly after the round trip.
  img.fill(qRgba(10, 200, 30, 255));
  t.app().write_clipboard_image(img);
  auto back = t.app().read_clipboard_image();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), (Size{3, 2}));
  EXPECT_EQ(back->image.pixel(1, 1), qRgba(10, 200, 30, 255));
  EXPECT_TRUE(t.app().read_clipboard_files().empty());  // an image is no file list

  // The space and the non-ASCII letter have to survive the conversion to file URLs and back.
  t.app().write_clipboard_files({"/tmp/a b.png", "/tmp/ç.txt"});
  EXPECT_EQ(t.app().read_clipboard_files(), (std::vector<std::string>{"/tmp/a b.png", "/tmp/ç.txt"}));
  EXPECT_FALSE(t.app().read_clipboard_image());
  t.app().write_clipboard("texto");
  EXPECT_TRUE(t.app().read_clipboard_files().empty());
}

// Another program's item as the X11 clipboard presents it: its own types, plus a decoded
// QImage that Qt makes from those bytes with whatever plug-in reads them.
class PeerItem : public QMimeData {
 public:
  PeerItem(QString type, QByteArray bytes) : type_(std::move(type)), bytes_(std::move(bytes)) {}
  QStringList formats() const override { return {type_, QStringLiteral("application/x-qt-image")}; }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType) const override {
    // Decoding happens only when a reader asks for the image type, and then with no limit on
    // format. Code that took Qt's ready image would therefore get a picture even from a BMP.
    if (mime == QStringLiteral("application/x-qt-image")) return QImage::fromData(bytes_);
    return mime == type_ ? QVariant(bytes_) : QVariant();
  }

 private:
  QString type_;
  QByteArray bytes_;
};

// Another program's picture bytes reach only the web decoders, through the limited decoder:
// a BMP, PPM or XPM on the clipboard is no picture, for the image reader and for pastes that
// would take a decoded copy; the bytes offered as they are stay entries.
TEST(Clipboard, OnlyWebPictureBytesAreDecoded) {
  TestApp t;
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(qRgb(10, 200, 30));
  auto bytes_of = [&](const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return out;
  };
  struct Case {
    const char* type;
    QByteArray bytes;
    bool picture;
    // How many entries a paste sees, apart from whether they decode: BMP and PPM bytes are still
    // passed on under their own type, while the XPM gives none.
    size_t entries;
  } cases[] = {
      {"image/bmp", bytes_of("BMP"), false, 1},
      {"image/x-portable-pixmap", bytes_of("PPM"), false, 1},
      {"image/x-xpixmap", bytes_of("XPM"), false, 0},
      {"image/jpeg", bytes_of("JPEG"), true, 1},
      {"image/png", bytes_of("PNG"), true, 1},
  };
  for (const auto& c : cases) {
    // Shows that the sample is valid and Qt has a reader for it, so a refusal below comes from the
    // app's own choice of formats.
    ASSERT_FALSE(QImage::fromData(c.bytes).isNull()) << c.type;  // Qt itself would read it
    // The clipboard takes ownership of the item, which is why it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(new PeerItem(c.type, c.bytes));
    EXPECT_EQ(t.app().read_clipboard_image() != nullptr, c.picture) << c.type;
    const auto entries = read_clipboard_entries();
    ASSERT_EQ(entries.size(), c.entries) << c.type;
    if (c.entries) {
      EXPECT_EQ(entries[0].mime, c.type);
    }
  }
}

// Entries come back in offered order with each picture's own bytes and type; a picture offered
// only decoded becomes one PNG entry where it was offered; remote URLs are no local paths.
TEST(Clipboard, EntriesInOfferedOrder) {
  TestApp t;
  using K = ClipboardEntry::Kind;
  // A one pixel PPM: a text header, then three bytes of colour. None of them is zero, which would
  // cut the string short when it is built from a literal.
  const std::string pnm = "P6\n1 1\n255\n\x01\x02\x03";
  const auto text = [](std::string v) { ClipboardEntry e; e.text = std::move(v); return e; };
  const auto pic = [](std::string mime, std::string bytes) {
    ClipboardEntry e;
    e.kind = K::Image;
    e.mime = std::move(mime);
    e.bytes = std::move(bytes);
    return e;
  };
  const auto files = [](std::vector<std::string> p) {
    ClipboardEntry e;
    e.kind = K::Files;
    e.paths = std::move(p);
    return e;
  };
  const std::vector<std::vector<ClipboardEntry>> cases{
      {text("oi")},
      {text("legenda"), pic("image/png", "PNGBYTES")},
      {pic("image/jpeg", "JPEG"), pic("image/gif", "GIF")},
      {pic("image/x-portable-pixmap", pnm)},
      {files({"/tmp/a b.png", "/tmp/ç.txt"})},
  };
  for (const auto& c : cases) {
    // Several of these byte strings are not real pictures, so an equal result also shows that
    // offered bytes pass through without being decoded and encoded again.
    write_clipboard_entries(c);
    EXPECT_EQ(read_clipboard_entries(), c) << c.size() << " " << int(c[0].kind);
  }

  auto* mime = new QMimeData();
  // One remote and one local URL in the same list: only the local one may come back, as a plain
  // path.
  mime->setUrls({QUrl("https://example.test/x.png"), QUrl::fromLocalFile("/tmp/y.txt")});
  QGuiApplication::clipboard()->setMimeData(mime);
  EXPECT_EQ(read_clipboard_entries(), (std::vector<ClipboardEntry>{files({"/tmp/y.txt"})}));

  mime = new QMimeData();
  mime->setText("antes");
  QImage img(2, 2, QImage::Format_ARGB32_Premultiplied);
  img.fill(qRgba(1, 2, 3, 255));
  // Only the decoded image is set, with no encoded bytes beside it, so the reader has to make the
  // PNG itself. The text was set first and must stay first.
  mime->setImageData(img);
  QGuiApplication::clipboard()->setMimeData(mime);
  const auto got = read_clipboard_entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], text("antes"));
  EXPECT_EQ(got[1].kind, K::Image);
  EXPECT_EQ(got[1].mime, "image/png");
  // The start of the PNG signature shows that real encoded data was produced, not just a type
  // name.
  EXPECT_TRUE(got[1].bytes.starts_with("\x89PNG"));

  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(read_clipboard_entries().empty());
}

TEST(ReducedMotion, StaysOffWhenTheDesktopCannotBeAsked) {
  TestApp t;
  // Points the session bus at a path where nothing listens, so the query on the next line has no
  // desktop to answer it, and the setting must keep its default of off.
  zuna::test_support::EnvVar bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  t.app().read_reduced_motion_setting();
  EXPECT_FALSE(t.app().reduced_motion());
}

}  // namespace
}  // namespace gui
