#include "engine/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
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
  AtomicFileWriter file(path, replace_existing);
  file.Write(bytes);
  return file.Commit();
}

AtomicFileWriter::AtomicFileWriter(std::string path, bool replace_existing)
    : path_(std::move(path)), replace_(replace_existing) {
  if ((error_ = CheckTarget(path_, replace_))) return;
  const std::string dir = FolderOf(path_);
  // A short name of its own, so that a target name near the length limit still works.
  std::string tmpl = dir + "/.mirabend-XXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  fd_ = ::mkstemp(tmp.data());
  if (fd_ < 0) {
    error_ = WriteError{path_, WriteStage::Write, "cannot create a file in " + dir + ": " + std::strerror(errno)};
    return;
  }
  tmp_path_ = tmp.data();
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_path_.empty()) ::unlink(tmp_path_.c_str());
}

bool AtomicFileWriter::Flush() {
  if (error_) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = WriteError{path_, WriteStage::Write, std::string("cannot write: ") + std::strerror(errno)};
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  constexpr std::size_t kBuffer = 1 << 16;
  if (error_) return false;
  if (buffer_.size() + bytes.size() > kBuffer && !Flush()) return false;
  if (bytes.size() >= kBuffer) {
    buffer_.assign(bytes);
    return Flush();
  }
  buffer_.append(bytes);
  return true;
}

std::optional<WriteError> AtomicFileWriter::Commit() {
  if (error_) return error_;
  auto failed = [&](int err) {
    return error_ = WriteError{path_, WriteStage::Write, std::string("cannot write: ") + std::strerror(err)};
  };
  if (!Flush()) return error_;
  if (::fsync(fd_) != 0) return failed(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return failed(errno);
  bool renamed = false;
  const int err = MoveIntoPlace(tmp_path_, path_, replace_, renamed);
  if (!renamed) ::unlink(tmp_path_.c_str());
  tmp_path_.clear();
  if (err == EEXIST && !replace_) return error_ = WriteError{path_, WriteStage::Target, kExists};
  if (err != 0) return failed(err);
  SyncFolder(FolderOf(path_));
  return std::nullopt;
}

}  // namespace engine
