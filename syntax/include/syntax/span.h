// Spans: 32-bit handles into a span table that the host keeps.
//
// Inside the compiler the host is the proc-macro layer, which maps handles to
// `proc_macro::Span`s; in tests and tools the host is a SourceMap that maps
// handles to byte ranges of a source file. The engine never looks inside a
// span: it only copies handles from token to token and asks for the two
// reserved ones.
#pragma once

#include "syntax/integers.h"

namespace syntax {

class Span {
 public:
  // Handle 0 is the call site of the macro invocation, handle 1 the mixed
  // site. Hosts hand out their own handles from kFirstHostHandle on.
  static constexpr uint32_t kCallSite = 0;
  static constexpr uint32_t kMixedSite = 1;
  static constexpr uint32_t kFirstHostHandle = 2;
  // Set on a handle: "mixed-site hygiene, located at the span without the bit".
  static constexpr uint32_t kMixedSiteHygieneBit = 0x8000'0000u;

  constexpr Span() = default;
  constexpr explicit Span(uint32_t handle) : handle_(handle) {}

  static constexpr auto call_site() -> Span { return Span(kCallSite); }
  static constexpr auto mixed_site() -> Span { return Span(kMixedSite); }

  // The same location, with names resolving as for a local variable that a
  // `macro_rules!` macro introduces (proc_macro's
  // `Span::mixed_site().located_at(self)`).
  [[nodiscard]] constexpr auto with_mixed_site_hygiene() const -> Span {
    return Span(handle_ | kMixedSiteHygieneBit);
  }
  [[nodiscard]] constexpr auto has_mixed_site_hygiene() const -> bool {
    return (handle_ & kMixedSiteHygieneBit) != 0;
  }
  // The span whose location this one carries.
  [[nodiscard]] constexpr auto location() const -> Span {
    return Span(handle_ & ~kMixedSiteHygieneBit);
  }

  [[nodiscard]] constexpr auto handle() const -> uint32_t { return handle_; }
  friend constexpr auto operator==(Span, Span) -> bool = default;

 private:
  uint32_t handle_ = kCallSite;
};

}  // namespace syntax
