// The body of a rewritten method: `Box::pin(async move { ... })` around the
// method's statements, with every argument moved in first.
#include "expand.h"
#include "expand/fragments.h"
#include "receiver.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/visit.h"

namespace velkan {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Span;
using syntax::Token;
using syntax::TokenBuilder;
using syntax::TokenStream;
using namespace fragments;

namespace {

// ------------------------------------------------------------------ body

// The argument's `#[cfg(...)]` attributes, which its binding shares.
void forward_cfg_attrs(const syntax::FnArgTyped& arg, TokenStream& decls) {
  for (const syntax::Attribute* attr : arg.attrs) {
    if (is_cfg(*attr)) syntax::print(*attr, decls);
  }
}

// `let x = x;` for an identifier argument, with its `mut` and its `#[cfg]`
// attributes. `ref x: T` binds `x: &T`, and the body was written for that
// type: the binding becomes `let x = &x;` (`let mut x = x; let x = &mut x;`
// for `ref mut`), a borrow of the argument moved into the async block. A
// subpattern does not come along: it could make the `let` refutable.
void rebind_ident(const syntax::FnArgTyped& arg, const syntax::PatIdent& pat,
                  TokenStream& decls) {
  TokenBuilder b(decls);
  const Token& name = pat.ident.token;
  forward_cfg_attrs(arg, decls);
  b.push_ident("let");
  if (pat.mut_kw.present()) b.push(pat.mut_kw);
  b.push(name).push_punct("=").push(name).push_punct(";");
  if (!pat.ref_kw.present()) return;
  forward_cfg_attrs(arg, decls);
  b.push_ident("let").push(name).push_punct("=").push_punct("&");
  if (pat.mut_kw.present()) b.push(pat.mut_kw);
  b.push(name).push_punct(";");
}

// The first binding named `__self` in patterns, outside nested items (which
// have a `self` of their own).
class FindReceiverName : public syntax::VisitorMut {
 public:
  const syntax::Ident* found = nullptr;

  void visit_pat_ident(syntax::PatIdent& node) override {
    if (found == nullptr && node.ident.is("__self")) found = &node.ident;
    walk(*this, node);
  }
  void visit_item(syntax::Item*&) override {}
};

// The receiver is bound as `__self` ahead of the arguments, and `self` in
// the body becomes `__self`: an argument of that name would be shadowed by
// the receiver, and a binding of that name in the body would stand for
// `self` after it. Either way the body would compute with the wrong value.
auto check_no_receiver_name(Context context, const syntax::Signature& sig,
                            syntax::Block& block) -> bool {
  FindReceiverName finder;
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(sig.inputs[index]);
    if (typed != nullptr && finder.found == nullptr)
      finder.visit_pat(typed->pat);
  }
  if (finder.found == nullptr) finder.visit_block(block);
  if (finder.found == nullptr) return true;
  context.state().fail(syntax::Error::at(
      finder.found->span(), "the name `__self` is reserved for the receiver"));
  return false;
}

// A pattern ends Joint when a `:` followed it (`key..: T`); before the `=`
// of a `let` it must not join it (`..=`).
void end_alone(TokenStream& out) {
  auto entries = out.mutable_entries();
  if (!entries.empty() && entries.back().kind() == syntax::TokenKind::Punct) {
    entries.back().set_spacing(Spacing::Alone);
  }
}

// The statements that move each argument into the async block, in order.
auto rebind_args(syntax::Arena& arena, const syntax::Signature& sig,
                 TokenStream& decls) -> bool {
  bool has_receiver = false;
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    const syntax::FnArg* arg = sig.inputs[index];
    TokenBuilder b(decls);
    if (const auto* receiver = syntax::dyn_cast<syntax::Receiver>(arg)) {
      has_receiver = true;
      b.push_ident("let");
      if (receiver->mut_kw.present()) b.push(receiver->mut_kw);
      b.push_ident("__self", receiver->self_kw.span());
      b.push_punct("=").push(receiver->self_kw).push_punct(";");
      continue;
    }
    const auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(arg);
    if (typed == nullptr || syntax::isa<syntax::TypeReference>(typed->ty))
      continue;
    if (const auto* ident = syntax::dyn_cast<syntax::PatIdent>(typed->pat)) {
      rebind_ident(*typed, *ident, decls);
      continue;
    }
    forward_cfg_attrs(*typed, decls);
    Token name = positional_arg(index, *typed->pat, arena).token;
    if (syntax::isa<syntax::PatWild>(typed->pat)) {
      b.push_ident("let").push(name).push_punct("=").push(name).push_punct(";");
      continue;
    }
    b.push_ident("let");
    syntax::print(*typed->pat, decls);
    end_alone(decls);
    b.push_punct("=").group(Delimiter::Brace, [&](TokenBuilder& inner) {
      inner.push_ident("let").push(name).push_punct("=").push(name).push_punct(
          ";");
      inner.push(name);
    });
    b.push_punct(";");
  }
  return has_receiver;
}

void print_stmts(const syntax::Block& block, TokenStream& out) {
  for (const syntax::Stmt* stmt : block.stmts) syntax::print(*stmt, out);
}

// The block's braces alone, without its inner attributes (those stay on the
// method's body) and without its statements: the rewritten body is read
// back with this empty block standing in for them, and they are moved into
// it after, instead of being printed and parsed a second time.
void print_braced(const syntax::Block& block, TokenStream& out) {
  syntax::print_token(block.brace_open, out);
  syntax::print_token(block.brace_close, out);
}

// The empty block at the method's own braces in the read-back body.
class StandIn : public syntax::VisitorMut {
 public:
  explicit StandIn(const syntax::Block& block) : braces_(block.brace_open) {}
  syntax::Block* found = nullptr;

  void visit_block(syntax::Block& node) override {
    if (found != nullptr) return;
    if (node.stmts.empty() && node.brace_open.same_as(braces_) &&
        node.brace_open.origin() == braces_.origin()) {
      found = &node;
      return;
    }
    walk(*this, node);
  }

 private:
  Token braces_;
};

void allow_unreachable_code(TokenBuilder& b) {
  b.push_punct("#").group(Delimiter::Bracket, [](TokenBuilder& attr) {
    attr.push_ident("allow").group(
        Delimiter::Parenthesis,
        [](TokenBuilder& lint) { lint.push_ident("unreachable_code"); });
  });
}

// Records that the rewritten body broke, a fault of the engine.
[[gnu::cold]] void fail_internal(Context context, syntax::StringView what,
                                 const syntax::ParseState* scratch) {
  syntax::String message("velkan: internal error: the rewritten body ");
  message += what;
  if (scratch != nullptr) message += scratch->error().message();
  context.state().fail(
      syntax::Error::at(Span::call_site(), syntax::move(message)));
}

}  // namespace

void transform_block(Context context, const syntax::Signature& sig,
                     syntax::Block& block) {
  syntax::Arena& arena = context.arena();

  // Every argument moved into the async block; `self` in the body becomes
  // `__self`, the receiver's binding there.
  TokenStream decls;
  bool has_receiver = rebind_args(arena, sig, decls);
  if (has_receiver && !check_no_receiver_name(context, sig, block)) return;
  if (has_receiver) ReplaceSelf().visit_block(block);

  // The statements inside the async block. Where they stand in their own
  // braces, only the braces are printed (see print_braced).
  bool braced = true;
  TokenStream inner;
  TokenBuilder b(inner);
  syntax::Type* declared = sig.output != nullptr ? sig.output->ty : nullptr;
  if (declared == nullptr) {
    b.append(decls);
    b.push_ident("let").push_ident("_").push_punct(":");
    inner.push_group(Delimiter::Parenthesis, Span::call_site(), {});
    b.push_punct("=");
    print_braced(block, inner);
    b.push_punct(";");
  } else if (contains_associated_type_impl_trait(context, *declared)) {
    if (sig.inputs.empty()) {
      braced = false;
      print_stmts(block, inner);
    } else {
      b.append(decls);
      print_braced(block, inner);
    }
  } else {
    TokenStream copied;
    syntax::print(*declared, copied);
    syntax::Type* ret = read_back<syntax::Type, syntax::parse_type>(
        copied, context.state(), "return type");
    if (ret == nullptr) return;
    replace_impl_trait_with_infer(ret, arena);
    TokenStream ret_tokens;
    syntax::print(*ret, ret_tokens);
    syntax::quote(inner,
                  "if let ::core::option::Option::Some(__ret) = "
                  "::core::option::Option::None::<#ret> {"
                  " #[allow(unreachable_code)] return __ret; }",
                  {{"ret", ret_tokens}});
    b.append(decls);
    b.push_ident("let")
        .push_ident("__ret")
        .push_punct(":")
        .append(ret_tokens)
        .push_punct("=");
    print_braced(block, inner);
    b.push_punct(";");
    allow_unreachable_code(b);
    b.push_ident("__ret");
  }

  // `Box::pin(async move { ... })` at the span of `async` becomes the body's
  // one statement.
  Span s = sig.async_kw.span();
  TokenStream future;
  TokenBuilder(future, s)
      .push_ident("Box")
      .push_punct("::")
      .push_ident("pin")
      .group(Delimiter::Parenthesis, [&](TokenBuilder& call) {
        call.push_ident("async").push_ident("move").group(
            Delimiter::Brace, [&](TokenBuilder& body) { body.append(inner); });
      });
  syntax::ParseState scratch(arena, context.state().options());
  syntax::ParseStream in(future.entries(), scratch, Span::call_site());
  syntax::StmtList stmts;
  if (!syntax::parse_stmts(in, stmts)) {
    fail_internal(context, "does not parse: ", &scratch);
    return;
  }
  if (braced) {
    StandIn stand_in(block);
    for (syntax::Stmt*& stmt : stmts) {
      if (stand_in.found == nullptr) stand_in.visit_stmt(stmt);
    }
    if (stand_in.found == nullptr) {
      fail_internal(context, "lost the method's statements", nullptr);
      return;
    }
    stand_in.found->stmts = syntax::move(block.stmts);
  }
  block.stmts = syntax::move(stmts);
}

}  // namespace velkan
