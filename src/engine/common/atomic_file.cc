#include "engine/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace engine {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes the new name in `dir` durable (the file's own data was synced before the rename).
void SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Writes all of `bytes` to `fd` and syncs it; 0, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) != 0 ? errno : 0;
}

// Moves the finished temporary file to `path`; `renamed` tells whether its own name is gone.
// Without `replace`, link() fails when the name exists, so a file that appeared meanwhile is
// kept. 0, EEXIST or the errno of the failure.
int MoveIntoPlace(const std::string& tmp, const std::string& path, bool replace, bool& renamed) {
  renamed = false;
  if (!replace) {
    if (::link(tmp.c_str(), path.c_str()) == 0) return 0;
    int err = errno;
    if (err != EPERM && err != EOPNOTSUPP && err != EXDEV) return err;
    // A file system without hard links: rename, after checking once more.
    if (Exists(path)) return EEXIST;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) return errno;
  renamed = true;
  return 0;
}

const char kExists[] = "file exists; not replaced";

}  // namespace

std::optional<WriteError> CheckTarget(const std::string& path, bool replace_existing) {
  if (path.empty()) return WriteError{path, WriteStage::Target, "no file name given"};
  if (!replace_existing && Exists(path)) return WriteError{path, WriteStage::Target, kExists};
  return std::nullopt;
}

std::optional<WriteError> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                              bool replace_existing) {
  auto error = [&](WriteStage stage, const std::string& reason) { return WriteError{path, stage, reason}; };
  if (auto e = CheckTarget(path, replace_existing)) return e;

  const std::string dir = FolderOf(path);
  // A short name of its own, so that a target name near the length limit still works.
  std::string tmpl = dir + "/.mirabend-XXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return error(WriteStage::Write, "cannot create a file in " + dir + ": " + std::strerror(errno));
  const std::string tmp_path(tmp.data());
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  bool renamed = false;
  if (err == 0) err = MoveIntoPlace(tmp_path, path, replace_existing, renamed);
  if (!renamed) ::unlink(tmp_path.c_str());
  if (err == EEXIST && !replace_existing) return error(WriteStage::Target, kExists);
  if (err != 0) return error(WriteStage::Write, std::string("cannot write: ") + std::strerror(err));
  SyncFolder(dir);
  return std::nullopt;
}

}  // namespace engine
