// The archive file system on small archives of every kind: names matched the Windows way, missing
// entries and folders, names that try to leave the archive, damaged archives and entries, and entry
// bytes read only when a file is opened.
#if KQ_HAVE_LIBARCHIVE

#include "archive/archive_file_system.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <memory>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "support/lzh_writer.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace kq {
namespace {

using testing::TempDir;

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// One thing to pack, described apart from any archive kind. The name must not be empty: the lzh
// and libarchive paths look at its last character to tell a folder from a file. The text of a
// folder is not used there.
struct Item {
  std::string name;  // UTF-8, '/' separators; a trailing '/' for a folder
  std::string text;
};

enum class Kind { ZipCp932, ZipUtf8, Lzh, SevenZip, TarGz };

// Writes a 7z or tar.gz archive through libarchive's writer, an independent maker of those formats.
std::vector<uint8_t> WriteWithLibarchive(Kind kind, const std::vector<Item>& items) {
  // The writer converts names to the format's charset from the thread's: make that UTF-8.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // uselocale switches this thread only, so code on other threads keeps its locale. The old one is
  // kept to be put back below.
  locale_t previous = uselocale(utf8);
  struct archive* writer = archive_write_new();
  if (kind == Kind::SevenZip) {
    archive_write_set_format_7zip(writer);
  } else {
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
  }
  // The writer fills this fixed 1 MiB buffer and counts the bytes in `used`, so the items must
  // pack to less than that. The unused tail is cut off at the end.
  std::vector<uint8_t> out(1 << 20);
  size_t used = 0;
  archive_write_open_memory(writer, out.data(), out.size(), &used);
  for (const Item& item : items) {
    struct archive_entry* entry = archive_entry_new();
    bool folder = item.name.back() == '/';
    archive_entry_set_pathname_utf8(entry, item.name.c_str());
    archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, folder ? 0755 : 0644);
    // The size has to be set before the header is written: a tar header stands ahead of its data
    // and states how many bytes follow.
    archive_entry_set_size(entry, folder ? 0 : static_cast<la_int64_t>(item.text.size()));
    archive_write_header(writer, entry);
    if (!folder) archive_write_data(writer, item.text.data(), item.text.size());
    archive_entry_free(entry);
  }
  // Closing writes what the format puts last, such as the 7z header and the end of the gzip
  // stream. `used` is the full length only after this call.
  archive_write_close(writer);
  archive_write_free(writer);
  // The old locale goes back before the new one is freed, since a locale still in use by a thread
  // must not be freed.
  uselocale(previous);
  freelocale(utf8);
  out.resize(used);
  return out;
}

// The archive holding `items` in the way `kind` stores names: Windows archivers wrote cp932 with
// either separator, the others UTF-8.
std::vector<uint8_t> MakeArchive(Kind kind, const std::vector<Item>& items) {
  if (kind == Kind::SevenZip || kind == Kind::TarGz) return WriteWithLibarchive(kind, items);
  if (kind == Kind::Lzh) {
    std::vector<testing::LzhEntry> entries;
    for (const Item& item : items) {
      if (item.name.back() == '/') continue;  // folders come with the names of their files
      // The name is converted first and its separators replaced after. That is sound byte by byte
      // because '/' (0x2F) is never the second byte of a cp932 pair, which starts at 0x40.
      // "Data/モデル/表.kqp" ends up with two separator backslashes and a third 0x5C that belongs to
      // 表.
      std::string name = Utf8ToCp932(item.name);
      for (char& c : name) {
        if (c == '/') c = '\\';
      }
      entries.push_back({name, Bytes(item.text)});
    }
    return testing::WriteLzh(entries);
  }
  std::vector<testing::ZipEntry> entries;
  for (const Item& item : items) {
    bool utf8 = kind == Kind::ZipUtf8;
    // The flag goes with the name and tells the writer which of the two encodings the bytes are
    // in. Unlike the lzh branch, this one keeps folder items: "Data/" becomes an entry with its
    // trailing '/' and no bytes.
    entries.push_back({utf8 ? item.name : Utf8ToCp932(item.name), Bytes(item.text), utf8});
  }
  return testing::WriteZip(entries);
}

// The extension for the archive's file name. Both zip kinds give the same one, so the extension
// cannot tell a reader how the names are encoded.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::ZipCp932:
      return "zip";
    case Kind::ZipUtf8:
      return "zip";
    case Kind::Lzh:
      return "lzh";
    case Kind::SevenZip:
      return "7z";
    case Kind::TarGz:
      return "tar.gz";
  }
  return "";
}

// Keeps the folder the archive lies in. Tests declare it before the file system they open from it;
// locals are destroyed in reverse order, so the folder outlives the file system, which reads entry
// bytes late.
struct Archive {
  // The default extension says nothing about the format, so the archive must be recognised by its
  // bytes. A failed open is recorded here with its reason, yet the null pointer is still returned:
  // callers have to stop on it themselves with ASSERT_TRUE.
  std::unique_ptr<ArchiveFileSystem> Open(const std::vector<uint8_t>& bytes, const char* extension = "bin") {
    std::string path = dir.File(std::string("content.") + extension);
    dir.Write(std::string("content.") + extension, bytes);
    std::string error;
    auto files = ArchiveFileSystem::Open(path, error);
    EXPECT_TRUE(files) << error;
    return files;
  }
  TempDir dir;
};

// Turns a failed read into a text that no test entry holds, so that one comparison checks both
// success and content. An empty file gives "" and stays distinct from a failure.
std::string Read(const FileSystem& files, std::string_view name) {
  std::vector<uint8_t> bytes;
  if (!files.ReadFile(name, bytes)) return "<unreadable>";
  return std::string(bytes.begin(), bytes.end());
}

// Mixed case in folders, names and extensions gives the matching something to fold. Only "Data/"
// is listed as a folder, and the lzh archive leaves even that out, so there each folder is known
// from file names alone.
const std::vector<Item> CONTENT = {
    {"Data/", ""},
    {"Data/Movie.KQV", "movie"},
    {"Data/モデル/表.kqp", "model"},  // 表 is 0x95 0x5C in cp932: its second byte is '\'
    {"Data/Sounds/Beep.WAV", "beep"},
    {"readme.txt", "read me"},
};

class ArchiveKinds : public ::testing::TestWithParam<Kind> {};

// Whatever form the request has, Resolve must answer with one spelling: the stored one, in UTF-8,
// with '/' separators and starting at the root.
TEST_P(ArchiveKinds, NamesMatchAnySeparatorCaseAndEncoding) {
  Archive archive;
  auto files = archive.Open(MakeArchive(GetParam(), CONTENT), KindName(GetParam()));
  ASSERT_TRUE(files);
  struct Case {
    std::string request;
    std::string resolved;
    std::string text;
  };
  const std::string model = "/Data/モデル/表.kqp";
  // For "C:\\DATA\\MOVIE.KQV" the drive falls away, the backslashes count as separators and the
  // letters match without regard to case, which leaves "/Data/Movie.KQV". In the cp932 requests
  // the 0x5C inside 表 must not count as a separator, or the name would split in the middle of a
  // character.
  const Case cases[] = {
      {"Data/Movie.KQV", "/Data/Movie.KQV", "movie"},
      {"data\\movie.kqv", "/Data/Movie.KQV", "movie"},
      {"C:\\DATA\\MOVIE.KQV", "/Data/Movie.KQV", "movie"},
      {"Data/./Sounds/../Movie.KQV", "/Data/Movie.KQV", "movie"},
      {"Data\\sounds\\beep.wav", "/Data/Sounds/Beep.WAV", "beep"},
      {Utf8ToCp932("Data\\モデル\\表.kqp"), model, "model"},
      {Utf8ToCp932("data/モデル/表.KQP"), model, "model"},
      {"DATA/モデル/表.KQP", model, "model"},
      {"/readme.TXT", "/readme.txt", "read me"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(files->Resolve(c.request), c.resolved);
    EXPECT_TRUE(files->FileExists(c.request));
    EXPECT_EQ(Read(*files, c.request), c.text);
  }
  // Case folding is ASCII only: the full-width and kana letters of a name must match as they are.
  EXPECT_FALSE(files->FileExists("Data/モデル/表.kqp2"));
  // Hiragana もでる and katakana モデル sound alike but are different names.
  EXPECT_FALSE(files->FileExists(Utf8ToCp932("Data/もでる/表.kqp")));
}

TEST_P(ArchiveKinds, FoldersExistButAreNoFilesAndTheCurrentOneMoves) {
  Archive archive;
  auto files = archive.Open(MakeArchive(GetParam(), CONTENT), KindName(GetParam()));
  ASSERT_TRUE(files);
  EXPECT_EQ(files->CurrentDirectory(), "/");
  // "モデル" has no entry of its own in any archive: it exists through the file inside it.
  for (std::string folder : {"Data", "data/", "DATA/モデル", "/", "Data/Sounds\\"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(files->DirectoryExists(folder));
    EXPECT_FALSE(files->FileExists(folder));
    // The buffer starts with one byte in it, so finding it empty afterwards shows that a failed
    // ReadFile clears what the caller passed.
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(files->ReadFile(folder, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(files->OpenFile(folder), nullptr);
  }
  // A trailing separator asks for a folder, so "Data/Movie.KQV/" does not find the file.
  // "Data/Movie" shows that no extension is filled in, and the empty name means nothing at all,
  // not the current folder.
  for (std::string missing : {"Data/Missing.kqv", "Missing/Movie.KQV", "Data/Movie.KQV/", "Data/Movie", ""}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(files->Resolve(missing), "");
    EXPECT_FALSE(files->FileExists(missing));
    EXPECT_FALSE(files->DirectoryExists(missing));
    EXPECT_EQ(files->OpenFile(missing), nullptr);
  }
  EXPECT_FALSE(files->DirectoryExists("Data/Movie.KQV"));

  // From here on, plain names start at /Data: "movie.kqv" is found there, and "..\\README.txt"
  // goes one level up to /readme.txt. The directory is reported in the stored spelling, not as
  // "data".
  EXPECT_TRUE(files->ChangeDirectory("data"));
  EXPECT_EQ(files->CurrentDirectory(), "/Data");
  EXPECT_EQ(Read(*files, "movie.kqv"), "movie");
  EXPECT_EQ(Read(*files, "..\\README.txt"), "read me");
  EXPECT_FALSE(files->ChangeDirectory("Movie.KQV"));
  EXPECT_FALSE(files->ChangeDirectory("Nowhere"));
  // Both refused changes, one to a file and one to a missing name, leave the current directory as
  // it was.
  EXPECT_EQ(files->CurrentDirectory(), "/Data");
  // Above the root is the root.
  EXPECT_TRUE(files->ChangeDirectory("../../.."));
  EXPECT_EQ(files->CurrentDirectory(), "/");
}

// Each test above runs once per kind, and its name ends in the position in this list: /0 is
// ZipCp932, /3 is SevenZip. Reordering the values changes what those numbers mean.
INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveKinds,
                         ::testing::Values(Kind::ZipCp932, Kind::ZipUtf8, Kind::Lzh, Kind::SevenZip,
                                           Kind::TarGz));

TEST(ArchiveFileSystem, FoldersDifferingInCaseAreOneFolderAsOnWindows) {
  Archive archive;
  auto files = archive.Open(testing::WriteZip({
      {"DATA/a.txt", Bytes("a")},
      {"data/b.txt", Bytes("b")},
      {"Data\\Sub/c.txt", Bytes("c")},
      {"data/SUB/", {}},
      {"Data/same.txt", Bytes("lower")},
      {"Data/SAME.TXT", Bytes("upper")},
  }));
  ASSERT_TRUE(files);
  ASSERT_TRUE(files->ChangeDirectory("Data"));
  EXPECT_EQ(files->CurrentDirectory(), "/DATA");  // the first spelling met
  EXPECT_EQ(Read(*files, "a.txt"), "a");
  EXPECT_EQ(Read(*files, "b.txt"), "b");
  EXPECT_EQ(Read(*files, "sub/c.txt"), "c");
  // "Sub" is first met in the path of c.txt, before the entry "data/SUB/", so its spelling stays
  // and the later folder entry adds no second folder.
  EXPECT_EQ(files->Resolve("SUB"), "/DATA/Sub");
  // Files differing in case stay two; an exact name finds its own.
  EXPECT_EQ(Read(*files, "same.txt"), "lower");
  EXPECT_EQ(Read(*files, "SAME.TXT"), "upper");
}

// Requests and entry names treat ".." differently. A request that climbs too far stops at the
// root, so "../outside.txt" asks for /outside.txt. An entry that climbs is not moved to the root,
// or that same request would read "escaped". "Data/../../up.txt" goes one down and two up, and so
// ends outside as well.
TEST(ArchiveFileSystem, NamesThatClimbOutOfTheArchiveStayOutsideIt) {
  Archive archive;
  // A file beside the archive on the disk, which the climbing names point at.
  archive.dir.Write("outside.txt", "on the disk");
  auto files = archive.Open(testing::WriteZip({
      {"../outside.txt", Bytes("escaped")},
      {"Data/../../up.txt", Bytes("escaped")},
      {"..\\..\\back.txt", Bytes("escaped")},
      {"/absolute.txt", Bytes("absolute")},
      {"C:\\drive.txt", Bytes("drive")},
      {"in/./side.txt", Bytes("inside")},
  }));
  // Climbing names do not make the whole archive unusable; it opens and the other entries can be
  // read.
  ASSERT_TRUE(files);
  for (std::string name :
       std::vector<std::string>{"outside.txt", "../outside.txt", "../../outside.txt", "up.txt", "../up.txt",
                                "back.txt", "../back.txt", archive.dir.File("outside.txt")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(files->FileExists(name));
    EXPECT_EQ(Read(*files, name), "<unreadable>");
  }
  // A drive or a leading separator only says "from the root".
  EXPECT_EQ(Read(*files, "absolute.txt"), "absolute");
  EXPECT_EQ(Read(*files, "drive.txt"), "drive");
  EXPECT_EQ(Read(*files, "in/side.txt"), "inside");
}

TEST(ArchiveFileSystem, EntryBytesAreReadOnFirstOpenInAnyOrderAndKept) {
  Archive archive;
  std::vector<testing::ZipEntry> entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({"f" + std::to_string(i), Bytes("bytes of " + std::to_string(i))});
  auto files = archive.Open(testing::WriteZip(entries));
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->FileExists("f3"));
  // Neither opening the archive nor asking for a name has read an entry's content.
  EXPECT_EQ(files->EntryReads(), 0);  // the index alone says what exists

  // The order jumps back and forth, so later entries are asked for before earlier ones and each
  // must still give its own bytes.
  for (int i : {3, 1, 4, 0, 2})
    EXPECT_EQ(Read(*files, "f" + std::to_string(i)), "bytes of " + std::to_string(i));
  EXPECT_EQ(files->EntryReads(), 5);
  EXPECT_EQ(Read(*files, "F1"), "bytes of 1");
  // "F1" folds to the entry "f1", which was read above, so its kept bytes answer and the count
  // stays at 5.
  EXPECT_EQ(files->EntryReads(), 5);

  std::unique_ptr<FileStream> stream = files->OpenFile("f4");
  ASSERT_NE(stream, nullptr);
  // "bytes of 4" has 10 bytes. Seek(6) skips "bytes ", so a read of up to 8 bytes gets the 4 that
  // are left, "of 4", and the next one gets 0. Position 11 lies past the end and is refused.
  EXPECT_EQ(stream->Size(), 10u);
  ASSERT_TRUE(stream->Seek(6));
  uint8_t buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "of 4");
  EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 0);
  EXPECT_FALSE(stream->Seek(11));
}

// Takes a copy, so the caller's archive stays whole for the next case. The minimum keeps resize
// from padding a short input with zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

TEST(ArchiveFileSystem, DamagedArchivesAreRefusedWithTheReason) {
  std::vector<testing::ZipEntry> zipEntries = {{"Data/Movie.KQV", std::vector<uint8_t>(300, 7)},
                                               {"Data/b.kqp", std::vector<uint8_t>(300, 8)}};
  std::vector<uint8_t> zip = testing::WriteZip(zipEntries);
  std::vector<uint8_t> lzh = testing::WriteLzh(
      {{"Data\\Movie.KQV", std::vector<uint8_t>(300, 7)}, {"Data\\b.kqp", std::vector<uint8_t>(300, 8)}});
  std::vector<uint8_t> badChecksum = lzh;
  // XOR with a non-zero mask changes the byte whatever value the writer gave it.
  badChecksum[1] ^= 0x55;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Thirty bytes is the fixed part of a zip local header, so the first cut loses even the entry's
  // name. The text case mentions a file name to show that this does not make it an archive.
  const Case cases[] = {
      {"empty file", {}},
      {"text", Bytes("Movie.KQV is not in here\n")},
      {"zip header only", Cut(zip, 30)},
      {"zip cut in the first entry", Cut(zip, 200)},
      {"lzh cut in a header", Cut(lzh, 10)},
      {"lzh cut in the first entry", Cut(lzh, 100)},
      {"lzh header checksum", badChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("bad.bin", c.bytes);
    // A fresh string for each case, so a reason found in it was set by this very call.
    std::string error;
    EXPECT_EQ(ArchiveFileSystem::Open(dir.File("bad.bin"), error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_EQ(ArchiveFileSystem::Open("/nonexistent/archive.zip", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(ArchiveFileSystem, AnEntryWithOtherBytesThanItsHeaderStatesDoesNotOpen) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> payload(100, 'x');
  // The payload has 100 bytes, while the headers state 40, 400 or 300 << 20, which is 314,572,800.
  // Only "bad" states a false size; "good" follows it in the archive, so reading it means getting
  // past the bad entry.
  const Case cases[] = {
      {"zip, larger than stated", testing::WriteZip({{"bad", payload, false, 40}, {"good", Bytes("good")}})},
      {"zip, smaller than stated",
       testing::WriteZip({{"bad", payload, false, 400}, {"good", Bytes("good")}})},
      {"zip, states hundreds of megabytes",
       testing::WriteZip({{"bad", payload, false, 300 << 20}, {"good", Bytes("good")}})},
      {"lzh, larger than stated", testing::WriteLzh({{"bad", payload, 40}, {"good", Bytes("good")}})},
      {"lzh, smaller than stated", testing::WriteLzh({{"bad", payload, 400}, {"good", Bytes("good")}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive;
    auto files = archive.Open(c.bytes);
    // Opening succeeds here, unlike with the damaged archives above: the false size comes to light
    // only when the entry's bytes are read.
    ASSERT_TRUE(files);
    // The index answers this without reading the content, so a name can exist and still not open.
    EXPECT_TRUE(files->FileExists("bad"));
    EXPECT_EQ(Read(*files, "bad"), "<unreadable>");
    // Asked again after the failed read, the entry still gives no stream: no partial bytes were
    // kept as its content.
    EXPECT_EQ(files->OpenFile("bad"), nullptr);
    // The archive goes on serving its other entries.
    EXPECT_EQ(Read(*files, "good"), "good");
  }
}

}  // namespace
}  // namespace kq

#endif  // KQ_HAVE_LIBARCHIVE
