#include "store/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "base/file_type.h"
#include "store/store_error.h"

namespace mobrin {
namespace {

FileFaultHook& fault_hook() {
  static FileFaultHook hook;
  return hook;
}

// Asks the hook about a step; an injected error is thrown like a real one.
void check_fault(FileOp op, const std::string& path, const std::string& shown_path) {
  if (!fault_hook()) return;
  if (int err = fault_hook()(op, path)) throw os_error(err, shown_path);
}
void check_fault(FileOp op, const std::string& path) { check_fault(op, path, path); }

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close's own failure (errno), or 0.
  int close() {
    int fd = std::exchange(fd_, -1);
    return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

void write_all(int fd, std::string_view bytes, const std::string& path, const std::string& shown) {
  check_fault(FileOp::Write, path, shown);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw os_error(errno, shown);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sync_file(int fd, const std::string& path, const std::string& shown) {
  check_fault(FileOp::Fsync, path, shown);
  if (::fsync(fd) != 0) throw os_error(errno, shown);
}

// Best effort: makes a rename durable. Its failure changes nothing the user
// could act on, because the new file is already in place.
void sync_folder_of(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  const std::string folder = parent.empty() ? std::string(".") : parent;
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// The file a symbolic link at `path` finally names, or `path` itself when
// it is no link or its target cannot be resolved.
std::string link_target(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

StoreError too_large(const std::string& path) {
  return StoreError("OSError", "File too large: over the 1 GB a calendar may hold: " + path);
}

std::string temp_path_for(const std::string& path) {
  std::filesystem::path p(path);
  // A dot name: never listed as a calendar, never taken for a backup.
  std::string name(1, '.');
  name += p.filename().string();
  name += ".tmp";
  name += std::to_string(::getpid());
  return (p.parent_path() / name).string();
}

}  // namespace

const char* file_op_name(FileOp op) {
  switch (op) {
    case FileOp::List: return "list";
    case FileOp::Read: return "read";
    case FileOp::Create: return "create";
    case FileOp::Write: return "write";
    case FileOp::Fsync: return "fsync";
    case FileOp::SetAttributes: return "set-attributes";
    case FileOp::Rename: return "rename";
    case FileOp::Remove: return "remove";
    case FileOp::MakeFolder: return "make-folder";
  }
  return "?";
}

FileFaultHook set_file_fault_hook(FileFaultHook hook) {
  return std::exchange(fault_hook(), std::move(hook));
}

std::vector<FolderEntry> list_folder(const std::string& folder) {
  check_fault(FileOp::List, folder);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) throw os_error(errno, folder);
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(dir.get());
    if (!e) {
      if (errno != 0) throw os_error(errno, folder);
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool folder_entry = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) folder_entry = is_folder(join_path(folder, name));
    entries.push_back({std::move(name), folder_entry});
  }
  return entries;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool path_missing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Opens `path` to read all of it, once its descriptor shows a plain file
// within the size bound; `st` is what that descriptor showed.
UniqueFd open_to_read(const std::string& path, struct stat& st) {
  // Not blocking: a FIFO would wait in open() for a writer forever. The type
  // is checked on the open descriptor, so what is read is what was checked.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw os_error(errno, path);
  if (::fstat(fd.get(), &st) != 0) throw os_error(errno, path);
  if (S_ISDIR(st.st_mode)) throw os_error(EISDIR, path);
  // A device such as /dev/zero never ends; a socket or FIFO has no content.
  if (!S_ISREG(st.st_mode))
    throw StoreError("OSError", "Not a plain file but " + file_type_name(st.st_mode) + ": " + path);
  if (st.st_size > MAX_FILE_BYTES) throw too_large(path);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string read_file(const std::string& path) {
  check_fault(FileOp::Read, path);
  struct stat st;
  const UniqueFd fd = open_to_read(path, st);
  std::string bytes;
  // Sized from fstat so a regular file is read in one call; the loop only
  // matters for files that grow or report no size.
  bytes.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > static_cast<std::size_t>(MAX_FILE_BYTES)) throw too_large(path);
      bytes.resize(bytes.size() * 2 + 4096);
    }
    ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw os_error(errno, path);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > static_cast<std::size_t>(MAX_FILE_BYTES)) throw too_large(path);
  bytes.resize(used);
  return bytes;
}

namespace {

// Writes a new `target` under a hidden temporary name beside it and renames
// it into place, so `target` never holds a cut-short file. `fill` writes,
// flushes and sets attributes of the open temporary file in its own order;
// on any failure the temporary file is removed and `target` is untouched.
template <class Fill>
void write_through_temp(const std::string& target, mode_t mode, Fill fill) {
  const std::string temp = temp_path_for(target);
  check_fault(FileOp::Create, temp, target);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) throw os_error(errno, target);
  try {
    fill(fd.get(), temp);
    if (int err = fd.close()) throw os_error(err, target);
    check_fault(FileOp::Rename, temp, target);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw os_error(errno, target);
  } catch (...) {
    fd.close();
    ::unlink(temp.c_str());
    throw;
  }
  sync_folder_of(target);
}

}  // namespace

void replace_file(const std::string& path, const ByteProducer& produce) {
  // A calendar kept as a symbolic link (into a synced folder, say) is
  // written through the link: the new file replaces the link's target and
  // the link stays.
  const std::string target = link_target(path);
  mode_t mode = 0666;  // for a new file, narrowed by the umask
  bool keep_mode = false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    keep_mode = true;
    // Writing into the file would fail on a read-only file; the rename
    // would not, so a file the user made read-only is refused here.
    if (::access(target.c_str(), W_OK) != 0) throw os_error(errno, path);
  }
  write_through_temp(target, mode, [&](int fd, const std::string& temp) {
    produce([&](std::string_view bytes) { write_all(fd, bytes, temp, target); });
    sync_file(fd, temp, target);
    if (keep_mode) {
      check_fault(FileOp::SetAttributes, temp, target);
      if (::fchmod(fd, mode) != 0) throw os_error(errno, target);
    }
  });
}

void replace_file(const std::string& path, std::string_view bytes) {
  replace_file(path, [bytes](const ByteSink& write) { write(bytes); });
}

namespace {

// Copies what is left of `in` to `out`, in the kernel where the file
// systems allow (a backup of a large calendar then costs no copy through
// memory), else through a buffer.
void copy_bytes(int in, int out, const std::string& from, const std::string& temp, const std::string& to) {
  check_fault(FileOp::Write, temp, to);
  std::int64_t copied = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) {
      copied += n;
      if (copied > MAX_FILE_BYTES) throw too_large(from);
      continue;
    }
    if (n == 0) return;
    if (errno == EINTR) continue;
    // Not between these file systems or not at all: the plain way, from
    // where it stopped (nothing is lost, as the offsets moved only by what
    // was copied).
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    throw os_error(errno, to);
  }
  std::string buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw os_error(errno, from);
    }
    if (n == 0) return;
    copied += n;
    if (copied > MAX_FILE_BYTES) throw too_large(from);
    write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)), temp, to);
  }
}

}  // namespace

void copy_file(const std::string& from, const std::string& to) {
  check_fault(FileOp::Read, from);
  // The times are those the source had when opened, before reading it may
  // move the access time.
  struct stat st;
  const UniqueFd in = open_to_read(from, st);
  const mode_t mode = st.st_mode & 07777;
  write_through_temp(to, mode, [&](int fd, const std::string& temp) {
    copy_bytes(in.get(), fd, from, temp, to);
    check_fault(FileOp::SetAttributes, temp, to);
    if (::fchmod(fd, mode) != 0) throw os_error(errno, to);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(fd, times) != 0) throw os_error(errno, to);
    sync_file(fd, temp, to);
  });
}

void remove_file(const std::string& path) {
  check_fault(FileOp::Remove, path);
  if (::unlink(path.c_str()) != 0) throw os_error(errno, path);
}

void make_folder(const std::string& path) {
  check_fault(FileOp::MakeFolder, path);
  if (::mkdir(path.c_str(), 0777) != 0) throw os_error(errno, path);
}

std::string join_path(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace mobrin
