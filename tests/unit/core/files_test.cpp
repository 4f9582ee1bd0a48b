/*
 * Runs the file helpers against real temporary folders and checks what is left on the disk, not
 * just what the calls return. Results are read back with plain standard library code, so a fault
 * in a helper can't hide itself. Faults that a healthy disk won't give, such as no space or a
 * refused rename, come from an env that a test installs for one scope and that must outlive that
 * scope. A failure is expected as a FileError whose code, text and path are compared. Most tests
 * end with a listing of the folder, which is what shows a leftover temporary file.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "src/core/file_env.hpp"
#include "src/core/files.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/feeding_pipe.hpp"
#include "tests/support/no_unnamed_files_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Reads with a plain stream instead of files::read_file, so the checks don't lean on the code
// under test. A file that can't be opened reads as an empty string, so compare with text that
// isn't empty.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sorted because a directory listing comes in no set order. Names that start with a dot are listed
// too, which is how a leftover like ".settings.list.0123abcd.tmp" would show up.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, ReplacesWholeKeepsTheModeAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "settings.list";
  files::replace_file(target, "first");
  EXPECT_EQ(read(target), "first");
  ::chmod(target.c_str(), 0600);
  // The mode was changed after the first write, so 0600 can only survive if the second write takes
  // it from the file it replaces.
  files::replace_file(target, "second, longer");
  EXPECT_EQ(read(target), "second, longer");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission, setuid,
  // setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.list"});
}

TEST(ReplaceFile, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "real");
  std::ofstream(dir.path() / "real" / "file") << "old";
  fs::create_symlink(dir.path() / "real" / "file", dir.path() / "link");
  // A rename onto the link's own path would turn the link into a plain file and leave "old" in the
  // real one. The two checks below catch one half of that each.
  files::replace_file(dir.path() / "link", "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  EXPECT_EQ(read(dir.path() / "real" / "file"), "new");
}

TEST(ReplaceFile, AMissingFolderFailsWithTheSystemsReasonAndWritesNothing) {
  test::TempDir dir;
  try {
    files::replace_file(dir.path() / "absent" / "file", "x");
    FAIL() << "the write succeeded";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_STREQ(e.what(), std::strerror(ENOENT));
  }
  // Also shows that the missing folder isn't created on the way.
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// The writer's system calls go through the installed env: a disk that fills
// up part way and a refused rename each fail with the system's reason, keep
// the old file and leave no temporary file; the system's own env is back once
// the test's is gone.
TEST(ReplaceFile, AFullDiskOrARefusedRenameKeepsTheOldFile) {
  // The faults are plain function pointers, which the lambdas below convert to because they
  // capture nothing. A path of "temp" is a marker, not a name: the test can't know the temporary
  // file's exact name, so it checks only its form.
  struct Case {
    const char* fault;
    void (*arrange)(test::FaultyFileEnv&);
    int code;
    const char* path;  // the file the error names
  } cases[] = {
      {"full disk", [](test::FaultyFileEnv& env) { env.fill_disk_after(5); }, ENOSPC, "temp"},
      {"rename refused", [](test::FaultyFileEnv& env) { env.refuse_renames(EXDEV); }, EXDEV,
       "settings.list"},
  };
  test::TempDir dir;
  const fs::path target = dir.path() / "settings.list";
  files::replace_file(target, "old");
  // Kept from before any fault is installed, so that comparing addresses after the inner scope
  // shows the same env came back.
  files::FileEnv& system = files::file_env();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    test::FaultyFileEnv env;
    c.arrange(env);
    {
      test::ScopedFileEnv faulty(env);
      EXPECT_EQ(&files::file_env(), &env);
      try {
        // The text is 31 bytes, so with room for 5 the write has to break off part way. In the
        // rename case it is written whole and fails only at the last step, which is why that error
        // names the target.
        files::replace_file(target, "a new text longer than the room");
        FAIL() << "the write succeeded";
      } catch (const files::FileError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_STREQ(e.what(), std::strerror(c.code));
        if (std::string(c.path) == "temp")
          EXPECT_TRUE(files::is_replace_temp_name(e.path().filename().string())) << e.path();
        else
          EXPECT_EQ(e.path(), target);
      }
    }
    EXPECT_EQ(&files::file_env(), &system);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.list"});
  }
}

TEST(ReplaceFile, TemporaryNamesAreToldApartFromOthers) {
  struct Case {
    const char* name;
    bool temp;
  };
  // Each refused name breaks one part of the form: the leading dot, lower case hex digits, eight
  // of them, a name that isn't empty, the dot before the digits, and nothing after ".tmp". The
  // form has to be strict, or a user's own file could pass for a temporary one.
  for (const Case& c : std::vector<Case>{{".backup.zip.0123abcd.tmp", true},
                                         {".x.ffffffff.tmp", true},
                                         {"backup.zip.0123abcd.tmp", false},
                                         {".backup.zip.0123ABCD.tmp", false},
                                         {".backup.zip.0123abc.tmp", false},
                                         {"..0123abcd.tmp", false},
                                         {".backup.zip0123abcd.tmp", false},
                                         {".backup.zip.0123abcd.tmp2", false}})
    EXPECT_EQ(files::is_replace_temp_name(c.name), c.temp) << c.name;
}

TEST(ReadFile, ReadsWholeAndNamesTheFileThatIsMissing) {
  test::TempDir dir;
  // At 204,800 bytes, a reader with a smaller buffer has to loop to get it whole.
  const std::string big(200 * 1024, 'k');
  std::ofstream(dir.path() / "big") << big;
  EXPECT_EQ(files::read_file(dir.path() / "big"), big);
  try {
    files::read_file(dir.path() / "absent");
    FAIL() << "read a missing file";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_EQ(e.path(), dir.path() / "absent");
  }
}

TEST(OpenRegularFile, RefusesPipesAndFoldersWithoutWaiting) {
  test::TempDir dir;
  std::ofstream(dir.path() / "plain") << "x";
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // One string serves all the calls, so each failure has to overwrite the reason left by the one
  // before.
  std::string error;
  EXPECT_TRUE(files::open_regular_file(dir.path() / "plain", error).valid());
  // A pipe without a writer would hold a blocking open forever.
  EXPECT_FALSE(files::open_regular_file(dir.path() / "pipe", error).valid());
  EXPECT_EQ(error, "Not a regular file");
  EXPECT_FALSE(files::open_regular_file(dir.path(), error).valid());
  // A folder gets the system's own text for EISDIR, while the pipe above gets a fixed text, as no
  // errno says "not a regular file" in general.
  EXPECT_EQ(error, std::strerror(EISDIR));
  EXPECT_FALSE(files::open_regular_file(dir.path() / "absent", error).valid());
  EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST(ReadFile, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  test::TempDir dir;
  // A reader that waits on the pipe is fed after a while and reads this.
  test::FeedingPipe pipe(dir.path() / "pipe", "fed through the pipe");
  // The device matters because /dev/null opens and reads without error: without a check of the
  // file type it would pass as an empty file.
  const struct {
    const char* name;
    fs::path path;
    int code;
  } cases[] = {
      {"named pipe", dir.path() / "pipe", files::kNotRegularFile},
      {"device", "/dev/null", files::kNotRegularFile},
      {"folder", dir.path(), EISDIR},
  };
  for (const auto& c : cases) {
    try {
      std::string read = files::read_file(c.path);
      ADD_FAILURE() << c.name << ": read \"" << read << "\"";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
      // kNotRegularFile comes with its own text and strerror isn't asked about it; the folder
      // keeps the system's code and text.
      EXPECT_STREQ(e.what(), c.code == EISDIR ? std::strerror(EISDIR) : "Not a regular file") << c.name;
      EXPECT_EQ(e.path(), c.path) << c.name;
    }
  }
}

TEST(ReadFile, RefusesAFileOverItsLimit) {
  test::TempDir dir;
  std::ofstream(dir.path() / "at") << std::string(1000, 'a');
  std::ofstream(dir.path() / "over") << std::string(1001, 'o');
  // The limit is inclusive: 1000 bytes pass a limit of 1000, and 1001 fail instead of being cut to
  // fit.
  EXPECT_EQ(files::read_file(dir.path() / "at", 1000), std::string(1000, 'a'));
  try {
    files::read_file(dir.path() / "over", 1000);
    FAIL() << "read a file over its limit";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), EFBIG);
    EXPECT_EQ(e.path(), dir.path() / "over");
  }
}

TEST(OpenForReading, FollowsALinkUnlessToldNotTo) {
  test::TempDir dir;
  std::ofstream(dir.path() / "plain") << "x";
  fs::create_symlink(dir.path() / "plain", dir.path() / "link");
  EXPECT_TRUE(files::open_for_reading(dir.path() / "link").valid());
  try {
    files::open_for_reading(dir.path() / "link", {.follow_link = false});
    FAIL() << "followed the link";
  } catch (const files::FileError& e) {
    // ELOOP is what the system reports when a link is met at the end of a path that must not be
    // followed; the link here is sound and no loop exists.
    EXPECT_EQ(e.code(), ELOOP);
  }
}

TEST(Fd, ClosesOnceAndHandsOver) {
  test::TempDir dir;
  std::ofstream(dir.path() / "plain") << "x";
  std::string error;
  files::Fd first = files::open_regular_file(dir.path() / "plain", error);
  // Taken before the move, since afterwards `first` has no descriptor to compare with.
  const int raw = first.get();
  files::Fd second = std::move(first);
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(second.get(), raw);
  // From here the test owns the descriptor and has to close it itself.
  EXPECT_EQ(second.release(), raw);
  EXPECT_FALSE(second.valid());
  EXPECT_EQ(::close(raw), 0);  // still open: release() gave it up unclosed
}

// Names and contents of what `dir` holds.
std::map<std::string, std::string> contents_of(const fs::path& dir) {
  // A map is ordered by name, so two snapshots compare equal whatever order the folder was listed
  // in.
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) found[entry.path().filename()] = read(entry.path());
  return found;
}

// Gives the same name each time, so in any one folder a staged file must be gone before the next
// is created.
std::string staged_name() { return "staged.tmp"; }

TEST(StagedFile, TakesItsPlaceWholeOrGoes) {
  test::TempDir dir;
  const fs::path target = dir.path() / "app";
  std::ofstream(target) << "old";
  {
    // Never renamed, so it must go when the scope ends. Until then it can be read under its own
    // path like any other file.
    files::StagedFile staged = files::StagedFile::create(dir.path(), staged_name, 0600);
    staged.write("never placed");
    EXPECT_EQ(read(staged.path()), "never placed");
  }
  EXPECT_EQ(contents_of(dir.path()), (std::map<std::string, std::string>{{"app", "old"}}));

  files::StagedFile staged = files::StagedFile::create(dir.path(), staged_name, 0600);
  staged.write("new");
  // The file starts out as 0600 and gets its final mode before the rename, so the target never
  // appears under its name with the wrong mode.
  staged.set_mode(0750);
  staged.sync();
  // The rename must work from the object that took the file over.
  files::StagedFile moved = std::move(staged);
  moved.rename_over(target);
  EXPECT_EQ(contents_of(dir.path()), (std::map<std::string, std::string>{{"app", "new"}}));
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST(StagedFile, ALinkIntoPlaceNeverReplacesWhatIsThere) {
  test::TempDir dir;
  const fs::path target = dir.path() / "key";
  for (const char* text : {"first", "second"}) {
    files::StagedFile staged = files::StagedFile::create(dir.path(), staged_name, 0600);
    staged.write(text);
    staged.sync();
    // The first pass finds the name free and gets true; the second finds it taken and gets false,
    // not an exception. The check after the loop shows that the staged name goes either way,
    // though a hard link by itself leaves the old name in place.
    EXPECT_EQ(staged.link_as(target), std::string(text) == "first") << text;
  }
  EXPECT_EQ(contents_of(dir.path()), (std::map<std::string, std::string>{{"key", "first"}}));
}

TEST(StagedFile, ATakenNameIsAskedForAgain) {
  test::TempDir dir;
  std::ofstream(dir.path() / "a") << "mine";
  std::vector<std::string> names = {"a", "b"};
  size_t asked = 0;
  // Asked once for "a", which is taken, and once more for "b". A third question would read past
  // the end of `names`.
  files::StagedFile staged = files::StagedFile::create(dir.path(), [&] { return names[asked++]; }, 0600);
  EXPECT_EQ(staged.path(), dir.path() / "b");
  EXPECT_EQ(read(dir.path() / "a"), "mine");
  try {
    // Only a taken name may lead to another question. A missing folder has to fail at once, since
    // asking again could never help.
    files::StagedFile::create(dir.path() / "absent", staged_name, 0600);
    ADD_FAILURE() << "made a file in a missing folder";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_EQ(e.path(), dir.path() / "absent" / "staged.tmp");
  }
}

// Each way of putting a file on the disk, on a disk that fills up or goes bad
// part way and on one whose fsync reports a failed write: the writer fails
// with the system's reason and the folder holds what it held before, the old
// file whole and nothing half-written beside it.
// A staged file that holds `text` and is on the disk, ready to be put in
// place.
files::StagedFile staged_with(const fs::path& target, const std::string& text) {
  // Staged in the target's own folder, because neither a rename nor a hard link can cross from one
  // file system to another.
  files::StagedFile staged = files::StagedFile::create(target.parent_path(), staged_name, 0600);
  staged.write(text);
  staged.sync();
  return staged;
}

TEST(FileWriters, AFullOrFailingDiskLeavesTheFolderAsItWas) {
  const std::string text = "a new text longer than the room";
  const struct {
    const char* writer;
    // One signature for every writer. The result of link_as is dropped, since a disk fault has to
    // arrive as a FileError and not as false.
    void (*write)(const fs::path& target, const std::string& text);
    // The writers that refuse a taken name get a free one; with an old file there they would stop
    // at that and not reach the disk fault.
    bool over_old;  // replaces a file that is there
  } writers[] = {
      {"replace", [](const fs::path& t, const std::string& b) { files::replace_file(t, b); }, true},
      {"staged and renamed", [](const fs::path& t, const std::string& b) { staged_with(t, b).rename_over(t); },
       true},
      {"staged and linked", [](const fs::path& t, const std::string& b) { staged_with(t, b).link_as(t); },
       false},
      {"new file", [](const fs::path& t, const std::string& b) { files::write_new_file(t, b); }, false},
  };
  for (const auto& w : writers) {
    for (const test::DiskFault& f : test::disk_faults(5)) {
      SCOPED_TRACE(std::string(w.writer) + ", " + f.name);
      // A fresh folder for each pair of writer and fault, so nothing left by one pair can be
      // blamed on the next.
      test::TempDir dir;
      const fs::path target = dir.path() / "file";
      std::ofstream(dir.path() / "other") << "other";
      if (w.over_old) std::ofstream(target) << "old";
      // Taken before the faults are installed. The file "other" is in it as well, so harm to a
      // neighbour would show.
      const auto before = contents_of(dir.path());
      test::FaultyFileEnv env;
      f.arrange(env);
      {
        test::ScopedFileEnv faulty(env);
        try {
          w.write(target, text);
          ADD_FAILURE() << "the write succeeded";
        } catch (const files::FileError& e) {
          EXPECT_EQ(e.code(), f.code);
          EXPECT_STREQ(e.what(), std::strerror(f.code));
        }
      }
      EXPECT_EQ(contents_of(dir.path()), before);
    }
  }
}

TEST(FileWriters, ARenameNamesItsTargetAndANewFileNeverReplacesOne) {
  test::TempDir dir;
  std::ofstream(dir.path() / "from") << "from";
  try {
    files::rename_file(dir.path() / "from", dir.path() / "absent" / "to");
    ADD_FAILURE() << "renamed into a missing folder";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
    // ENOENT alone doesn't say which of the two paths was at fault, so the error names the one
    // renamed to.
    EXPECT_EQ(e.path(), dir.path() / "absent" / "to");
  }
  // Works only if the failed rename above left its source where it was.
  files::rename_file(dir.path() / "from", dir.path() / "to");
  try {
    files::write_new_file(dir.path() / "to", "over");
    ADD_FAILURE() << "wrote over a file";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), EEXIST);
  }
  EXPECT_EQ(contents_of(dir.path()), (std::map<std::string, std::string>{{"to", "from"}}));
}

TEST(OpenFolder, OpensAFolderOnlyAndALinkOnlyWhenToldTo) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "real");
  std::ofstream(dir.path() / "plain") << "x";
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  EXPECT_TRUE(files::open_folder(dir.path() / "link").valid());
  const struct {
    fs::path path;
    int code;
  } refused[] = {
      // A link not followed is no folder either.
      {dir.path() / "plain", ENOTDIR},
      {dir.path() / "link", ENOTDIR},
      {dir.path() / "absent", ENOENT},
  };
  for (const auto& c : refused) {
    try {
      files::open_folder(c.path, {.follow_link = false});
      ADD_FAILURE() << "opened " << c.path;
    } catch (const files::FileError& e) {
      // Unlike open_for_reading, which gives ELOOP for a link it may not follow, a link here fails
      // as ENOTDIR, the same as a plain file.
      EXPECT_EQ(e.code(), c.code) << c.path;
    }
  }
}

// The mode of the file `fd` holds, and whether another open of `path` can
// take its lock (it cannot while a live PrivateFile holds it).
mode_t mode_of(int fd) {
  // Asks by descriptor, so it also works for a file that has no name in the folder.
  struct stat st{};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st.st_mode & 0777;
}

bool lock_free(const fs::path& path) {
  files::Fd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // An flock lock belongs to one open of the file, so a second open conflicts even within the same
  // process. LOCK_NB makes it answer at once instead of waiting. A lock won here is dropped when
  // `other` closes on return. A path that can't be opened also gives false, so call this only for
  // a file known to exist.
  return other.valid() && ::flock(other.get(), LOCK_EX | LOCK_NB) == 0;
}

TEST(PrivateFile, HasNoNameWhereTheFileSystemAllowsIt) {
  test::TempDir dir;
  {
    files::PrivateFile file = files::PrivateFile::create(dir.path(), "secret.zip");
    file.write("the whole ");
    file.write("store");
    EXPECT_FALSE(file.named());
    // Checked while the file is open and holds data: it is reachable only through its descriptor
    // and path(), and no listing shows it.
    EXPECT_TRUE(names_in(dir.path()).empty());
    EXPECT_EQ(mode_of(file.fd()), 0600u);
    // The path opens the very file, as an importer that reads by path does.
    EXPECT_EQ(files::read_file(file.path()), "the whole store");
    // Must start from the beginning although the writes left off at the end. The same call after
    // the move shows that reading doesn't use the contents up.
    EXPECT_EQ(file.read_whole(), "the whole store");
    files::PrivateFile moved = std::move(file);
    EXPECT_EQ(moved.read_whole(), "the whole store");
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(PrivateFile, ElsewhereTakesItsNameLockedAndLeavesWithIt) {
  test::TempDir dir;
  test::NoUnnamedFilesEnv env;
  // Declared after `env` and so destroyed before it: the system's env is back before the one it
  // points to goes.
  test::ScopedFileEnv no_unnamed(env);
  {
    files::PrivateFile file = files::PrivateFile::create(dir.path(), "secret.zip");
    file.write("clear text");
    EXPECT_TRUE(file.named());
    EXPECT_EQ(file.path(), dir.path() / "secret.zip");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"secret.zip"});
    EXPECT_EQ(mode_of(file.fd()), 0600u);
    EXPECT_FALSE(lock_free(file.path()));
    EXPECT_EQ(read(file.path()), "clear text");
    // The object moved from must no longer own the name, and the move itself must not remove it.
    // The new owner takes the name away when the scope ends.
    files::PrivateFile moved = std::move(file);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"secret.zip"});
  }
  EXPECT_TRUE(names_in(dir.path()).empty());

  // Never over a file that is there, nor through a link.
  std::ofstream(dir.path() / "taken") << "mine";
  // The link points at nothing. A create that followed it would make "elsewhere" in the folder,
  // which the last check rules out.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
  for (const char* name : {"taken", "link"}) {
    try {
      files::PrivateFile::create(dir.path(), name);
      ADD_FAILURE() << "made " << name;
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), EEXIST) << name;
    }
  }
  // The failed create must not clean up a file that it didn't make.
  EXPECT_EQ(read(dir.path() / "taken"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
}

TEST(PrivateFile, AFullDiskFailsTheWriteAndTheFileStillGoes) {
  test::TempDir dir;
  test::FaultyFileEnv env;
  env.fill_disk_after(4);
  test::ScopedFileEnv faulty(env);
  {
    // Declared outside the try, so the file is still held after the failed write and goes only at
    // the closing brace.
    files::PrivateFile file = files::PrivateFile::create(dir.path(), "secret.zip");
    try {
      file.write("more than four bytes");
      ADD_FAILURE() << "wrote past a full disk";
    } catch (const files::FileError& e) {
      EXPECT_EQ(e.code(), ENOSPC);
    }
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
  try {
    // The full disk is still installed, but the folder is missed before a byte is written, so the
    // code is ENOENT and not ENOSPC.
    files::PrivateFile::create(dir.path() / "absent", "secret.zip");
    ADD_FAILURE() << "made a file in a missing folder";
  } catch (const files::FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
  }
}

}  // namespace
}  // namespace kv
