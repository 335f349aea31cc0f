#pragma once
// One place every host call passes through before it reaches the host. Tests install a hook to
// trace the calls of a run or to make the k-th call fail; with no hook installed it costs a load
// and a branch.

namespace host {

class CallHook {
 public:
  virtual ~CallHook() = default;
  // Called before the member `member` ("Selection.NextRevision", ...) runs. Throwing Error here
  // makes the call fail as if the host had refused it.
  virtual void BeforeCall(const char* member) = 0;
};

// Installs `hook` for the current thread (nullptr removes it); returns the previous one.
CallHook* SetCallHook(CallHook* hook);

namespace detail {
extern thread_local CallHook* current_hook;
inline void Enter(const char* member) {
  if (current_hook != nullptr) current_hook->BeforeCall(member);
}
}  // namespace detail

}  // namespace host
