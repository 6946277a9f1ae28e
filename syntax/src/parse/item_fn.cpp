// Functions: qualifiers, parameters (receivers, patterns, anonymous
// parameters of edition 2015 traits, C variadics), return type, where
// clause and body.
#include "item_parts.h"
#include "types_internal.h"

namespace syntax {

namespace items {

namespace {

// `pin const` or `pin mut` of a pinned reference, n trees ahead.
auto peek_pin(const ParseStream& in, size_t n) -> bool {
  if (keyword_at(in, n) != keyword_of("pin")) return false;
  uint8_t next = keyword_at(in, n + 1);
  return next == keyword_of("const") || next == keyword_of("mut");
}

// `self`, `mut self`, `&self`, `&mut self`, `&'a self`, `&'a mut self`,
// `&pin const self`, `&'a pin mut self`; without a `&`, optionally followed
// by `: Type`.
auto peek_receiver(const ParseStream& in) -> bool {
  size_t n = 0;
  if (in.peek_punct("&")) {
    n = 1;
    n += in.lifetime_trees(n);
    if (peek_pin(in, n))
      n += 2;
    else if (detail::peek_keyword_at(in, "mut", n))
      ++n;
  } else if (in.peek_keyword("mut")) {
    ++n;
  }
  return detail::peek_keyword_at(in, "self", n) &&
         !detail::peek_punct_at(in, "::", n + 1);
}

auto parse_receiver(ParseStream& in, Attrs&& attrs) -> Receiver* {
  auto* receiver = in.make<Receiver>();
  receiver->attrs = syntax::move(attrs);
  if (in.peek_punct("&")) {
    receiver->and_token = take_next(in);
    if (in.peek_lifetime() && !in.expect_lifetime(receiver->lifetime)) {
      return nullptr;
    }
    if (peek_pin(in, 0)) {
      receiver->pin_kw = take_next(in);
      receiver->const_kw = in.eat_keyword("const");
    }
  }
  receiver->mut_kw = in.eat_keyword("mut");
  receiver->self_kw = take_next(in);
  if (!receiver->and_token.present() && in.peek_punct(":") &&
      !detail::peek_punct_at(in, "::", 0)) {
    receiver->colon = take_next(in);
    receiver->ty = parse_type(in);
    if (receiver->ty == nullptr) return nullptr;
  }
  return receiver;
}

// Whether a parameter of a 2015 trait method has a name: `name:`, `mut
// name:`, `&name:`, `&&name:` (the compiler's test). Otherwise it is an
// anonymous parameter, a bare type.
auto is_named_param(const ParseStream& in) -> bool {
  if (in.peek_group(Delimiter::None)) return true;
  size_t n = 0;
  if (detail::peek_punct_at(in, "&&", 0)) {
    n = 2;
  } else if (in.peek_punct("&") || in.peek_keyword("mut")) {
    n = 1;
  }
  return in.peek_any_ident(n) && detail::peek_punct_at(in, ":", n + 1) &&
         !detail::peek_punct_at(in, "::", n + 1);
}

// `...` written before further parameters: the compiler's parser takes it
// as a parameter type, so it stays one, kept as raw tokens.
auto dots_as_type(const ParseStream& in, const Op3& dots) -> Type* {
  auto* ty = in.make<TypeVerbatim>();
  ty->tokens.assign(in.arena(), dots);
  return ty;
}

// The parameters inside the parentheses of a signature.
auto parse_params(ParseStream& in, Signature& sig, ItemContext context)
    -> bool {
  bool anonymous_allowed =
      context == ItemContext::Trait && in.state().edition() == Edition::E2015;
  while (!in.is_empty()) {
    Attrs attrs;
    if (!parse_outer_attrs(in, attrs)) return false;
    FnArg* arg = nullptr;
    Token comma;
    if (sig.inputs.empty() && peek_receiver(in)) {
      arg = parse_receiver(in, syntax::move(attrs));
      if (arg == nullptr) return false;
    } else {
      // `pattern: Type`, a bare type (an anonymous parameter), or `...`
      // with or without a pattern.
      bool dots = detail::peek_punct_at(in, "...", 0);
      bool anonymous = anonymous_allowed && !dots && !is_named_param(in);
      Pat* pat = nullptr;
      Token colon;
      if (!anonymous && !dots) {
        pat = parse_pat_no_top_alt(in);
        if (pat == nullptr || !expect_punct_char(in, ':', colon)) return false;
        dots = detail::peek_punct_at(in, "...", 0);
      }
      Type* ty = nullptr;
      if (dots) {
        Op3 dots = in.eat_punct("...");
        comma = in.eat_punct1(',');
        if (in.is_empty()) {
          auto* variadic = in.make<Variadic>();
          variadic->attrs = syntax::move(attrs);
          variadic->pat = pat;
          variadic->colon = colon;
          variadic->dots = dots;
          variadic->comma = comma;
          sig.variadic = variadic;
          return true;
        }
        if (!comma.present()) {
          in.fail_here("expected `,`");
          return false;
        }
        ty = dots_as_type(in, dots);
      } else {
        ty = parse_type(in);
        if (ty == nullptr) return false;
      }
      auto* typed = in.make<FnArgTyped>();
      typed->attrs = syntax::move(attrs);
      typed->pat = pat;
      typed->colon = colon;
      typed->ty = ty;
      arg = typed;
    }
    if (!comma.present() && !in.is_empty() &&
        !expect_punct_char(in, ',', comma)) {
      return false;
    }
    sig.inputs.pairs.push_back(in.arena(), {arg, comma});
  }
  return true;
}

}  // namespace

auto parse_signature_in(ParseStream& in, ItemContext context) -> Signature* {
  auto* sig = in.make<Signature>();
  sig->const_kw = in.eat_keyword("const");
  sig->async_kw = in.eat_keyword("async");
  if (in.peek_keyword("gen") && peek_fn(in, 1)) {
    sig->gen_kw = take_next(in);
  }
  if (in.peek_keyword("unsafe") ||
      (in.peek_keyword("safe") && peek_fn(in, 1))) {
    sig->unsafe_kw = take_next(in);
  }
  if (in.peek_keyword("extern")) sig->abi = detail::parse_abi(in);
  if (!in.expect_keyword("fn", sig->fn_kw)) return nullptr;
  if (!in.expect_ident(sig->ident)) return nullptr;
  if (!parse_generics(in, sig->generics)) return nullptr;
  ParseStream params = in;
  if (!in.expect_group(Delimiter::Parenthesis, sig->paren_open,
                       sig->paren_close, params) ||
      !parse_params(params, *sig, context)) {
    return nullptr;
  }
  if (!parse_return_type(in, sig->output)) return nullptr;
  if (!parse_where_clause(in, sig->where_clause)) return nullptr;
  return sig;
}

auto parse_fn_rest(ParseStream& in, Attrs&& attrs, Visibility* vis,
                   Token default_kw, ItemContext context, const Token* start)
    -> Item* {
  Signature* sig = parse_signature_in(in, context);
  if (sig == nullptr) return nullptr;
  Lookahead lookahead(in);
  if (sig->output == nullptr) lookahead.expected("`->`");
  if (sig->where_clause == nullptr) lookahead.expected("`where`");
  Block* block = nullptr;
  Token semi;
  if (lookahead.peek_group(Delimiter::Brace) ||
      in.peek_group(Delimiter::None)) {
    block = parse_block(in);
    if (block == nullptr) return nullptr;
  } else if (lookahead.peek_punct(";")) {
    semi = take_next(in);
    // An impl block's method without a body stays raw tokens, which the
    // macro parses as a bodiless method of its own.
    if (context == ItemContext::Impl) return make_verbatim(in, attrs, start);
  } else {
    lookahead.fail();
    return nullptr;
  }
  auto* fn = in.make<ItemFn>();
  fn->attrs = syntax::move(attrs);
  fn->vis = vis;
  fn->default_kw = default_kw;
  fn->sig = sig;
  fn->block = block;
  fn->semi = semi;
  return fn;
}

}  // namespace items

auto parse_signature(ParseStream& in) -> Signature* {
  return items::parse_signature_in(in, ItemContext::Impl);
}

}  // namespace syntax
