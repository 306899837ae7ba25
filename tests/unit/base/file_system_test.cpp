// Content file system: Windows-style names resolved on Linux, file and folder checks, the current
// directory and the listing cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/native_file_system.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

// cp932 bytes of "テスト", "表" (second byte 0x5C) and "ア" (second byte 'A').
constexpr const char* TESUTO = "\x83\x65\x83\x58\x83\x67";
constexpr const char* HYOU = "\x95\x5C";
// Lower-casing byte by byte would turn 0x41 into 0x61 and so make this another katakana.
constexpr const char* A_KATAKANA = "\x83\x41";

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Each test gets a new object of this class, with its own folder on disk and an empty listing
// cache, so files added by one test are not seen by another.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.Write("Data/model.kqp", "lower");
    tmp.Write("Data/Tex/wood.BMP", "wood");
    tmp.Write("Data/テスト.kqp", "utf8 name");
    tmp.Write("Data/表/a.txt", "hyou");
    // This name is stored on disk as raw cp932 bytes, while テスト.kqp above is stored as UTF-8.
    // Lookups have to find both sorts.
    tmp.Write(std::string("Data/") + A_KATAKANA + "Z.txt", "cp932 name");
    // Three files whose names differ only in case. Capitals sort first in byte order, so MODEL.KQP
    // comes before Model.kqp and model.kqp, and it is the one a request without an exact match
    // gets.
    tmp.Write("Data/Case/MODEL.KQP", "upper");
    tmp.Write("Data/Case/Model.kqp", "capital");
    tmp.Write("Data/Case/model.kqp", "lower");
    tmp.MakeDir("Data/Folder");
    fs::create_directory_symlink(tmp.File("Data/Tex"), tmp.File("Data/Link"));
  }

  // Gives a fixed text on failure, so an empty file ("") and an unreadable one can be told apart.
  std::string Text(std::string_view name) {
    std::vector<uint8_t> bytes;
    if (!files.ReadFile(name, bytes)) return "(unreadable)";
    return std::string(bytes.begin(), bytes.end());
  }

  // Must stay declared before `files`, whose initialiser calls tmp.File: members are built in the
  // order of declaration. Both are built before SetUp writes the content.
  testing::TempDir tmp;
  NativeFileSystem files{tmp.File("Data")};
};

TEST_F(FileSystemTest, ResolvesWindowsNames) {
  const std::string data = tmp.File("Data");
  // A name goes through the steps together: "c:" plus the folder's path plus "/tex/wood.bmp" loses
  // its drive, is taken from the root, and then matches Tex and wood.BMP by folding. The last case
  // has 14 bytes with a NUL after "model.kqp"; cutting the name at the NUL would wrongly find a
  // file.
  struct Case {
    std::string name;
    const char* expected;  // relative to the fixture folder; nullptr: no match
  } cases[] = {
      {"model.kqp", "Data/model.kqp"},
      {"MODEL.KQP", "Data/model.kqp"},
      {"Tex\\wood.bmp", "Data/Tex/wood.BMP"},
      {"tex/WOOD.bmp", "Data/Tex/wood.BMP"},
      {"Tex\\\\/wood.bmp", "Data/Tex/wood.BMP"},
      {"Link\\wood.bmp", "Data/Link/wood.BMP"},  // a link to a folder is a folder
      {"C:" + Backslashed(data) + "\\MODEL.kqp", "Data/model.kqp"},
      {"c:" + data + "/tex/wood.bmp", "Data/Tex/wood.BMP"},
      {data + "/model.kqp", "Data/model.kqp"},
      {"C:model.kqp", "Data/model.kqp"},  // drive without a separator: the current directory
      {".\\model.kqp", "Data/model.kqp"},
      {"..\\DATA\\Tex\\..\\model.kqp", "Data/model.kqp"},
      {"missing\\..\\model.kqp", "Data/model.kqp"},  // ".." is applied to the name, as Windows does
      {"Tex\\", "Data/Tex"},
      {std::string(TESUTO) + ".kqp", "Data/テスト.kqp"},
      {std::string(TESUTO) + ".KQP", "Data/テスト.kqp"},
      {"テスト.KQP", "Data/テスト.kqp"},
      {std::string(HYOU) + "\\a.txt", "Data/表/a.txt"},  // 0x5C inside 表 does not split the name
      {std::string(A_KATAKANA) + "Z.txt", "Data/\x83\x41Z.txt"},
      {std::string(A_KATAKANA) + "z.TXT", "Data/\x83\x41Z.txt"},
      {"\x83\x61Z.txt", nullptr},  // folding must not touch the second byte of a pair
      {"Case\\model.kqp", "Data/Case/model.kqp"},
      {"Case\\Model.kqp", "Data/Case/Model.kqp"},
      {"case\\model.Kqp", "Data/Case/MODEL.KQP"},  // no exact match: first in sorted order
      {"model.kqp\\", nullptr},
      {"model.kqp\\x", nullptr},
      {"missing.kqp", nullptr},
      {"Tex\\missing", nullptr},
      {"", nullptr},
      {std::string("model.kqp\0.txt", 14), nullptr},
  };
  for (const Case& c : cases) {
    // Resolve reports "no match" as an empty string, so a null expectation becomes one.
    std::string expected = c.expected ? tmp.File(c.expected) : std::string();
    EXPECT_EQ(files.Resolve(c.name), expected) << c.name;
  }
  // A drive with a separator means the root of the host's file system, and ".." cannot climb above
  // it.
  EXPECT_EQ(files.Resolve("C:\\"), "/");
  EXPECT_EQ(files.Resolve("\\..\\.."), "/");
  EXPECT_EQ(files.Resolve("."), data);
}

TEST_F(FileSystemTest, TellsFilesFromFolders) {
  EXPECT_TRUE(files.FileExists("MODEL.KQP"));
  EXPECT_TRUE(files.FileExists("link\\WOOD.BMP"));
  EXPECT_FALSE(files.FileExists("Tex"));
  EXPECT_FALSE(files.FileExists("Folder"));
  EXPECT_FALSE(files.FileExists("."));
  EXPECT_FALSE(files.FileExists("missing.kqp"));
  EXPECT_TRUE(files.DirectoryExists("TEX"));
  EXPECT_TRUE(files.DirectoryExists("folder\\"));
  EXPECT_FALSE(files.DirectoryExists("model.kqp"));

  // A FIFO is neither, and asking must not block.
  ASSERT_EQ(mkfifo(tmp.File("Data/pipe.kqp").c_str(), 0600), 0);
  EXPECT_FALSE(files.FileExists("pipe.kqp"));
  // Filled beforehand, so that finding it empty shows the failed read cleared it.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(files.ReadFile("pipe.kqp", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileSystemTest, ReadsWholeFilesAndEmptiesOnFailure) {
  EXPECT_EQ(Text("case\\MODEL.kqp"), "upper");
  EXPECT_EQ(Text(std::string(TESUTO) + ".kqp"), "utf8 name");
  tmp.Write("Data/empty.bin", "");
  // An empty file is a successful read of no bytes, not a failure.
  EXPECT_EQ(Text("EMPTY.BIN"), "");
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(files.ReadFile("Tex", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileSystemTest, OneBufferReadFileAfterFileHoldsEachFileExactly) {
  // 70,003 bytes, with an ending unlike the rest, so that a lost or shifted tail would show in the
  // comparison.
  tmp.Write("Data/long.bin", std::string(70000, 'x') + "end");
  tmp.Write("Data/empty.bin", "");
  std::vector<uint8_t> bytes;
  // The sizes fall and rise again: 70003, 5, 0, 4, 70003. Bytes left in the buffer from a longer
  // file would show up in the next shorter one. The names are in their exact spelling because the
  // plain ifstream below folds nothing.
  for (const char* name : {"long.bin", "model.kqp", "empty.bin", "Tex/wood.BMP", "long.bin"}) {
    ASSERT_TRUE(files.ReadFile(name, bytes)) << name;
    std::ifstream stream(tmp.File(std::string("Data/") + name), std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << name;
  }
}

TEST_F(FileSystemTest, OpensStreamsThatReadSeekAndKnowTheirSize) {
  tmp.Write("Data/ten.bin", "0123456789");
  std::unique_ptr<FileStream> stream = files.OpenFile("TEN.BIN");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 10u);
  uint8_t buffer[4] = {};
  EXPECT_EQ(stream->Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "0123");
  // From position 8 of 10 only two bytes are left, so a read of 4 returns 2, and the one after it
  // returns 0 for the end.
  ASSERT_TRUE(stream->Seek(8));
  EXPECT_EQ(stream->Read(buffer, 4), 2);
  EXPECT_EQ(stream->Read(buffer, 4), 0);
  EXPECT_FALSE(stream->Seek(11));
  // The refused seek does not spoil the stream. ReadRest then starts at the current position, so
  // "01" is missing from the result.
  ASSERT_TRUE(stream->Seek(2));
  std::vector<uint8_t> rest;
  ASSERT_TRUE(ReadRest(*stream, rest));
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "23456789");

  EXPECT_EQ(files.OpenFile("Tex"), nullptr);
  EXPECT_EQ(files.OpenFile("missing.bin"), nullptr);
  ASSERT_EQ(mkfifo(tmp.File("Data/pipe.bin").c_str(), 0600), 0);
  EXPECT_EQ(files.OpenFile("pipe.bin"), nullptr);  // and opening it does not block
}

TEST_F(FileSystemTest, ChangesItsOwnCurrentDirectory) {
  // Remembered to show at the end that ChangeDirectory moves only this object's directory and not
  // that of the process, which other code shares.
  const std::string processDirectory = fs::current_path().string();

  EXPECT_TRUE(files.ChangeDirectory("TEX\\"));
  EXPECT_EQ(files.CurrentDirectory(), tmp.File("Data/Tex"));
  EXPECT_EQ(Text("WOOD.bmp"), "wood");
  EXPECT_EQ(Text("..\\model.kqp"), "lower");

  EXPECT_FALSE(files.ChangeDirectory("missing"));
  EXPECT_FALSE(files.ChangeDirectory("wood.bmp"));
  EXPECT_FALSE(files.ChangeDirectory(""));
  // A missing name, a file and an empty name were all refused, and none of them moved the
  // directory.
  EXPECT_EQ(files.CurrentDirectory(), tmp.File("Data/Tex"));

  EXPECT_TRUE(files.ChangeDirectory("../"));
  EXPECT_EQ(files.CurrentDirectory(), tmp.File("Data"));
  EXPECT_TRUE(files.ChangeDirectory("C:\\"));
  EXPECT_EQ(files.CurrentDirectory(), "/");
  EXPECT_EQ(fs::current_path().string(), processDirectory);

  // The separator at the end of the starting folder is dropped, so the path compares equal to the
  // one without it.
  NativeFileSystem trailing(tmp.Path() + "/Data/");
  EXPECT_EQ(trailing.CurrentDirectory(), tmp.File("Data"));
}

TEST_F(FileSystemTest, SeesChangesMadeAfterAListingWasCached) {
  // This miss also puts a listing of Data without new.kqp in the cache, which the next lookup must
  // not trust.
  EXPECT_EQ(files.Resolve("new.kqp"), "");
  tmp.Write("Data/new.kqp", "new");
  EXPECT_EQ(files.Resolve("NEW.KQP"), tmp.File("Data/new.kqp"));  // a miss reads the folder again

  fs::remove(tmp.File("Data/new.kqp"));
  // The cached listing still has the name, so a hit there has to be checked against the disk
  // before it counts.
  EXPECT_FALSE(files.FileExists("new.kqp"));
  EXPECT_EQ(files.Resolve("new.kqp"), "");

  // A folded match is a hit, so an exact twin created later is only seen once the cache is dropped.
  EXPECT_EQ(files.Resolve("case\\MODEL.kqp"), tmp.File("Data/Case/MODEL.KQP"));
  // The twin has exactly the requested spelling, so once the listing is read anew it wins over
  // MODEL.KQP, which matched only by folding.
  tmp.Write("Data/Case/MODEL.kqp", "twin");
  files.ForgetListings();
  EXPECT_EQ(files.Resolve("case\\MODEL.kqp"), tmp.File("Data/Case/MODEL.kqp"));
}

}  // namespace
}  // namespace kq
