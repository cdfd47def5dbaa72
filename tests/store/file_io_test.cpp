/*
 * Checks that replacing or copying a file ends with whole content under its name and no temporary
 * file beside it, and that errno values and C++ exceptions turn into the expected error kinds. The
 * tests put real files in a scratch folder, call replace_file or copy_file, then read back the
 * bytes, the mode bits and the folder listing. Faults come from an installed hook that is given
 * the operation and the path of a step; returning 0 lets the step go on, so a hook can also just
 * record the order of steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "store/file_io.h"
#include "store/store_error.h"
#include "store_fixture.h"

using namespace mobrin;
using namespace storetest;

namespace {

class FileIoTest : public StoreTest {};

TEST_F(FileIoTest, ReplaceFileKeepsModeAndLeavesNoTemporaryFile) {
  fs::path p = calendars / "a.ics";
  spit(p, "old");
  ::chmod(p.c_str(), 0604);
  // The length 11 is needed: without it the string would end at the NUL and hold just "new", and
  // the test would say nothing about binary content.
  replace_file(p.string(), std::string("new\0bytes\r\n", 11));
  EXPECT_EQ(slurp(p), std::string("new\0bytes\r\n", 11));
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode. 0604 is a mode that a new file would hardly get
  // by default, so equality means it was carried over from the old file.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(std::distance(fs::directory_iterator(calendars), fs::directory_iterator()), 1);

  // A new file is created with the usual mode.
  replace_file((calendars / "b.ics").string(), "");
  EXPECT_TRUE(fs::exists(calendars / "b.ics"));
  EXPECT_EQ(slurp(calendars / "b.ics"), "");
}

// A calendar kept as a link into another folder (a synced one, say) once
// became a plain file on save while the target kept the old content.
TEST_F(FileIoTest, ReplaceFileWritesThroughSymbolicLinks) {
  const fs::path sync = root / "sync";
  fs::create_directories(sync / "deeper");
  spit(sync / "deeper" / "real.ics", "old");
  ::chmod((sync / "deeper" / "real.ics").c_str(), 0640);
  // A relative link to a second link, which names the file absolutely.
  fs::create_symlink(sync / "deeper" / "real.ics", sync / "hop.ics");
  // A relative target is resolved from the folder that holds the link, so this one leads from
  // Calendars up to the root and down into sync.
  fs::create_symlink("../sync/hop.ics", calendars / "a.ics");

  replace_file((calendars / "a.ics").string(), "new");
  // read_symlink gives the text stored in the link without following it, so these two checks fail
  // if a save puts a plain file in the place of either link.
  EXPECT_EQ(fs::read_symlink(calendars / "a.ics"), "../sync/hop.ics");
  EXPECT_EQ(fs::read_symlink(sync / "hop.ics"), sync / "deeper" / "real.ics");
  EXPECT_EQ(slurp(sync / "deeper" / "real.ics"), "new");
  struct stat st;
  ASSERT_EQ(::stat((sync / "deeper" / "real.ics").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The temporary file went beside the target and nothing is left over.
  std::set<std::string> left;
  // Walks the whole tree because a temporary file could have been left beside either link or
  // beside the target.
  for (const auto& e : fs::recursive_directory_iterator(root)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Calendars", "a.ics", "sync", "deeper", "real.ics", "hop.ics"}));
}

TEST_F(FileIoTest, HookSeesTheStepsOfARewriteInOrder) {
  fs::path p = calendars / "a.ics";
  spit(p, "old");
  std::vector<std::string> steps;
  set_file_fault_hook([&](FileOp op, const std::string& path) {
    steps.push_back(std::string(file_op_name(op)) + " " + fs::path(path).filename().string());
    return 0;
  });
  replace_file(p.string(), "new");
  // For process 4711 the name is ".a.ics.tmp4711": hidden by its dot, and tied to the process that
  // writes it.
  const std::string temp = ".a.ics.tmp" + std::to_string(::getpid());
  // The rename comes last, so until then the old name still leads to the old bytes; the fsync
  // before it puts the new bytes on disk first.
  EXPECT_EQ(steps, (std::vector<std::string>{"create " + temp, "write " + temp, "fsync " + temp,
                                             "set-attributes " + temp, "rename " + temp}));
  steps.clear();
  copy_file(p.string(), (calendars / "copy").string());
  const std::string copy_temp = ".copy.tmp" + std::to_string(::getpid());
  // A copy sets the attributes before the fsync, the other way round from a rewrite; both orders
  // are pinned here.
  EXPECT_EQ(steps, (std::vector<std::string>{"read a.ics", "create " + copy_temp, "write " + copy_temp,
                                             "set-attributes " + copy_temp, "fsync " + copy_temp,
                                             "rename " + copy_temp}));
}

TEST_F(FileIoTest, FailedCopyRemovesThePartialTarget) {
  fs::path src = calendars / "a.ics";
  spit(src, "content");
  // Each step after the creation of the temporary file fails once in turn; the 1 picks the first
  // time the step is reached.
  for (FileOp op : {FileOp::Write, FileOp::SetAttributes, FileOp::Fsync, FileOp::Rename}) {
    set_file_fault_hook(make_fault_hook({{op, 1, ENOSPC}}));
    try {
      copy_file(src.string(), (calendars / "b.ics").string());
      ADD_FAILURE() << file_op_name(op);
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), "OSError");
      EXPECT_NE(std::string(e.what()).find("b.ics"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(calendars / "b.ics")) << file_op_name(op);
    EXPECT_EQ(std::distance(fs::directory_iterator(calendars), fs::directory_iterator()), 1)
        << file_op_name(op) << ": no temporary file left";
  }
}

TEST(ErrorKinds, FollowErrnoAndExceptionTypes) {
  struct Case {
    int err;
    const char* kind;
  } cases[] = {{ENOENT, "FileNotFoundError"}, {EACCES, "PermissionError"}, {EPERM, "PermissionError"},
               {EEXIST, "FileExistsError"},   {ENOTDIR, "NotADirectoryError"}, {EISDIR, "IsADirectoryError"},
               {ENOSPC, "OSError"},           {EIO, "OSError"}};
  for (const auto& c : cases) {
    StoreError e = os_error(c.err, "some/path");
    EXPECT_EQ(e.kind(), c.kind) << c.err;
    EXPECT_NE(std::string(e.what()).find("some/path"), std::string::npos);
    // A StoreError keeps its own kind here, while the standard exceptions below are sorted by
    // their C++ type.
    EXPECT_EQ(error_details(e).kind, c.kind);
  }
  EXPECT_EQ(error_details(std::invalid_argument("x")).kind, "ValueError");
  EXPECT_EQ(error_details(std::out_of_range("x")).kind, "KeyError");
  EXPECT_EQ(error_details(std::bad_alloc()).kind, "MemoryError");
  EXPECT_EQ(error_details(std::runtime_error("boom")).message, "boom");
}

}  // namespace

namespace {

// A rewrite made piece by piece that fails half-way (a piece that cannot be
// made, or a disk that fills after the first piece) leaves the old file.
TEST_F(FileIoTest, RewriteInPiecesThatFailsHalfWayKeepsTheOldFile) {
  fs::path p = calendars / "a.ics";
  spit(p, "old content");
  // Two separate calls, so that a fault on the second write strikes when the first piece has
  // already gone out.
  const auto two_pieces = [](const ByteSink& write) {
    write("first piece\r\n");
    write("second piece\r\n");
  };
  struct Case {
    const char* what;
    std::function<void()> rewrite;
  };
  const Case cases[] = {
      {"producer throws", [&] {
         replace_file(p.string(), [](const ByteSink& write) {
           write("first piece\r\n");
           throw std::runtime_error("cannot make the rest");
         });
       }},
      {"second write fails", [&] {
         set_file_fault_hook(make_fault_hook({{FileOp::Write, 2, ENOSPC}}));
         replace_file(p.string(), two_pieces);
       }},
  };
  for (const auto& c : cases) {
    EXPECT_ANY_THROW(c.rewrite()) << c.what;
    // Taken out before the next case and before the good rewrite below, which would otherwise run
    // with the fault still installed.
    set_file_fault_hook(nullptr);
    EXPECT_EQ(slurp(p), "old content") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(calendars), fs::directory_iterator()), 1)
        << c.what << ": no temporary file left";
  }
  // The same producer succeeds without the fault, so the failure above came from the write and not
  // from the pieces.
  replace_file(p.string(), two_pieces);
  EXPECT_EQ(slurp(p), "first piece\r\nsecond piece\r\n");
}

}  // namespace
