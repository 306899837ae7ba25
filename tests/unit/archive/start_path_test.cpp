// The start path: a folder or an archive opens as the file system the content is read through, and
// each reason a path cannot be used is named in the message.
#include "archive/start_path.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/zip_writer.h"
#if KQ_HAVE_LIBARCHIVE
#include "archive/archive_file_system.h"
#endif

namespace kq {
namespace {

using testing::TempDir;

// The test program has no archive module beside it: archives are opened with the library linked in.
#if KQ_HAVE_LIBARCHIVE
std::unique_ptr<FileSystem> OpenArchive(const std::string& path, std::string& error) {
  // The wrapper is needed for its return type: it turns the pointer to an archive file system into
  // one to the FileSystem base.
  return ArchiveFileSystem::Open(path, error);
}
#else
// Keeps the name OpenArchive in a build without the library, so the tests below pass the same
// argument in both builds.
constexpr ArchiveOpener OpenArchive = OpenArchiveThroughModule;
#endif

TEST(StartPath, AFolderOrAnArchiveOpensAtItsRoot) {
  TempDir dir;
  dir.Write("game/Data/Movie.KQV", "movie");
  dir.Write("game.zip", testing::WriteZip({{"Data/Movie.KQV", {'m'}}}));
  // Three spellings of one folder: plain, with a trailing separator, and ending in "..", which
  // leads from Data back to game.
  std::vector<std::string> paths = {dir.File("game"), dir.File("game/"), dir.File("game/Data/..")};
#if KQ_HAVE_LIBARCHIVE
  paths.push_back(dir.File("game.zip"));
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::string error;
    std::unique_ptr<FileSystem> files = OpenStartPath(path, error, OpenArchive);
    ASSERT_NE(files, nullptr) << error;
    // The lower-case request proves two things at once: the root is the folder that holds Data,
    // and names are matched without regard to case. It holds alike for the folder and the zip.
    EXPECT_TRUE(files->FileExists("data/movie.kqv"));
  }
}

TEST(StartPath, EachUnusablePathSaysWhy) {
  TempDir dir;
  dir.Write("notes.txt", "not an archive");
  dir.Write("file", "x");
  // One component a single byte over the limit; on Linux NAME_MAX is 255, so this is 256 letters.
  std::string longName(NAME_MAX + 1, 'n');
  // Each component added has 200 letters, within NAME_MAX, so here it is the length of the whole
  // path that is too great.
  std::string longPath = dir.Path();
  while (longPath.size() < PATH_MAX) longPath += "/" + std::string(200, 'p');
  struct Case {
    std::string path;
    std::string message;
  };
  // "file/inside" leads through a plain file and counts as missing. /dev/null exists but is
  // neither a folder nor a regular file, which gets a message of its own.
  const Case cases[] = {
    {dir.File("missing"), "no such folder or archive: " + dir.File("missing")},
    {dir.File("file/inside"), "no such folder or archive: " + dir.File("file/inside")},
    {dir.File(longName), "path too long: " + dir.File(longName)},
    {longPath, "path too long: " + longPath},
    {"/dev/null", "not a folder or an archive: /dev/null"},
#if KQ_HAVE_LIBARCHIVE
    {dir.File("notes.txt"), "cannot open the archive " + dir.File("notes.txt") + ": "},
#else
    {dir.File("notes.txt"), "not a folder: " + dir.File("notes.txt")},
#endif
    {"", "no folder or archive given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(OpenStartPath(c.path, error, OpenArchive), nullptr);
    // Only the start is compared, because the text after "cannot open the archive ...: " is the
    // opener's own reason.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message);
  }
}

TEST(StartPath, AFolderThatMayNotBeEnteredOrReadSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  TempDir dir;
  dir.MakeDir("locked/inner");
  dir.MakeDir("unlisted");
  dir.Write("secret.zip", testing::WriteZip({{"a", {'a'}}}));
  chmod(dir.File("locked").c_str(), 0);
  // Mode 0300 allows entering and writing but not listing, so this folder fails at a later check
  // than "locked" and gets "cannot read" instead of "cannot enter".
  chmod(dir.File("unlisted").c_str(), 0300);
  chmod(dir.File("secret.zip").c_str(), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir.File("locked"), "cannot enter the folder " + dir.File("locked")},
      {dir.File("locked/inner"), "cannot reach " + dir.File("locked/inner")},
      {dir.File("unlisted"), "cannot read the folder " + dir.File("unlisted")},
      {dir.File("secret.zip"), "cannot read the archive " + dir.File("secret.zip")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(OpenStartPath(c.path, error, OpenArchive), nullptr);
    EXPECT_EQ(error.substr(0, c.message.size()), c.message);
  }
  // The folders get their permissions back so that what is in them can be removed. The zip needs
  // none: deleting a file depends on its folder's mode. The loop uses EXPECT, so a failed case
  // does not skip these lines.
  chmod(dir.File("locked").c_str(), 0755);
  chmod(dir.File("unlisted").c_str(), 0755);
}

#if KQ_HAVE_LIBARCHIVE
// Without the archive module (none is beside the test program), an archive does not open and the
// message names the module; a folder needs no module.
TEST(StartPath, WithoutTheArchiveModuleAnArchiveSaysSoAndAFolderStillOpens) {
  TempDir dir;
  dir.Write("game/Data/Movie.KQV", "movie");
  dir.Write("game.zip", testing::WriteZip({{"Data/Movie.KQV", {'m'}}}));
  std::string error;
  // No opener is passed here, so the default one is used, which looks for the module.
  EXPECT_EQ(OpenStartPath(dir.File("game.zip"), error), nullptr);
  const std::string start = "cannot open the archive " + dir.File("game.zip") + ": kq_archive.so not found";
  EXPECT_EQ(error.substr(0, start.size()), start) << error;
  // Emptied so that a message printed by the next check belongs to the folder and not to the
  // archive.
  error.clear();
  EXPECT_NE(OpenStartPath(dir.File("game"), error), nullptr) << error;
}
#endif

}  // namespace
}  // namespace kq
