#include "args.h"

namespace velkan {

auto kw::Send::parse(syntax::ParseStream& in) -> syntax::Optional<Send> {
  const syntax::Token& next = in.peek();
  if (next.is_keyword("Send")) {
    return Send{in.take().span()};
  }
  in.fail_here("expected `Send`");
  return syntax::nullopt;
}

auto try_parse(syntax::ParseStream& in) -> syntax::Optional<Args> {
  if (!in.peek_punct("?")) return Args{.not_send = false};
  in.take();
  if (!kw::Send::parse(in)) return syntax::nullopt;
  return Args{.not_send = true};
}

auto error() -> syntax::Error {
  return syntax::Error::at(syntax::Span::call_site(),
                           "expected #[velkan] or #[velkan(?Send)]");
}

auto parse_args(syntax::TokenSlice args, syntax::ParseState& state)
    -> syntax::Optional<Args> {
  // The grammar's own errors are replaced by error(), so they are recorded
  // in a state of their own and dropped.
  syntax::ParseState scratch(state.arena(), state.options());
  syntax::ParseStream in(args, scratch, syntax::Span::call_site());
  syntax::Optional<Args> parsed = try_parse(in);
  if (parsed && in.is_empty()) return parsed;
  state.fail(error());
  return syntax::nullopt;
}

}  // namespace velkan
