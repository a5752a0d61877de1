// The chat attachment view by its element ids: picture sizes, tile, pill, card, texts, uploads.
#include <gtest/gtest.h>

#include "zuna-app/src/chat/attachment.hpp"
#include "zuna-app/src/images/remote.hpp"
#include "zuna-app/tests/support.hpp"

namespace zuna::chat {
namespace {

using images::Cache;

// The fill matters: QImage leaves the pixels of a new image uninitialised.
std::shared_ptr<gui::ImageData> picture(int w, int h) {
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  d->image.fill(Qt::gray);
  return d;
}

TEST(ChatAttachment, TextsAndChoices) {
  // Units are decimal and chosen before rounding: 999'999 is below a million, so it reads "1000
  // KB", not "1.0 MB". Anything tiny, even 0, shows as "1 KB".
  struct Size {
    uint64_t bytes;
    const char* text;
  } sizes[] = {{1'500'000, "1.5 MB"}, {999'999, "1000 KB"}, {2'500'000'000, "2.5 GB"}, {0, "1 KB"}, {300, "1 KB"}, {1'000'000, "1.0 MB"}};
  for (const auto& s : sizes) EXPECT_EQ(size_text(s.bytes), s.text);

  AttachmentMessage sending{"m1", true, 0.453f, std::nullopt};
  EXPECT_EQ(upload_label(sending, false), "Enviando · 45%");
  EXPECT_EQ(upload_label(sending, true), "Sending · 45%");
  EXPECT_TRUE(uploading(sending));
  // Progress 1.0 ends the upload even while the message is pending; pending with no progress yet
  // counts as uploading.
  EXPECT_FALSE(uploading({"m", true, 1.0f, std::nullopt}));
  EXPECT_TRUE(uploading({"m", true, std::nullopt, std::nullopt}));

  const AttachmentMessage plain{"m", false, std::nullopt, std::nullopt};
  const std::string url = "https://files.example.com/f";
  // A picture needs a source, either a URL or a local path, and a size within the limit. Video and
  // audio without a URL become a file card, and so does a video still uploading even if it has
  // one.
  struct Case {
    AttachmentMessage m;
    FileInfo f;
    AttachmentLook look;
  } cases[] = {
      {plain, {{}, "a.png", 1000, "image/png", url}, AttachmentLook::Picture},
      {plain, {{}, "a.png", 50'000'000, "image/png", url}, AttachmentLook::FileCard},  // over 40 MiB
      {plain, {{}, "a.png", 1000, "image/png", std::nullopt}, AttachmentLook::FileCard},
      {{"m", true, 0.2f, "/tmp/a.png"}, {{}, "a.png", 1000, "image/png", std::nullopt}, AttachmentLook::Picture},
      {plain, {{}, "v.mp4", 1000, "video/mp4", url}, AttachmentLook::VideoTile},
      {sending, {{}, "v.mp4", 1000, "video/mp4", url}, AttachmentLook::FileCard},
      {plain, {{}, "v.mp4", 1000, "video/mp4", std::nullopt}, AttachmentLook::FileCard},
      {plain, {{}, "s.ogg", 1000, "audio/ogg", url}, AttachmentLook::AudioPill},
      {plain, {{}, "s.ogg", 1000, "audio/ogg", std::nullopt}, AttachmentLook::FileCard},
      {plain, {{}, "x", 1000, "image", url}, AttachmentLook::FileCard},  // 5 characters or fewer
      {plain, {{}, "d.pdf", 1000, "application/pdf", url}, AttachmentLook::FileCard},
  };
  for (const auto& c : cases) EXPECT_EQ(attachment_look(c.m, c.f), c.look) << c.f.type << " " << c.f.size;

  // The width is scaled down to 420 and the height follows: 1200x900 gives 420x315. Height is then
  // cut at 360 without narrowing the picture, so 300x2000 becomes 300x360.
  EXPECT_EQ(picture_size(1200, 900), (gui::Size{420, 315}));
  EXPECT_EQ(picture_size(300, 2000), (gui::Size{300, 360}));
  EXPECT_EQ(picture_size(960, 480), (gui::Size{420, 210}));
  // A zero side gives an empty size, even with the other side set.
  EXPECT_EQ(picture_size(0, 10), (gui::Size{0, 0}));
}

// The cache has no runtime and a fake clock, so no picture can really arrive; tests insert the
// cache state they want and draw again.
class AttachmentViewTest : public ::testing::Test, public ui::test::Fixture {
 protected:
  Cache cache{nullptr, std::make_shared<FakeClock>(), "/nonexistent", "https://tavrofanu.com.br"};
  AttachmentMessage msg{"m7", false, std::nullopt, std::nullopt};
  FileInfo file{{}, "foto.png", 1000, "image/png", "https://files.example.com/foto.png"};
  int bars = 0;
  // The lambda reads msg and file through this at each draw, so a test changes the members and
  // calls show() again. english is copied because the lambda is used after the parameter is gone.
  gui::TestWindow show(bool english = false) {
    return open({900, 700}, [this, english](gui::Window&, gui::Context<ui::test::Probe>&) -> gui::AnyElement {
      AttachmentInputs in{msg, file, english, cache, [](gui::App&, std::string, images::Entry) {},
                          [this](const std::string& id, float p) -> gui::AnyElement {
                            // Counts the calls, to show that the view draws progress through the
                            // callback it was handed.
                            ++bars;
                            return gui::div().id("bar-" + id).w(100.0f * p).h(4);
                          }};
      return gui::div().child(ChatAttachmentView(t.app(), in));
    });
  }
};

TEST_F(AttachmentViewTest, PictureByItsCacheState) {
  {
    auto w = show();  // no entry: the load starts and the placeholder shows
    EXPECT_EQ(w.bounds_of("img-m7").size, (gui::Size{420, 240}));
    // Drawing alone created this entry: the view starts the load when it finds none.
    ASSERT_TRUE(cache.get(*file.url));
    EXPECT_TRUE(std::holds_alternative<images::Loading>(*cache.get(*file.url)));
  }
  cache.insert(*file.url, images::Ready{1200, 900, picture(1200, 900)});
  EXPECT_EQ(show().bounds_of("img-m7").size, (gui::Size{420, 315}));
  // The first field of Failed decides the look: false keeps a picture box, 120 high, while true
  // gives up on the picture and falls back to the file card.
  cache.insert(*file.url, images::Failed{false, 1, cache.clock().now()});
  EXPECT_EQ(show().bounds_of("img-m7").size, (gui::Size{420, 120}));
  cache.insert(*file.url, images::Failed{true, 1, cache.clock().now()});
  auto w = show();
  EXPECT_FALSE(w.bounds("img-m7"));
  EXPECT_TRUE(w.bounds("dl-m7"));  // the file card, with its download button
}

TEST_F(AttachmentViewTest, LocalFilesUseTheirOwnKey) {
  msg.local_path = "/tmp/envio.png";
  msg.pending = true;
  msg.progress = 0.453f;
  // With no URL left, the picture can come from the local path alone, cached under "file:" plus
  // that path.
  file.url.reset();
  auto w = show();
  EXPECT_TRUE(cache.get("file:/tmp/envio.png"));
  EXPECT_TRUE(w.bounds("bar-m7"));
  EXPECT_GT(bars, 0);
}

TEST_F(AttachmentViewTest, TileCardAndPill) {
  file = {{}, "clip.mp4", 5000, "video/mp4", "https://files.example.com/clip.mp4"};
  auto w = show();
  EXPECT_EQ(w.bounds_of("media-m7").size, (gui::Size{420, 236}));
  EXPECT_EQ(w.bounds_of("media-g-m7").size, (gui::Size{52, 52}));

  file = {{}, "som.ogg", 5000, "audio/ogg", "https://files.example.com/som.ogg"};
  EXPECT_EQ(show().bounds_of("media-m7").size.width, 360);

  // The type is still audio, but without a URL there is nothing to play or download, so the card
  // appears without its button.
  file = {{}, "som.ogg", 5000, "audio/ogg", std::nullopt};
  w = show();
  EXPECT_FALSE(w.bounds("media-m7"));
  EXPECT_FALSE(w.bounds("dl-m7"));  // no URL: no download button

  // The URL is set here, yet a pending upload still hides both the tile and the download button
  // and shows the bar.
  msg = {"m7", true, 0.453f, std::nullopt};
  file = {{}, "clip.mp4", 5000, "video/mp4", "https://files.example.com/clip.mp4"};
  bars = 0;
  w = show(true);
  EXPECT_FALSE(w.bounds("media-m7"));  // still uploading: the card
  EXPECT_FALSE(w.bounds("dl-m7"));
  EXPECT_TRUE(w.bounds("bar-m7"));
}

// Remote pictures are admitted by address before anything else. The same path on another host
// draws nothing and leaves the cache empty, while an accepted one takes a slot and shows the
// loading box.
TEST_F(AttachmentViewTest, AssistantPicturesAndTheirSizes) {
  const std::string ok = "https://tavrofanu.com.br/api/zuna/ia/imagens/abc.png";
  auto draw = [&](const std::string& url) {
    return open({900, 700}, [this, url](gui::Window&, gui::Context<ui::test::Probe>&) -> gui::AnyElement {
      return gui::div().child(images::remote_image(t.app(), cache, "r1", url, [](gui::App&, std::string, images::Entry) {}));
    });
  };
  EXPECT_FALSE(draw("https://evil.example/api/zuna/ia/imagens/abc.png").bounds("rimg-r1"));
  EXPECT_EQ(cache.size(), 0u);  // refused: no slot, no load
  EXPECT_EQ(draw(ok).bounds_of("rimg-r1").size, (gui::Size{420, 240}));
  // Same sizing as for attachments: 144x960 keeps its width and is cut at 360, and 300x200 is not
  // enlarged.
  struct Case {
    uint32_t w, h;
    gui::Size drawn;
  } cases[] = {{960, 480, {420, 210}}, {144, 960, {144, 360}}, {300, 200, {300, 200}}};
  for (const auto& c : cases) {
    // Replaces the entry under the same URL, so each row starts from its own picture.
    cache.insert(ok, images::Ready{c.w, c.h, picture(int(c.w), int(c.h))});
    EXPECT_EQ(draw(ok).bounds_of("rimg-r1").size, c.drawn) << c.w << "x" << c.h;
  }
  cache.insert(ok, images::Failed{false, 4, cache.clock().now()});
  EXPECT_EQ(draw(ok).bounds_of("rimg-r1").size, (gui::Size{420, 120}));
}

// Stands in for a view that owns a cache, so that a finished load can find it through a weak
// entity.
struct Owner {
  Cache cache;
  gui::AnyElement render(gui::Window&, gui::Context<Owner>&) { return gui::div(); }
};

TEST(FetchAndShow, OffTheListNothingStartsAndNoSlotIsKept) {
  gui::TestApp t;
  auto owner = t.app().new_entity<Owner>(Owner{Cache{nullptr, std::make_shared<FakeClock>(), "/nonexistent", "https://tavrofanu.com.br"}});
  // The load's result comes back later with just the weak entity; this tells it which cache of the
  // owner to update.
  auto of = [](Owner& o) -> Cache& { return o.cache; };
  owner.update(t.app(), [&](Owner& o, gui::Context<Owner>& cx) {
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(images::fetch_and_show(t.app(), o.cache, "https://example.com/a.png", cx.weak_entity(), of), nullptr);
    // The null result is the same for a refused address and a load in progress; the slot count is
    // what tells them apart.
    EXPECT_EQ(o.cache.size(), 0u);
    // On the list: a load starts (the runtime is absent, so it fails and comes back).
    EXPECT_EQ(images::fetch_and_show(t.app(), o.cache, "https://avatars.githubusercontent.com/u/1", cx.weak_entity(), of), nullptr);
    // The slot is taken as soon as the load starts, before any result is in.
    EXPECT_EQ(o.cache.size(), 1u);
  });
  // The failure arrives as a posted task, so it is drained after the update on the owner has
  // ended; until then the entry does not show it.
  t.app().drain_posted();
  std::optional<images::Entry> e;
  // Copies the entry out of the update so it can be checked afterwards.
  owner.update(t.app(), [&](Owner& o, gui::Context<Owner>&) { e = o.cache.get("https://avatars.githubusercontent.com/u/1"); });
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<images::Failed>(*e));
}

}  // namespace
}  // namespace zuna::chat
