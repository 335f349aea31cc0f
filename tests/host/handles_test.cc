/*
 * Checks that a call on an empty host handle throws the object-not-set error, and that an
 * installed hook gets the member name before the call's own checks and can fail it by throwing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace {

TEST(Handle, NothingFailsWithObjectNotSet) {
  host::Range nothing;
  EXPECT_TRUE(nothing.IsNothing());
  try {
    nothing.Start();
    ADD_FAILURE() << "a call on Nothing must fail";
  } catch (const host::Error& e) {
    EXPECT_EQ(e.Number(), host::kErrObjectNotSet);
  }
}

class Recorder : public host::CallHook {
 public:
  void BeforeCall(const char* member) override {
    calls.push_back(member);
    // The call is already recorded, so fail_at counts from 1 and 0 fails nothing.
    if (fail_at == static_cast<int>(calls.size())) throw host::Error(host::kErrCommandFailed, "injected");
  }
  std::vector<std::string> calls;
  int fail_at = 0;
};

TEST(CallHook, SeesEveryCallAndCanFailOne) {
  Recorder rec;
  rec.fail_at = 2;
  host::CallHook* previous = host::SetCallHook(&rec);
  host::Range nothing;
  EXPECT_THROW(nothing.Start(), host::Error);  // call 1: Nothing
  try {
    nothing.End();  // call 2: the hook fails it first
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.Number(), host::kErrCommandFailed);
  }
  // The recorder is local to this test, so the earlier hook must be put back before it is
  // destroyed.
  host::SetCallHook(previous);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Range.Start", "Range.End"}));
}

}  // namespace
