// The file system in memory that tests run content on: names resolve as on the disk (for ASCII
// names), folders come with their files, streams read the bytes, and every open is counted.
#include "testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kq {
namespace {

// Builds a small tree in memory and checks how names map onto it, then how opens are counted. The
// constructor seeds the tree anew for each test through absolute names, so folders such as Tex and
// Case exist because a file lies in them. Case holds two names that differ in case alone, which
// the lookup needs to show how it chooses.
struct MemoryFileSystemTest : ::testing::Test {
  MemoryFileSystemTest() {
    files.AddFile("/root/Data/model.kqp", "lower");
    files.AddFile("/root/Data/Tex/wood.BMP", "wood");
    files.AddFile("/root/Data/Case/MODEL.KQP", "upper");
    files.AddFile("/root/Data/Case/model.kqp", "lower");
    files.AddDirectory("/root/Data/Folder");
  }
  MemoryFileSystem files{"/root/Data"};
};

TEST_F(MemoryFileSystemTest, ResolvesWindowsNames) {
  struct Case {
    const char* name;
    const char* expected;  // "": no match
  } cases[] = {
      {"model.kqp", "/root/Data/model.kqp"},
      {"MODEL.KQP", "/root/Data/model.kqp"},
      {"tex/WOOD.bmp", "/root/Data/Tex/wood.BMP"},
      {"Tex\\\\wood.bmp", "/root/Data/Tex/wood.BMP"},
      {"C:\\root\\DATA\\model.kqp", "/root/Data/model.kqp"},
      {"C:model.kqp", "/root/Data/model.kqp"},
      {"..\\DATA\\Tex\\..\\model.kqp", "/root/Data/model.kqp"},
      {"missing\\..\\model.kqp", "/root/Data/model.kqp"},
      {"Tex\\", "/root/Data/Tex"},
      {"case\\model.Kqp", "/root/Data/Case/MODEL.KQP"},  // no exact match: first in sorted order
      {"Case\\model.kqp", "/root/Data/Case/model.kqp"},
      {"model.kqp\\", ""},
      {"missing.kqp", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Resolve(c.name), c.expected) << c.name;
  EXPECT_TRUE(files.FileExists("TEX\\wood.bmp"));
  EXPECT_FALSE(files.FileExists("Folder"));
  EXPECT_TRUE(files.DirectoryExists("folder"));
  EXPECT_FALSE(files.DirectoryExists("model.kqp"));
  // The current folder is the one given at construction, /root/Data, so going up one level gives
  // /root. The refused change below must leave it there.
  EXPECT_TRUE(files.ChangeDirectory("..\\"));
  EXPECT_EQ(files.CurrentDirectory(), "/root");
  EXPECT_FALSE(files.ChangeDirectory("model.kqp"));
  EXPECT_EQ(files.CurrentDirectory(), "/root");
}

TEST_F(MemoryFileSystemTest, CountsEveryOpenForReading) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(files.ReadFile("MODEL.kqp", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "lower");
  std::unique_ptr<FileStream> stream = files.OpenFile("model.kqp");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 5u);
  ASSERT_TRUE(stream->Seek(3));
  // Reading starts where the seek left off: 3 bytes into "lower" leaves "er". The five bytes read
  // earlier are replaced, not added to.
  ASSERT_TRUE(ReadRest(*stream, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "er");
  // A failed read empties the vector, so the "er" from before can't be taken for this file's
  // content.
  EXPECT_FALSE(files.ReadFile("missing.kqp", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(files.FileExists("Tex\\wood.bmp"));  // a look is not an open

  // ReadFile and OpenFile add one each. The failed read adds no entry of its own, as the size of 1
  // below shows.
  EXPECT_EQ(files.OpenCount("/root/Data/model.kqp"), 2);
  EXPECT_EQ(files.OpenCount("/root/Data/Tex/wood.BMP"), 0);
  EXPECT_EQ(files.OpenCounts().size(), 1u);
  files.ResetOpenCounts();
  EXPECT_EQ(files.OpenCount("/root/Data/model.kqp"), 0);
}

}  // namespace
}  // namespace kq
