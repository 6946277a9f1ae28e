// Invariants of the engine, checked in every build configuration: the shipped
// macro, the tests, the corpus run and the fuzzers all run the same checks.
//
// A broken invariant is a fault of the engine, never of the user's input. It
// must not abort the compiler that loaded the macro (as `assert` would), nor
// be compiled out (as `assert` is under NDEBUG, leaving undefined behaviour
// behind). `check` unwinds instead: it throws InternalError
// (syntax/internal_error.h), which the macro's entry turns into the compile
// error "velkan: internal error: ..." before anything reaches the C boundary.
// Ordinary errors stay values (error.h); this is only for what cannot
// happen.
#pragma once

namespace syntax {

// Throws InternalError naming `what` and the place of the failed check.
[[noreturn]] void fail_check(const char* what, const char* file, int line);

// Fails (see above) unless `condition` holds. `what` says which invariant
// broke, in words a bug report can quote.
inline void check(bool condition, const char* what,
                  const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
  if (!condition) [[unlikely]] {
    fail_check(what, file, line);
  }
}

}  // namespace syntax
