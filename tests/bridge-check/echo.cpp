// An engine entry that hands its input back (arguments, then item), so that
// tests can check what survives the token bridge. The mode decides which
// entries keep their origin and so come back as reuse records.
#include <cstdint>

#include "bridge.h"

namespace {

using syntax::kNoOrigin;
using syntax::TokenKind;

enum EchoMode : uint32_t {
  kFresh = 0,      // every token built anew
  kReuse = 1,      // every tree reused
  kMixed = 2,      // every other leaf built anew, the rest reused
  kMixedSite = 3,  // built anew, every span with mixed-site hygiene
  kOpenSpan = 4,   // built anew, each group at its open delimiter's span
  kCloseSpan = 5,  // built anew, each group at its close delimiter's span
};

auto echo(const void* context, syntax::TokenSlice args, syntax::TokenSlice item,
          syntax::Arena& /*arena*/) -> syntax::TokenStream {
  const uint32_t mode = *static_cast<const uint32_t*>(context);
  syntax::TokenStream out;
  out.append(args);
  out.append(item);
  uint32_t leaves = 0;
  const auto entries = out.mutable_entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    syntax::Token& token = entries[i];
    const bool leaf =
        token.kind() != TokenKind::Open && token.kind() != TokenKind::Close;
    switch (mode) {
      case kReuse:
        break;
      case kMixed:
        if (leaf && leaves++ % 2 == 1) token.set_origin(kNoOrigin);
        break;
      case kMixedSite:
        token.set_origin(kNoOrigin);
        token.set_span(token.span().with_mixed_site_hygiene());
        token.set_open_span(token.open_span().with_mixed_site_hygiene());
        break;
      case kOpenSpan:
        token.set_origin(kNoOrigin);
        if (token.kind() == TokenKind::Open) token.set_span(token.open_span());
        break;
      case kCloseSpan:
        token.set_origin(kNoOrigin);
        if (token.kind() == TokenKind::Open) {
          token.set_span(entries[i + token.inner_size() + 1].span());
        }
        break;
      default:
        token.set_origin(kNoOrigin);
        break;
    }
  }
  return out;
}

}  // namespace

extern "C" auto velkan_bridge_echo(uint32_t mode, const VelkanCall* call,
                                   VelkanOutput* out) -> VelkanStatus {
  return velkan::bridge::run_call(call, out, echo, &mode);
}
