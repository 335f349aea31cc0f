#include "engine/common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <utility>
#include <ctime>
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

// Takes `path` for the finished temporary file without replacing anything: renameat2 with
// RENAME_NOREPLACE, or where the file system lacks it a hard link (the temporary name then stays
// for the caller to remove). `renamed` tells whether the temporary name is gone. 0, EEXIST or
// the errno of the failure.
int TakeName(const std::string& tmp, const std::string& path, bool& renamed) {
  renamed = false;
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    renamed = true;
    return 0;
  }
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
  if (::link(tmp.c_str(), path.c_str()) == 0) return 0;
  err = errno;
  if (err != EPERM && err != EOPNOTSUPP && err != EXDEV) return err;
  // A file system with neither: rename, after checking once more.
  if (Exists(path)) return EEXIST;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return errno;
  renamed = true;
  return 0;
}

// The temporary file being written, for the signal handlers: its path in a buffer of its own
// (a handler may neither allocate nor lock), valid while `g_temporary_set` is set.
char g_temporary[PATH_MAX];
volatile std::sig_atomic_t g_temporary_set = 0;

void RememberTemporary(const std::string& path) {
  if (path.size() >= sizeof g_temporary) return;
  std::memcpy(g_temporary, path.c_str(), path.size() + 1);
  g_temporary_set = 1;
}

void ForgetTemporary() { g_temporary_set = 0; }

extern "C" void OnEndingSignal(int sig) {
  const int saved = errno;
  if (g_temporary_set) ::unlink(g_temporary);
  // End as the signal would have ended the process.
  ::signal(sig, SIG_DFL);
  errno = saved;
  ::raise(sig);
}

bool IsTemporaryName(const char* name) {
  static const char kPrefix[] = ".mirabend-";
  const std::size_t prefix = sizeof kPrefix - 1;
  if (std::strncmp(name, kPrefix, prefix) != 0 || std::strlen(name) != prefix + 6) return false;
  for (const char* c = name + prefix; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

// Makes a new temporary file in `dir` with a short name of its own (so that a target name near
// the length limit still works) and remembers it for the signal handlers; its descriptor, or -1
// with errno set. Signals wait while the name is made and remembered, so that none goes unseen.
int MakeTemporary(const std::string& dir, std::string& tmp_path) {
  std::string tmpl = dir + "/.mirabend-XXXXXX";
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  const int fd = ::mkstemp(tmp.data());
  const int saved = errno;
  if (fd >= 0) RememberTemporary(tmp.data());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd >= 0) tmp_path = tmp.data();
  errno = saved;
  return fd;
}

// Writes `bytes` into a new temporary file in `dir`; its path, or the error.
std::optional<WriteError> WriteTemporary(const std::string& dir, std::string_view bytes, const std::string& file,
                                         std::string& tmp_path) {
  const int fd = MakeTemporary(dir, tmp_path);
  if (fd < 0) return WriteError{file, WriteStage::Write, "cannot create a file in " + dir + ": " + std::strerror(errno)};
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp_path.c_str());
    ForgetTemporary();
    return WriteError{file, WriteStage::Write, std::string("cannot write: ") + std::strerror(err)};
  }
  return std::nullopt;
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
  std::string tmp;
  fd_ = MakeTemporary(dir, tmp);
  if (fd_ < 0) {
    error_ = WriteError{path_, WriteStage::Write, "cannot create a file in " + dir + ": " + std::strerror(errno)};
    return;
  }
  tmp_path_ = tmp;
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_path_.empty()) {
    ::unlink(tmp_path_.c_str());
    ForgetTemporary();
  }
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
  // Without replacing, the name is taken in the one step that puts the file there.
  bool renamed = false;
  int err = 0;
  if (replace_) {
    err = ::rename(tmp_path_.c_str(), path_.c_str()) == 0 ? 0 : errno;
    renamed = err == 0;
  } else {
    err = TakeName(tmp_path_, path_, renamed);
  }
  if (!renamed) ::unlink(tmp_path_.c_str());
  tmp_path_.clear();
  ForgetTemporary();
  if (err == EEXIST && !replace_) return error_ = WriteError{path_, WriteStage::Target, kExists};
  if (err != 0) return failed(err);
  SyncFolder(FolderOf(path_));
  return std::nullopt;
}

std::optional<WriteError> WriteFileToFreeName(const NameSeries& names, std::string_view bytes, std::string& written) {
  std::string path = names(1);
  if (auto e = CheckTarget(path, false); e && e->reason != kExists) return e;
  // Every name of the series is in one folder: the temporary goes there.
  const std::string dir = FolderOf(path);
  std::string tmp;
  if (auto e = WriteTemporary(dir, bytes, path, tmp)) return e;
  int err = EEXIST;
  bool renamed = false;
  for (int n = 2; !path.empty(); path = names(n++)) {
    err = TakeName(tmp, path, renamed);
    if (err != EEXIST) break;
  }
  if (!renamed) ::unlink(tmp.c_str());
  ForgetTemporary();
  if (err == EEXIST) {
    for (int n = 1;; ++n) {  // the last name of the series, for the message
      std::string next = names(n);
      if (next.empty()) break;
      path = std::move(next);
    }
    return WriteError{path, WriteStage::Target, kExists};
  }
  if (err != 0) return WriteError{path, WriteStage::Write, std::string("cannot write: ") + std::strerror(err)};
  written = path;
  SyncFolder(dir);
  return std::nullopt;
}

void RemoveTemporaryOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the process was started to ignore stays ignored (nohup).
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
  while (const dirent* e = ::readdir(d)) {
    if (!IsTemporaryName(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= before) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace engine
