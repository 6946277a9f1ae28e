#include "args.h"

namespace velkan {

auto kw::Send::parse(syntax::ParseStream& in) -> std::optional<Send> {
  const syntax::Token& next = in.peek();
  if (next.is_keyword("Send")) {
    return Send{in.take().span()};
  }
  in.fail_here("expected `Send`");
  return std::nullopt;
}

auto try_parse(syntax::ParseStream& in) -> std::optional<Args> {
  if (!in.peek_punct("?")) return Args{.not_send = false};
  in.take();
  if (!kw::Send::parse(in)) return std::nullopt;
  return Args{.not_send = true};
}

auto error() -> syntax::Error {
  return syntax::Error::at(syntax::Span::call_site(),
                           "expected #[velkan] or #[velkan(?Send)]");
}

auto parse_args(syntax::TokenSlice args, syntax::ParseState& state)
    -> std::optional<Args> {
  // The grammar's own errors are replaced by error(), so they are recorded
  // in a state of their own and dropped.
  syntax::ParseState scratch(state.arena(), state.options());
  syntax::ParseStream in(args, scratch, syntax::Span::call_site());
  std::optional<Args> parsed = try_parse(in);
  if (parsed && in.is_empty()) return parsed;
  state.fail(error());
  return std::nullopt;
}

}  // namespace velkan
