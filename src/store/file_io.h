#pragma once
// The store's file services: listing, whole-file reads, safe rewrites and
// copies. Every failure is a StoreError naming the path (see os_error).
// A process-wide fault hook lets tests fail or interrupt any step.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mobrin {

// The steps the hook is asked about, in the order a rewrite takes them.
enum class FileOp {
  List,           // opening a folder to list it
  Read,           // reading a whole file (also the source of a copy)
  Create,         // creating or truncating a file to write (temp or copy target)
  Write,          // writing the bytes
  Fsync,          // flushing a written file to the disk
  SetAttributes,  // permission bits and times of a written file
  Rename,         // putting a rewritten file in place
  Remove,         // removing a file
  MakeFolder,     // creating a folder
};
const char* file_op_name(FileOp op);

// Called before each step with the path it works on. Returns 0 to let the
// step run, or an errno value to make the step fail with that error. It may
// also end the process, to test what a crash at that point leaves behind.
using FileFaultHook = std::function<int(FileOp op, const std::string& path)>;
// Installs the hook (an empty function removes it); returns the previous one.
FileFaultHook set_file_fault_hook(FileFaultHook hook);

struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

// The entries of `folder` in the order the system lists them, without "."
// and "..". Throws when it is missing, not a folder or unreadable.
std::vector<FolderEntry> list_folder(const std::string& folder);

bool path_exists(const std::string& path);
// True only when `path` is certainly absent (ENOENT); a path that cannot be
// examined for another reason counts as present.
bool path_missing(const std::string& path);
bool is_folder(const std::string& path);

// The largest file read_file reads: 1 GB, far above years of events.
inline constexpr long long MAX_FILE_BYTES = 1LL << 30;

// The whole file as bytes. Only a plain file (after following symbolic
// links) of at most MAX_FILE_BYTES is read: a folder, FIFO, device or
// socket, or a larger file, fails with a StoreError that names it.
std::string read_file(const std::string& path);

// Replaces `path` with `bytes` so that it holds either its old or its new
// content, never a mix: the bytes go to a temporary file in the same folder,
// are flushed to the disk, get the old file's permission bits, and are then
// renamed over it. On failure the temporary file is removed and `path` is
// untouched. A symbolic link at `path` is written through: its target is
// replaced (the temporary file lies beside the target) and the link stays.
// An existing file that this process may not write (access W_OK: a
// read-only calendar) fails with PermissionError before anything is made.
void replace_file(const std::string& path, std::string_view bytes);
// The same with bytes made piece by piece: `produce` hands each piece to the
// sink it is given, in order. An exception from `produce` fails the replace
// like a failed write.
using ByteSink = std::function<void(std::string_view)>;
using ByteProducer = std::function<void(const ByteSink&)>;
void replace_file(const std::string& path, const ByteProducer& produce);

// Copies `from` to `to` with its permission bits and access and modification
// times, replacing a file already there, and flushes it to the disk. Like
// replace_file it goes through a hidden temporary file renamed into place,
// so `to` is never a partial copy; on failure the temporary file is removed.
void copy_file(const std::string& from, const std::string& to);

void remove_file(const std::string& path);
void make_folder(const std::string& path);

// `folder` joined with `name` by the platform's separator.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace mobrin
