// The body of a rewritten method: `Box::pin(async move { ... })` around the
// method's statements, with every argument moved in first.
#include "expand.h"
#include "expand/fragments.h"
#include "receiver.h"
#include "syntax/print.h"
#include "syntax/visit.h"

namespace velkan {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Span;
using syntax::Token;
using syntax::TokenStream;
using namespace fragments;

namespace {

// ------------------------------------------------------------------ body
//
// The statements of the rewritten body are built as nodes, as the parser
// would read them: every token the rewriting adds at the call site (or at
// the span of `async` for `Box::pin(async move { ... })`), the user's own
// tokens and nodes where they stand.

auto keyword(syntax::StringView word, Span span = Span::call_site()) -> Token {
  return Token::ident(word, span);
}
auto punct(char ch) -> Token {
  return Token::punct(ch, Spacing::Alone, Span::call_site());
}

auto path_expr(syntax::Arena& arena, syntax::Path* path) -> syntax::ExprPath* {
  auto* expr = arena.make<syntax::ExprPath>();
  expr->path = path;
  return expr;
}

auto name_expr(syntax::Arena& arena, const syntax::Ident& ident)
    -> syntax::ExprPath* {
  return path_expr(arena, make_ident_path(arena, ident));
}

auto binding(syntax::Arena& arena, const Token& mut_kw,
             const syntax::Ident& ident) -> syntax::PatIdent* {
  auto* pat = arena.make<syntax::PatIdent>();
  pat->mut_kw = mut_kw;
  pat->ident = ident;
  return pat;
}

// `let pat = init;`
auto let_stmt(syntax::Arena& arena, syntax::Pat* pat, syntax::Expr* init)
    -> syntax::StmtLocal* {
  auto* local = arena.make<syntax::StmtLocal>();
  local->let_kw = keyword("let");
  local->pat = pat;
  local->eq = punct('=');
  local->init = init;
  local->semi = punct(';');
  return local;
}

auto expr_stmt(syntax::Arena& arena, syntax::Expr* expr, bool semi)
    -> syntax::StmtExpr* {
  auto* stmt = arena.make<syntax::StmtExpr>();
  stmt->expr = expr;
  if (semi) stmt->semi = punct(';');
  return stmt;
}

// A block between the given braces.
auto block_between(syntax::Arena& arena, const Token& open, const Token& close)
    -> syntax::Block* {
  auto* block = arena.make<syntax::Block>();
  block->brace_open = open;
  block->brace_close = close;
  return block;
}
auto braces_at(syntax::Arena& arena, Span span) -> syntax::Block* {
  return block_between(arena, Token::open(Delimiter::Brace, span, span),
                       Token::close(Delimiter::Brace, span));
}

auto block_expr(syntax::Arena& arena, syntax::Block* block)
    -> syntax::ExprBlock* {
  auto* expr = arena.make<syntax::ExprBlock>();
  expr->block = block;
  return expr;
}

// The argument's `#[cfg(...)]` attributes, which its binding shares.
void forward_cfg_attrs(syntax::Arena& arena, const syntax::FnArgTyped& arg,
                       syntax::StmtLocal& local) {
  for (syntax::Attribute* attr : arg.attrs) {
    if (is_cfg(*attr)) local.attrs.push_back(arena, attr);
  }
}

// `let x = x;` for an identifier argument, with its `mut` and its `#[cfg]`
// attributes. `ref x: T` binds `x: &T`, and the body was written for that
// type: the binding becomes `let x = &x;` (`let mut x = x; let x = &mut x;`
// for `ref mut`), a borrow of the argument moved into the async block. A
// subpattern does not come along: it could make the `let` refutable.
void rebind_ident(syntax::Arena& arena, const syntax::FnArgTyped& arg,
                  const syntax::PatIdent& pat, syntax::StmtList& decls) {
  const syntax::Ident& name = pat.ident;
  auto* moved =
      let_stmt(arena, binding(arena, pat.mut_kw, name), name_expr(arena, name));
  forward_cfg_attrs(arena, arg, *moved);
  decls.push_back(arena, moved);
  if (!pat.ref_kw.present()) return;
  auto* borrow = arena.make<syntax::ExprReference>();
  borrow->and_token = punct('&');
  borrow->mut_kw = pat.mut_kw;
  borrow->expr = name_expr(arena, name);
  auto* borrowed = let_stmt(arena, binding(arena, Token(), name), borrow);
  forward_cfg_attrs(arena, arg, *borrowed);
  decls.push_back(arena, borrowed);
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

// A destructuring pattern as it is printed, ready to stand before the `=`
// of a `let`: a pattern ends Joint when a `:` followed it (`key..: T`), and
// must not join the `=` (`..=`).
auto let_pattern(syntax::Arena& arena, const syntax::Pat& pattern)
    -> syntax::PatVerbatim* {
  TokenStream tokens;
  syntax::print(pattern, tokens);
  auto entries = tokens.mutable_entries();
  if (!entries.empty() && entries.back().kind() == syntax::TokenKind::Punct) {
    entries.back().set_spacing(Spacing::Alone);
  }
  auto* pat = arena.make<syntax::PatVerbatim>();
  pat->tokens.assign(arena, tokens.entries());
  return pat;
}

// The statements that move each argument into the async block, in order.
auto rebind_args(syntax::Arena& arena, const syntax::Signature& sig,
                 syntax::StmtList& decls) -> bool {
  bool has_receiver = false;
  for (size_t index = 0; index < sig.inputs.size(); ++index) {
    const syntax::FnArg* arg = sig.inputs[index];
    if (const auto* receiver = syntax::dyn_cast<syntax::Receiver>(arg)) {
      has_receiver = true;
      syntax::Ident self{receiver->self_kw};
      syntax::Ident renamed{keyword("__self", receiver->self_kw.span())};
      decls.push_back(arena,
                      let_stmt(arena, binding(arena, receiver->mut_kw, renamed),
                               name_expr(arena, self)));
      continue;
    }
    const auto* typed = syntax::dyn_cast<syntax::FnArgTyped>(arg);
    if (typed == nullptr || syntax::isa<syntax::TypeReference>(typed->ty))
      continue;
    if (const auto* ident = syntax::dyn_cast<syntax::PatIdent>(typed->pat)) {
      rebind_ident(arena, *typed, *ident, decls);
      continue;
    }
    syntax::Ident name = positional_arg(index, *typed->pat, arena);
    syntax::StmtLocal* local = nullptr;
    if (syntax::isa<syntax::PatWild>(typed->pat)) {
      // `let __argN = __argN;`
      local = let_stmt(arena, binding(arena, Token(), name),
                       name_expr(arena, name));
    } else {
      // `let pattern = { let __argN = __argN; __argN };`
      syntax::Block* moved = braces_at(arena, Span::call_site());
      moved->stmts.push_back(arena,
                             let_stmt(arena, binding(arena, Token(), name),
                                      name_expr(arena, name)));
      moved->stmts.push_back(arena,
                             expr_stmt(arena, name_expr(arena, name), false));
      local = let_stmt(arena, let_pattern(arena, *typed->pat),
                       block_expr(arena, moved));
    }
    forward_cfg_attrs(arena, *typed, *local);
    decls.push_back(arena, local);
  }
  return has_receiver;
}

// The method's statements in a block of their own, at the method's own
// braces (its inner attributes stay on the method's body).
auto moved_statements(syntax::Arena& arena, syntax::Block& block)
    -> syntax::ExprBlock* {
  syntax::Block* moved =
      block_between(arena, block.brace_open, block.brace_close);
  moved->stmts = syntax::move(block.stmts);
  return block_expr(arena, moved);
}

// `let pat: ty = init;`
auto typed_let(syntax::Arena& arena, syntax::Pat* pat, syntax::Type* ty,
               syntax::Expr* init) -> syntax::StmtLocal* {
  syntax::StmtLocal* local = let_stmt(arena, pat, init);
  local->colon = punct(':');
  local->ty = ty;
  return local;
}

// `if let ::core::option::Option::Some(__ret) =
// ::core::option::Option::None::<ret> { #[allow(unreachable_code)] return
// __ret; }`, which never runs: it ties the async block's output to the
// declared type.
auto declare_output(syntax::Arena& arena, syntax::Type* ret,
                    syntax::Attribute* allow_unreachable) -> syntax::StmtExpr* {
  Span span = Span::call_site();
  syntax::Ident result{keyword("__ret")};

  auto* some = arena.make<syntax::PatTupleStruct>();
  some->path =
      make_path(arena, true, {"core", "option", "Option", "Some"}, span);
  some->paren_open = Token::open(Delimiter::Parenthesis, span, span);
  some->elems.pairs.push_back(arena, {binding(arena, Token(), result), {}});
  some->paren_close = Token::close(Delimiter::Parenthesis, span);

  // `None::<ret>`: the turbofish's second `:` is joint with the `<`.
  syntax::AngleBracketedArgs* args =
      make_angle_bracketed(arena, make_type_arg(arena, ret), Spacing::Alone);
  args->colon2 = {Token::punct(':', Spacing::Joint, span),
                  Token::punct(':', Spacing::Joint, span)};
  syntax::Path* none =
      make_path(arena, true, {"core", "option", "Option", "None"}, span);
  none->segments.pairs.back().value->arguments = args;

  auto* let = arena.make<syntax::ExprLet>();
  let->let_kw = keyword("let");
  let->pat = some;
  let->eq = punct('=');
  let->expr = path_expr(arena, none);

  auto* early = arena.make<syntax::ExprReturn>();
  early->attrs.push_back(arena, allow_unreachable);
  early->return_kw = keyword("return");
  early->expr = name_expr(arena, result);
  syntax::Block* then_branch = braces_at(arena, span);
  then_branch->stmts.push_back(arena, expr_stmt(arena, early, true));

  auto* if_let = arena.make<syntax::ExprIf>();
  if_let->if_kw = keyword("if");
  if_let->cond = let;
  if_let->then_branch = then_branch;
  return expr_stmt(arena, if_let, false);
}

// `Box::pin(async move { stmts })` at `span`, the span of `async`.
auto boxed_async_block(syntax::Arena& arena, Span span,
                       syntax::StmtList&& stmts) -> syntax::ExprCall* {
  auto* async_block = arena.make<syntax::ExprAsync>();
  async_block->async_kw = keyword("async", span);
  async_block->move_kw = keyword("move", span);
  async_block->block = braces_at(arena, span);
  async_block->block->stmts = syntax::move(stmts);
  auto* call = arena.make<syntax::ExprCall>();
  call->func = path_expr(arena, make_path(arena, false, {"Box", "pin"}, span));
  call->paren_open = Token::open(Delimiter::Parenthesis, span, span);
  call->args.pairs.push_back(arena, {async_block, {}});
  call->paren_close = Token::close(Delimiter::Parenthesis, span);
  return call;
}

// Whether the type holds an `impl Trait` anywhere.
class HasImplTrait : public syntax::VisitorMut {
 public:
  bool found = false;
  void visit_type_impl_trait(syntax::TypeImplTrait&) override { found = true; }
};

// The declared return type as the body states it: the type itself, or a
// copy with `impl Trait` as `_` (null, with the fault recorded, if the copy
// does not read back).
auto body_return_type(Context context, syntax::Type* declared)
    -> syntax::Type* {
  HasImplTrait finder;
  syntax::Type* slot = declared;
  finder.visit_type(slot);
  if (!finder.found) return declared;
  TokenStream copied;
  syntax::print(*declared, copied);
  syntax::Type* ret = read_back<syntax::Type, syntax::parse_type>(
      copied, context.state(), "return type");
  if (ret != nullptr) replace_impl_trait_with_infer(ret, context.arena());
  return ret;
}

}  // namespace

void transform_block(Context context, const syntax::Signature& sig,
                     syntax::Block& block) {
  syntax::Arena& arena = context.arena();

  // Every argument moved into the async block; `self` in the body becomes
  // `__self`, the receiver's binding there.
  syntax::StmtList decls;
  bool has_receiver = rebind_args(arena, sig, decls);
  if (has_receiver && !check_no_receiver_name(context, sig, block)) return;
  if (has_receiver) ReplaceSelf().visit_block(block);

  // The statements inside the async block; the method's own stand in a
  // block of their own, or directly there.
  syntax::StmtList inner;
  auto append = [&](syntax::StmtList& stmts) {
    for (syntax::Stmt* stmt : stmts) inner.push_back(arena, stmt);
  };
  syntax::Type* declared = sig.output != nullptr ? sig.output->ty : nullptr;
  if (declared == nullptr) {
    // `let _: () = { ... };`
    append(decls);
    auto* wild = arena.make<syntax::PatWild>();
    wild->underscore = keyword("_");
    inner.push_back(arena, typed_let(arena, wild, make_unit_type(arena),
                                     moved_statements(arena, block)));
  } else if (contains_associated_type_impl_trait(context, *declared)) {
    if (sig.inputs.empty()) {
      inner = syntax::move(block.stmts);
    } else {
      append(decls);
      inner.push_back(arena,
                      expr_stmt(arena, moved_statements(arena, block), false));
    }
  } else {
    // The output type first, then `let __ret: T = { ... };` and `__ret`.
    syntax::Type* ret = body_return_type(context, declared);
    if (ret == nullptr) return;
    syntax::Attribute* allow_unreachable = allow_unreachable_code(arena);
    inner.push_back(arena, declare_output(arena, ret, allow_unreachable));
    append(decls);
    syntax::Ident result{keyword("__ret")};
    inner.push_back(arena, typed_let(arena, binding(arena, Token(), result),
                                     ret, moved_statements(arena, block)));
    syntax::ExprPath* value = name_expr(arena, result);
    value->attrs.push_back(arena, allow_unreachable);
    inner.push_back(arena, expr_stmt(arena, value, false));
  }

  // `Box::pin(async move { ... })` at the span of `async` becomes the body's
  // one statement.
  syntax::StmtList stmts;
  stmts.push_back(arena, expr_stmt(arena,
                                   boxed_async_block(arena, sig.async_kw.span(),
                                                     syntax::move(inner)),
                                   false));
  block.stmts = syntax::move(stmts);
}

}  // namespace velkan
