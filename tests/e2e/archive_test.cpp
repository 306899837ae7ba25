// kqheadless started on archives: the demo movie packed into a ZIP and an LZH archive plays as it
// does from its folder, content naming files in cp932 finds them in either archive, the start-folder
// rule applies inside the archive, and damaged archives or unusable paths end with a message.
#if KQ_HAVE_LIBARCHIVE

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "support/kqp_writer.h"
#include "support/kqv_writer.h"
#include "support/lzh_writer.h"
#include "support/run_headless.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"
#include "support/zip_writer.h"

namespace kq {
namespace {

using testing::RunHeadless;
using testing::TempDir;

struct File {
  std::string name;  // UTF-8, '/' separators
  std::vector<uint8_t> bytes;
};

// The iterator range copies the view's characters without a terminating zero, so Bytes("") is an
// empty vector.
std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string text = testing::ReadTextFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Names come out relative to `root`, as "Data/..." and so on, which is the form the archive
// writers take. Folders are skipped, so the archives built from this list get no entries for the
// folders themselves. The order is whatever the directory iterator yields, so a test must not
// depend on it.
std::vector<File> FolderFiles(const std::string& root) {
  std::vector<File> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files.push_back({std::filesystem::relative(item.path(), root).string(), ReadBytes(item.path().string())});
  }
  return files;
}

// The way Windows archivers stored names: cp932 bytes, '\' in LZH headers.
std::vector<uint8_t> Lzh(const std::vector<File>& files) {
  std::vector<testing::LzhEntry> entries;
  for (const File& file : files) {
    // The conversion comes first because a cp932 trail byte can be 0x5C, the value of '\', but not
    // 0x2F. Each '/' byte found in the converted name is therefore a real separator, and
    // double-byte characters stay whole.
    std::string name = Utf8ToCp932(file.name);
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    entries.push_back({name, file.bytes});
  }
  return testing::WriteLzh(entries);
}

// One flag decides both the encoding of the name and the flag handed to the entry, so the two
// agree within an archive. Separators stay '/', unlike in Lzh.
std::vector<uint8_t> Zip(const std::vector<File>& files, bool utf8) {
  std::vector<testing::ZipEntry> entries;
  for (const File& file : files)
    entries.push_back({utf8 ? file.name : Utf8ToCp932(file.name), file.bytes, utf8});
  return testing::WriteZip(entries);
}

// The report is taken by value, so the caller's copy keeps its "cwd". That field has to go before
// two runs are compared: a folder run gives a path on the disk, an archive run a path inside the
// archive such as "/Data".
nlohmann::json WithoutCwd(nlohmann::json report) {
  report.erase("cwd");
  return report;
}

TEST(ArchiveRun, TheDemoMoviePlaysFromZipAndLzhAsFromItsFolder) {
  std::string demo = std::string(KQ_DEMO_DIR) + "/movie";
  TempDir dir;
  // This run is the reference for both archives. Its exit code, mode and empty message list are
  // asserted first, since two runs failing in the same way would otherwise compare as equal.
  auto folder = RunHeadless({"--no-gl", "--steps", "240", "--audio", dir.File("folder.wav"), demo});
  ASSERT_EQ(folder.exitCode, 0) << folder.standardError;
  ASSERT_EQ(folder.report["runMode"], 4);
  ASSERT_TRUE(folder.report["messages"].empty());

  std::vector<File> files = FolderFiles(demo);
  // A nearly empty listing would pack an archive that proves little, so the test stops here
  // instead.
  ASSERT_GE(files.size(), 5u);
  // Files the movie does not name, in folders with Japanese names, as shipped content has them.
  files.push_back({"説明書.txt", Bytes("readme")});
  // In cp932 the second byte of 表 is 0x5C, the same value as '\'. Code that splits stored names
  // byte by byte would cut this one in the middle of the character.
  files.push_back({"Data/素材/表紙.kqi", Bytes("unused")});
  dir.Write("demo.lzh", Lzh(files));
  dir.Write("demo.zip", Zip(files, false));

  for (std::string archive : {"demo.lzh", "demo.zip"}) {
    SCOPED_TRACE(archive);
    // Each archive gets a sound file of its own, "demo.lzh.wav" or "demo.zip.wav", so the second
    // run cannot pass on what the first one wrote.
    std::string wav = dir.File(archive + ".wav");
    auto packed = RunHeadless({"--no-gl", "--steps", "240", "--audio", wav, dir.File(archive)});
    ASSERT_EQ(packed.exitCode, 0) << packed.standardError;
    EXPECT_EQ(packed.report["cwd"], "/Data");
    // Both runs took 240 steps with the same options, so the whole reports can be compared and any
    // difference comes from where the content was read.
    EXPECT_EQ(WithoutCwd(packed.report), WithoutCwd(folder.report));
    // The music and the sounds were read from the archive too.
    EXPECT_TRUE(ReadBytes(wav) == ReadBytes(dir.File("folder.wav")));
  }
}

// A movie whose model and sound are named in cp932, as content made on Windows names them.
std::vector<File> JapaneseMovie(const std::string& movieName, const std::string& modelName,
                                const std::string& soundName) {
  // The references inside the movie are fixed, while the parameters name just the files it is
  // packed with. A caller can thus change the case of a file name and leave what the movie asks
  // for unchanged.
  testing::KqvMovie movie;
  movie.frameCount = 30;
  testing::KqvObject camera;
  camera.kind = 5;
  camera.keys = {testing::KqvCameraKey(0, {0, 10, -100}, {0, 0, 0})};
  testing::KqvObject model;
  model.kind = 4;
  model.keys = {testing::KqvPlacementKey(0, 1, 2, 3)};
  model.resourceFile = Utf8ToCp932("歩く人.kqp");
  testing::KqvObject sound;
  sound.kind = 8;
  // The key at frame 0 carries 1, which is the index kqdump reports for the first entry of a
  // movie's sound list.
  sound.keys = {testing::KqvValueKey(0, 1)};
  movie.objects = {camera, model, sound};
  // The movie writes the folder with '\', while the files are stored with '/' on the disk and in
  // the ZIP archives, so the lookup has to treat both as separators.
  movie.sounds = {{Utf8ToCp932("音"), Utf8ToCp932("効果音\\音.wav")}};
  // 441 mono samples at 44100 Hz last 10 ms.
  std::vector<int16_t> samples(441, 6000);
  return {{movieName, testing::WriteKqv(movie)},
          {modelName, testing::WriteKqp(testing::MakeKqpQuad())},
          {soundName, testing::WriteWav(1, 1, 44100, 16, testing::Pcm16Bytes(samples))}};
}

TEST(ArchiveRun, ContentNamingFilesInCp932FindsThemInAnyArchiveAndCase) {
  TempDir dir;
  // Unpacked on Linux the names are UTF-8.
  for (const File& file : JapaneseMovie("Data/Movie.KQV", "Data/歩く人.kqp", "Data/効果音/音.wav")) {
    // The extra "folder/" level keeps the unpacked content apart from the archives written to the
    // same TempDir later; the player is given that folder, the parent of "Data".
    dir.Write("folder/" + file.name, file.bytes);
  }
  auto folder = RunHeadless({"--no-gl", "--steps", "10", dir.File("folder")});
  ASSERT_EQ(folder.exitCode, 0) << folder.standardError;
  ASSERT_TRUE(folder.report["messages"].empty()) << folder.report["messages"];
  // One model and one sound show that both cp932 references were resolved. Without these two
  // checks, an archive run that found neither could still match the folder run.
  ASSERT_EQ(folder.report["models"].size(), 1u);
  ASSERT_EQ(folder.report["sounds"].size(), 1u);

  // The three entries spell one folder as "DATA", "data" and "Data", and their extensions differ
  // in case from the references too. The files are found only if folders and file names are both
  // matched without regard to case.
  std::vector<File> otherCase = JapaneseMovie("DATA/MOVIE.kqv", "data/歩く人.KQP", "Data/効果音/音.WAV");
  dir.Write("cp932.lzh", Lzh(otherCase));
  dir.Write("cp932.zip", Zip(otherCase, false));
  dir.Write("utf8.zip", Zip(otherCase, true));
  for (std::string archive : {"cp932.lzh", "cp932.zip", "utf8.zip"}) {
    SCOPED_TRACE(archive);
    auto packed = RunHeadless({"--no-gl", "--steps", "10", dir.File(archive)});
    ASSERT_EQ(packed.exitCode, 0) << packed.standardError;
    // The folder is reported in the spelling of the movie's own entry, which is also the first one
    // packed.
    EXPECT_EQ(packed.report["cwd"], "/DATA");
    EXPECT_EQ(WithoutCwd(packed.report), WithoutCwd(folder.report));
  }
}

TEST(ArchiveRun, TheStartFolderRuleAppliesInsideTheArchive) {
  testing::KqvMovie movie;
  movie.frameCount = 10;
  std::vector<uint8_t> kqv = testing::WriteKqv(movie);
  struct Case {
    const char* what;
    std::vector<File> files;
    int runMode;
    const char* cwd;
  };
  // Mode 4 means the movie was found as the start file, and mode 0 is the empty scene that an
  // empty folder gives as well. In the last two cases the movie lies where the rule does not look,
  // so the mode stays 0 and the current folder stays at the archive's root.
  const Case cases[] = {
      {"Data under the root", {{"Data/Movie.KQV", kqv}}, 4, "/Data"},
      {"no Data folder", {{"Movie.KQV", kqv}}, 4, "/"},
      {"a marker at the root cannot climb out", {{"KQ.Lib", Bytes("")}, {"Data/Movie.KQV", kqv}}, 4, "/Data"},
      {"a folder a level down is not the start folder", {{"Game/Data/Movie.KQV", kqv}}, 0, "/"},
      {"a name climbing out of the archive is left out", {{"../Data/Movie.KQV", kqv}}, 0, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("content.zip", Zip(c.files, false));
    // Followed from the archive's place on the disk, the name "../Data/Movie.KQV" of the last case
    // would lead to exactly this file. Mode 0 there shows that neither the name nor the search
    // left the archive.
    dir.Write("Data/Movie.KQV", kqv);  // beside the archive on the disk: never seen
    auto result = RunHeadless({"--no-gl", "--steps", "3", dir.File("content.zip")});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.report["runMode"], c.runMode);
    EXPECT_EQ(result.report["cwd"], c.cwd);
  }
}

TEST(ArchiveRun, DamagedArchivesAndUnusablePathsEndWithAMessage) {
  testing::KqvMovie movie;
  movie.frameCount = 10;
  std::vector<uint8_t> kqv = testing::WriteKqv(movie);
  // A ZIP keeps its central directory at the end. Two local headers with their names already need
  // 44 + 43 = 87 bytes, so the first 80 bytes used below end before any directory begins.
  std::vector<uint8_t> zip = Zip({{"Data/Movie.KQV", kqv}, {"Data/more.kqp", kqv}}, false);
  std::vector<uint8_t> lzh = Lzh({{"Data/Movie.KQV", kqv}, {"Data/more.kqp", kqv}});
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    std::vector<uint8_t> bytes;  // written to `path` when not empty
    std::string message;         // the start of the error line
  };
  // The name alone has 300 characters, more than the 255 bytes Linux file systems commonly allow
  // for one name, so the path is refused for its length and no file needs to exist.
  std::string tooLong = dir.File(std::string(300, 'x'));
  const Case cases[] = {
      {"garbage", dir.File("garbage.zip"), Bytes("PK but nothing more of a zip"),
       "kqheadless: cannot open the archive "},
      {"empty file", dir.File("empty.lzh"), {}, "kqheadless: cannot open the archive "},
      {"zip cut short", dir.File("cut.zip"), std::vector<uint8_t>(zip.begin(), zip.begin() + 80),
       "kqheadless: cannot open the archive "},
      {"lzh cut short", dir.File("cut.lzh"), std::vector<uint8_t>(lzh.begin(), lzh.begin() + 60),
       "kqheadless: cannot open the archive "},
      {"missing", dir.File("missing.zip"), {}, "kqheadless: no such folder or archive: "},
      {"too long", tooLong, {}, "kqheadless: path too long: "},
  };
  // The loop writes no file for a case with empty `bytes`, which holds for the empty file and for
  // the missing one. This one is created here, and "missing.zip" stays absent.
  dir.Write("empty.lzh", std::vector<uint8_t>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Write takes a name inside the TempDir while `path` is the full path given to the player,
    // hence the file name alone.
    if (!c.bytes.empty()) dir.Write(std::filesystem::path(c.path).filename().string(), c.bytes);
    auto result = RunHeadless({"--no-gl", "--steps", "3", c.path});
    EXPECT_EQ(result.exitCode, 2);
    // Only the start is compared, because the text goes on with the path, which the next check
    // looks for.
    EXPECT_EQ(result.standardError.substr(0, c.message.size()), c.message) << result.standardError;
    EXPECT_NE(result.standardError.find(c.path), std::string::npos);
  }

  // A start file whose entry holds more bytes than its header states: the archive opens, the movie
  // does not load, and the player says so and runs on.
  std::vector<testing::ZipEntry> lying = {
      {"Data/Movie.KQV", kqv, false, static_cast<int64_t>(kqv.size() - 8)}};
  dir.Write("lying.zip", testing::WriteZip(lying));
  auto result = RunHeadless({"--no-gl", "--steps", "3", dir.File("lying.zip")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  // Finding the start file settles the mode, so it is 4 although the movie does not load. The
  // failure shows in the messages, and the exit code stays 0, unlike the 2 for an archive that
  // cannot be opened.
  EXPECT_EQ(result.report["runMode"], 4);
  EXPECT_FALSE(result.report["messages"].empty());
}

}  // namespace
}  // namespace kq

#endif  // KQ_HAVE_LIBARCHIVE
