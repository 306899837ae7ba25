// The KQA reader on bytes: the tag and version checks with the messages they return as values, and
// the default animation every refusal and every unread version leaves.
#include "formats/kqa_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "support/kqa_writer.h"

namespace kq {
namespace {

// The rows sit on both edges of the accepted range: 2002999 is too old and 2003000 is read, while
// 2004050 is read and 2004051 is too new. A negative version counts as too old, so the number is
// compared as signed.
TEST(KqaReader, TagAndVersionGiveTheirStatusAndMessage) {
  const std::string notKqa = "動き.KQA は、ＫＱＡ形式ではありません。";
  const std::string tooOld = "ＫＱＡ形式のバージョンが古いので\n読み込むことができません。\n\n動き.KQA";
  const std::string tooNew =
      "ＫＱＡ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
      "\n\n動き.KQA";
  // Six bytes keep the tag but not the whole version number. The tag check therefore passes and
  // the file is reported as too old, not as a foreign format.
  std::vector<uint8_t> cutVersion = testing::WriteKqaHeader(2004050);
  cutVersion.resize(6);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    KqaReadStatus status;
    std::string message;  // empty: none
    bool complete;
  } cases[] = {
      {"empty", {}, KqaReadStatus::NotKqa, notKqa, true},
      {"two bytes", {'K', 'Q'}, KqaReadStatus::NotKqa, notKqa, true},
      {"other tag", testing::WriteKqaHeader(2004050, "KQP"), KqaReadStatus::NotKqa, notKqa, true},
      {"cut in the version", cutVersion, KqaReadStatus::TooOld, tooOld, true},
      {"2002999", testing::WriteKqaHeader(2002999), KqaReadStatus::TooOld, tooOld, true},
      {"negative", testing::WriteKqaHeader(-2004050), KqaReadStatus::TooOld, tooOld, true},
      {"2004051", testing::WriteKqaHeader(2004051), KqaReadStatus::TooNew, tooNew, true},
      {"2003000 header only", testing::WriteKqaHeader(2003000), KqaReadStatus::Read, "", false},
      {"2004050 header only", testing::WriteKqaHeader(2004050), KqaReadStatus::Read, "", false},
      {"2004010 without a layout", testing::WriteKqaHeader(2004010), KqaReadStatus::Read, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KqaReadResult read = ReadKqa(c.bytes, "動き.KQA");
    EXPECT_EQ(c.status, read.status);
    // Refused files count as complete. The flag is false just where a known layout should have
    // followed the header; 2004010 is accepted but has no layout, so nothing is missing from it.
    EXPECT_EQ(c.complete, read.complete);
    if (c.message.empty()) {
      EXPECT_TRUE(read.messages.empty());
    } else {
      // Asserted, not expected, because the next two lines index the first message.
      ASSERT_EQ(1u, read.messages.size());
      EXPECT_EQ(c.message, read.messages[0].text);
      EXPECT_EQ(MessageKind::Plain, read.messages[0].kind);
    }
    // Nothing the reader refuses or has no layout for changes the default animation.
    ASSERT_NE(nullptr, read.animation);
    const KqaAnimation& a = *read.animation;
    // Zero images, two parts and one motion of 60 frames are the state of an animation no file has
    // filled.
    EXPECT_EQ(0, a.imageCount);
    EXPECT_EQ(2, a.partCount);
    EXPECT_EQ(1, a.motionCount);
    EXPECT_EQ("モーション名", FieldText(a.motions[0].name));
    EXPECT_EQ(60, a.motions[0].frameCount);
    EXPECT_EQ(0, a.playing);
    EXPECT_EQ(1u, a.parts[1].keyLists[0].keys.size());
  }
}

}  // namespace
}  // namespace kq
