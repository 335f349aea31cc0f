#include "app/exit_now.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace app {

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
pid_t parent_pid = 0;
alignas(64) char heir_stack[16 * 1024];

// The helper: it holds the shared memory until the process is gone, then ends, and the system
// takes the memory apart as the helper's. It shares the process's memory and thread-local
// storage, so it makes raw system calls only. Its copies of the open files are closed first:
// the office sees the connection end with the process.
int Heir(void*) {
  ::syscall(SYS_close_range, 0U, ~0U, 0U);
  // Killed when the thread that started it (the process's, ending) ends; ended already if it
  // did so before this was asked.
  ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0UL, 0UL, 0UL);
  if (::syscall(SYS_getppid) != parent_pid) ::syscall(SYS_exit, 0);
  for (;;) ::syscall(SYS_pause);
}
#endif

}  // namespace

void ExitNow(int status) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  parent_pid = ::getpid();
  // Nothing is lost when it cannot be started: the process then ends the ordinary way.
  (void)::clone(Heir, heir_stack + sizeof heir_stack, CLONE_VM | SIGCHLD, nullptr);
#endif
  std::_Exit(status);
}

}  // namespace app
