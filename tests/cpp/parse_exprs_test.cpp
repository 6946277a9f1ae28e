// Expressions, blocks and statements: every form prints back token for
// token; operators group with the compiler's precedence and associativity;
// statements split where the compiler splits them; attributes attach to the
// leftmost operand; invisible groups keep the precedence of a fragment;
// errors stand where the compiler puts them.
#include <string>
#include <string_view>
#include <vector>

#include "syntax_test_util.h"

namespace syntax {
namespace {

using testing::round_trips;
using testing::SyntaxFixture;

// A step is a callable that takes the ParseStream and returns a node pointer.
// SyntaxFixture::parse, round_trips and GroupedStream::parse each accept one, so the same harness
// runs for expressions and for blocks.
auto expr_step() {
  return [](ParseStream& in) { return parse_expr(in); };
}
auto block_step() {
  return [](ParseStream& in) { return parse_block(in); };
}

// One table row. In most tests `expected` is the shape that expr_shape or stmts_shape returns for
// `source`; DeepNestingIsAnErrorNotACrash uses the pair as an opening text and its closing text
// instead.
struct Case {
  const char* source;
  const char* expected;
};

// ------------------------------------------------------------ rendering

auto tokens_of(const Node& node) -> std::string {
  TokenStream out;
  // The cases come from the node list: each entry becomes one case that casts to the concrete
  // type, so that overload resolution picks the `print` for it. A node kind added to the list gets
  // its case here without an edit, provided it has such a `print`.
  switch (node.kind) {
#define NODE(Name, snake, Category)             \
  case NodeKind::Name:                          \
    print(static_cast<const Name&>(node), out); \
    break;
// A STRUCT entry carries no category, and NODE here ignores that argument, so a placeholder fills
// it.
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
  return to_string(out);
}

// The `requires` test is made at compile time for each node type. It lets attrs_on instantiate
// this for the whole node list, including types with no `attrs` member, which count as 0; a plain
// `node.attrs.size()` would not compile for those.
template <class T>
auto attr_count(const T& node) -> size_t {
  if constexpr (requires { node.attrs.size(); }) {
    return node.attrs.size();
  } else {
    return 0;
  }
}

// Counts the attributes held by the node itself, not those of its operands. For `#[a] x + y` the
// binary node gives 0, because the attribute sits on `x`.
auto attrs_on(const Expr& expr) -> size_t {
  switch (expr.kind) {
// The cast goes through Node because the list also names types that are no expressions. A
// static_cast straight from Expr to an unrelated node type would be rejected, although those cases
// are not meant to run for an Expr.
#define NODE(Name, snake, Category) \
  case NodeKind::Name:              \
    return attr_count(static_cast<const Name&>(static_cast<const Node&>(expr)));
#define STRUCT(Name, snake) NODE(Name, snake, _)
#include "syntax/nodes.def"
  }
  // Reached only when the kind matches none of the generated cases.
  return 0;
}

// Joins the characters of an operator that is stored as separate punctuation tokens: `<<=` is
// three tokens and comes out as one word. Slots that hold no token are skipped, so shorter
// operators such as `+` need no special case.
auto op_text(const Op3& op) -> std::string {
  std::string text;
  for (const Token& t : op) {
    if (t.present()) text += t.ch();
  }
  return text;
}

// Declared ahead because `list` and `sexpr` call each other.
auto sexpr(const Expr* expr) -> std::string;

// Puts a space before each argument, so an empty list gives just "(head)": `f()` becomes "(call
// f)". Only the values of the pairs are read, which means that a trailing comma does not show; the
// round-trip tests cover that token.
auto list(std::string head, const ExprList& args) -> std::string {
  for (const auto& pair : args.pairs) head += " " + sexpr(pair.value);
  return "(" + head + ")";
}

// An expression as an S-expression, so that grouping shows: `a + b * c` is
// "(+ a (* b c))". Leaves print as their tokens, attributes included; `#`
// marks each attribute of an inner node; `-` is a missing operand.
auto sexpr(const Expr* expr) -> std::string {
  // Optional operands are null pointers, such as the end of `a..` or the value of a bare `return`.
  // Handling null here lets the cases below pass such children on unchecked: `a = return` gives
  // "(= a (return -))".
  if (expr == nullptr) return "-";
  // One `#` per attribute goes in front of the rendered node, so `#[a] #[b] ..x` gives "##(.. -
  // x)". Only cases that go through `wrap` get this prefix.
  std::string attrs(attrs_on(*expr), '#');
  auto wrap = [&](std::string body) { return attrs + body; };
  switch (expr->kind) {
    case NodeKind::ExprBinary: {
      const auto& e = static_cast<const ExprBinary&>(*expr);
      return wrap("(" + op_text(e.op) + " " + sexpr(e.left) + " " +
                  sexpr(e.right) + ")");
    }
    case NodeKind::ExprAssign: {
      const auto& e = static_cast<const ExprAssign&>(*expr);
      return wrap("(= " + sexpr(e.left) + " " + sexpr(e.right) + ")");
    }
    case NodeKind::ExprUnary: {
      const auto& e = static_cast<const ExprUnary&>(*expr);
      // Unary and binary operators share their head, and the number of operands tells them apart:
      // "(- a)" is a negation, "(- a b)" a subtraction.
      return wrap("(" + std::string(1, e.op.ch()) + " " + sexpr(e.expr) + ")");
    }
    case NodeKind::ExprReference: {
      const auto& e = static_cast<const ExprReference&>(*expr);
      return wrap(std::string(e.mut_kw.present() ? "(&mut " : "(& ") +
                  sexpr(e.expr) + ")");
    }
    case NodeKind::ExprRawAddr: {
      const auto& e = static_cast<const ExprRawAddr&>(*expr);
      return wrap("(&raw " + std::string(e.mutability.text()) + " " +
                  sexpr(e.expr) + ")");
    }
    case NodeKind::ExprCast: {
      const auto& e = static_cast<const ExprCast&>(*expr);
      // The type is printed as tokens rather than as a tree, so `&a as *const u8` reads "(as (& a)
      // * const u8)", with a space between `*` and `const`.
      return wrap("(as " + sexpr(e.expr) + " " + tokens_of(*e.ty) + ")");
    }
    case NodeKind::ExprRange: {
      const auto& e = static_cast<const ExprRange&>(*expr);
      return wrap("(" + op_text(e.limits) + " " + sexpr(e.start) + " " +
                  sexpr(e.end) + ")");
    }
    case NodeKind::ExprCall: {
      const auto& e = static_cast<const ExprCall&>(*expr);
      return wrap(list("call " + sexpr(e.func), e.args));
    }
    case NodeKind::ExprMethodCall: {
      const auto& e = static_cast<const ExprMethodCall&>(*expr);
      return wrap(
          list("." + std::string(e.method.text()) + " " + sexpr(e.receiver),
               e.args));
    }
    case NodeKind::ExprField: {
      const auto& e = static_cast<const ExprField&>(*expr);
      // A member is either a name or an index literal, and the index is shown exactly as it was
      // lexed. In `x.0.1` the lexer delivers `0.1` as one literal, so the result is a single
      // "(.0.1 x)" and not two nested fields; `x.0. f()` likewise keeps the dot in "(.0. x)".
      std::string member(e.member.present() ? e.member.text()
                                            : e.member_index.text());
      return wrap("(." + member + " " + sexpr(e.base) + ")");
    }
    case NodeKind::ExprIndex: {
      const auto& e = static_cast<const ExprIndex&>(*expr);
      return wrap("(index " + sexpr(e.expr) + " " + sexpr(e.index) + ")");
    }
    case NodeKind::ExprTry:
      return wrap("(? " + sexpr(static_cast<const ExprTry&>(*expr).expr) + ")");
    case NodeKind::ExprAwait:
      return wrap("(.await " +
                  sexpr(static_cast<const ExprAwait&>(*expr).base) + ")");
    // Parentheses from the source stay visible as "paren", which keeps them apart from grouping
    // that the parser chose by precedence. Invisible groups get "group" below for the same reason.
    case NodeKind::ExprParen:
      return wrap("(paren " + sexpr(static_cast<const ExprParen&>(*expr).expr) +
                  ")");
    case NodeKind::ExprGroup:
      return wrap("(group " + sexpr(static_cast<const ExprGroup&>(*expr).expr) +
                  ")");
    case NodeKind::ExprTuple:
      return wrap(list("tuple", static_cast<const ExprTuple&>(*expr).elems));
    case NodeKind::ExprClosure:
      // Only the body is shown, since the question is how far it reaches: `|x| a = x` takes in the
      // whole assignment and gives "(closure (= a x))". Parameters and return type are left to the
      // round-trip tests.
      return wrap("(closure " +
                  sexpr(static_cast<const ExprClosure&>(*expr).body) + ")");
    case NodeKind::ExprLet: {
      const auto& e = static_cast<const ExprLet&>(*expr);
      return wrap("(let " + tokens_of(*e.pat) + " " + sexpr(e.expr) + ")");
    }
    case NodeKind::ExprReturn:
      return wrap("(return " +
                  sexpr(static_cast<const ExprReturn&>(*expr).expr) + ")");
    case NodeKind::ExprBreak: {
      const auto& e = static_cast<const ExprBreak&>(*expr);
      // The quote is added here because the label's name comes without it. An absent label adds
      // nothing, so `break` gives "(break -)" and `break 'a x` gives "(break 'a x)".
      std::string label =
          e.label.present() ? " '" + std::string(e.label.name()) : "";
      return wrap("(break" + label + " " + sexpr(e.expr) + ")");
    }
    case NodeKind::ExprIf: {
      const auto& e = static_cast<const ExprIf&>(*expr);
      // The `then` block is not rendered, so `if a { x }` and `if a {}` look alike. A missing
      // `else` is left out instead of being shown as `-`.
      std::string text = "(if " + sexpr(e.cond);
      if (e.else_branch != nullptr) text += " else " + sexpr(e.else_branch);
      return wrap(text + ")");
    }
    // Other kinds show their name without the leading "Expr" (hence the 4) and their tokens in
    // backquotes, for example "Match`match x {}`". Literals and paths are bare tokens. `wrap` is
    // not used because tokens_of already prints the attributes; with it, they would appear twice.
    default: {
      std::string name(node_kind_name(expr->kind));
      return (name == "ExprLit" || name == "ExprPath"
                  ? tokens_of(*expr)
                  : name.substr(4) + "`" + tokens_of(*expr) + "`");
    }
  }
}

// Returns text instead of the node, so that nothing refers to the local fixture after the return.
// A failed parse gives "error: " and the fixture's message, which lets tables hold errors and
// shapes side by side.
auto expr_shape(std::string_view source, ParseOptions options = {})
    -> std::string {
  SyntaxFixture fixture(options);
  Expr* expr = fixture.parse(source, expr_step());
  return expr != nullptr ? sexpr(expr) : "error: " + fixture.error();
}

// The statements of a block, separated by " | ": expressions as
// S-expressions followed by their `;`, and `let`, `item`, `mac`, `;` for
// the other kinds.
auto stmts_shape(std::string_view body, ParseOptions options = {})
    -> std::string {
  SyntaxFixture fixture(options);
  // The added brace and space move every column on the first line by two. In `f() g()` the second
  // call starts at column 5, but the expected error says 1:7.
  std::string source = "{ " + std::string(body) + " }";
  Block* block = fixture.parse(source, block_step());
  if (block == nullptr) return "error: " + fixture.error();
  std::string out;
  for (const Stmt* stmt : block->stmts) {
    if (!out.empty()) out += " | ";
    // The order of statements follows the source, and the `;` is appended only when the statement
    // owns one: `a; b` gives "a; | b", where the missing `;` marks `b` as the tail expression.
    if (const auto* e = dyn_cast<StmtExpr>(stmt)) {
      out += sexpr(e->expr) + (e->semi.present() ? ";" : "");
    } else if (const auto* m = dyn_cast<StmtMacro>(stmt)) {
      // Only macro calls that stand as statements of their own arrive here. One that continues as
      // an operand, as in `m! {}.f()`, or that ends the block as `m!()` without a `;`, is an
      // expression statement and is rendered by sexpr.
      out += std::string("mac") + (m->semi.present() ? ";" : "");
    } else if (isa<StmtLocal>(stmt)) {
      out += "let";
    } else if (isa<StmtItem>(stmt)) {
      out += "item";
    } else {
      // What is left is the lone `;`, as at the end of `let x = 1; fn f() {} ;`.
      out += ";";
    }
  }
  return out;
}

// Unlike stmts_shape, this adds no braces: with `block` set, the source must bring its own, and
// positions count from its first character. The two steps return different pointer types, so each
// result is reduced to a bool.
auto error_of(std::string_view source, bool block, ParseOptions options = {})
    -> std::string {
  SyntaxFixture fixture(options);
  bool parsed = block ? fixture.parse(source, block_step()) != nullptr
                      : fixture.parse(source, expr_step()) != nullptr;
  // A source that parses although an error was expected yields a readable mismatch against
  // "parsed" rather than an empty message.
  return parsed ? "parsed" : fixture.error();
}

// ---------------------------------------------------------- round trips

TEST(ParseExprs, ExpressionsRoundTrip) {
  // These rows compare tokens only. A tree with the wrong grouping can hold the same tokens in the
  // same order, so a new operator or prefix form also needs a row in PrecedenceAndAssociativity.
  const char* sources[] = {
      // operands
      "1",
      "-1",
      "true",
      "'c'",
      "b\"x\"",
      "_",
      "x",
      "self",
      "Self::new",
      "crate::a::b",
      "super::f",
      "::std::mem::swap",
      "<T as Tr>::f",
      "<Vec<u8>>::new",
      "Vec::<u8>::new",
      "r#match",
      "()",
      "(a)",
      "(a,)",
      "(a, b,)",
      "[]",
      "[a]",
      "[a, b,]",
      "[0; N]",
      "[[0u8; 4]; 2]",
      // struct literals
      "S {}",
      "S { a, b: 1, }",
      "S { a, ..base }",
      "S { ..Default::default() }",
      "S { a, .. }",
      "S { 0: x, 1: y }",
      "<T as Tr>::Assoc { a }",
      "a::S::<T> { #[cfg(x)] a: 1 }",
      "S { r#type: 1 }",
      // postfix
      "f()",
      "f(a, b,)",
      "a.b",
      "a.b.c()",
      "a.0",
      "a.0.1",
      "a.0.1.f()",
      "x.0. await",
      "x.0. f()",
      "a.f::<T>()",
      "a.f::<T, U>(1)",
      "a[i][j]",
      "a?",
      "a.await?",
      "f()?.g()[0].h",
      "x.self",
      "x.match { _ => 1 }",
      "x.use",
      "x.yield",
      // prefix
      "!a",
      "-a",
      "*a",
      "&a",
      "&&a",
      "&mut a",
      "&&mut a",
      "&raw const a",
      "&raw mut a",
      "&pin mut a",
      "&pin const a",
      "- -a",
      "!!a",
      "&raw",
      "*&*a",
      // binary and assignment
      "a + b * c - d / e % f",
      "a << b >> c",
      "a & b | c ^ d",
      "a && b || c",
      "a == b",
      "a != b",
      "a < b",
      "a <= b",
      "a > b",
      "a >= b",
      "a = b",
      "a += b",
      "a -= b",
      "a *= b",
      "a /= b",
      "a %= b",
      "a ^= b",
      "a &= b",
      "a |= b",
      "a <<= b",
      "a >>= b",
      "a=-1",
      "a<-1",
      "a as u8 as i32",
      "a as *const T",
      "&a as *const _",
      "a as usize <= b",
      // ranges
      "..",
      "a..",
      "..b",
      "a..b",
      "a..=b",
      "..=b",
      "(a..b).len()",
      "a..b == c",
      "&a[1..]",
      // closures
      "|| 1",
      "| | 1",
      "|x| x + 1",
      "|x, y,| x",
      "|x: u8, (a, b): (u8, u8)| a",
      "|x: u8| -> u8 { x }",
      "move || x",
      "async || x",
      "async move |x| x",
      "static || 1",
      "static move || 1",
      "const || 1",
      "use || x",
      "for<'a> |x: &'a u8| x",
      "|#[attr] x| x",
      "|&x| x",
      "|_| ()",
      "|| -> impl Fn() + Send { f }",
      // keyword expressions
      "return",
      "return x",
      "break",
      "break 'a",
      "break 'a x",
      "break x",
      "continue",
      "continue 'a",
      "yield",
      "yield x",
      "become f(x)",
      "do yeet",
      "do yeet 1",
      "builtin # offset_of(S, f)",
      // macros
      "m!()",
      "m![a, b]",
      "m! { x }",
      "a::m!(x).f()",
      "vec![1, 2, 3].len()",
      // block-like
      "{}",
      "{ 1 }",
      "{ #![allow(x)] a; b }",
      "unsafe { f() }",
      "const { 1 }",
      "async {}",
      "async move { x }",
      "'a: {}",
      "'a: loop { break 'a }",
      "try {}",
      "try bikeshed Option<_> { 4 }",
      "loop {}",
      "while x {}",
      "while let Some(x) = it.next() {}",
      "'a: while x {}",
      "for x in v {}",
      "for (a, b) in v.iter() {}",
      "'a: for x in 0.. {}",
      "if a {}",
      "if a {} else {}",
      "if a {} else if b {} else {}",
      "if let Some(x) = y {}",
      "if let A | B = x && c && let D = e {}",
      "if x == S {}",
      "match x {}",
      "match x { _ => 1 }",
      "match x { #![attr] A | B if c => {} C => d, _ => e, }",
      "match x { | A => 1, B if let Some(y) = z => 2 }",
      "match x { #[cfg(a)] A => {}, B => {} }",
      // attributes
      "#[a] x",
      "#[a] #[b] x + y",
      "#[a] x.f()",
      "#[a] -x",
      "#[a] ..x",
      "a + #[b] c",
  };
  for (const char* source : sources) {
    EXPECT_TRUE(round_trips(source, expr_step())) << source;
  }
}

TEST(ParseExprs, StatementsRoundTrip) {
  // Each row includes its own braces because block_step parses a whole block. Several rows pair a
  // keyword that may start either an item or an expression, such as `static X: u8` with `static
  // ||`, or `unsafe { }` with `unsafe fn`; the tokens after the keyword have to decide.
  const char* sources[] = {
      "{}",
      "{ ; }",
      "{ let x; let y = 1; let (a, b): (u8, u8) = t; let mut z: u8; }",
      "{ let Some(x) = o else { return }; let A | B = c; }",
      "{ super let x = &temp(); }",
      "{ x }",
      "{ x; }",
      "{ f(); g() }",
      "{ if a {} b }",
      "{ if a {}; b }",
      "{ match x {} - 1 }",
      "{ m!(); m! {} m![x]; n!() }",
      "{ m!().f(); m!(a) + b; m! {}.f() }",
      "{ fn f() {} struct S; impl S {} use a::b; const X: u8 = 1; }",
      "{ static X: u8 = 1; static || 1; const { 1 } const || 1; }",
      "{ unsafe { f() } unsafe fn g() {} }",
      "{ macro_rules! m { () => {} } m!(); }",
      "{ #[cfg(x)] let a = 1; #[cfg(y)] f(); #[inline] fn g() {} }",
      "{ #[cfg(x)] { } #[attr] m!(); }",
      "{ S { a: 1 }.f(); self.x = 1; Self::f(); <T>::f(); ::f(); }",
      "{ 'a: loop {} 'b: {} }",
      "{ async {}; async move { x } }",
      "{ use || x; }",
      "{ builtin # offset_of(A, b); }",
  };
  for (const char* source : sources) {
    EXPECT_TRUE(round_trips(source, block_step())) << source;
  }
}

// ----------------------------------------------------- precedence table

TEST(ParseExprs, PrecedenceAndAssociativity) {
  // Repeating one operator shows associativity: `a - b - c` groups to the left as "(- (- a b) c)",
  // while `a = b = c` groups to the right as "(= a (= b c))". The value of a `let` condition takes
  // in `==` but stops before `&&` and `||`, so `if let A = b && c {}` has two conditions.
  const Case cases[] = {
      {"a + b * c", "(+ a (* b c))"},
      {"a * b + c", "(+ (* a b) c)"},
      {"a - b - c", "(- (- a b) c)"},
      {"a / b % c * d", "(* (% (/ a b) c) d)"},
      {"a + b << c", "(<< (+ a b) c)"},
      {"a << b & c", "(& (<< a b) c)"},
      {"a & b ^ c", "(^ (& a b) c)"},
      {"a ^ b | c", "(| (^ a b) c)"},
      {"a | b == c", "(== (| a b) c)"},
      {"a == b && c", "(&& (== a b) c)"},
      {"a && b || c && d", "(|| (&& a b) (&& c d))"},
      {"a || b && c", "(|| a (&& b c))"},
      {"a = b = c", "(= a (= b c))"},
      {"a += b -= c", "(+= a (-= b c))"},
      {"a = b || c", "(= a (|| b c))"},
      {"a <<= b >> c", "(<<= a (>> b c))"},
      {"a..b || c", "(.. a (|| b c))"},
      {"a || b..c", "(.. (|| a b) c)"},
      {"a = b..c", "(= a (.. b c))"},
      {"..a + b", "(.. - (+ a b))"},
      {"a..=b", "(..= a b)"},
      {"a..", "(.. a -)"},
      {"-a * b", "(* (- a) b)"},
      {"-a.b()", "(- (.b a))"},
      {"!a?", "(! (? a))"},
      {"*a.b", "(* (.b a))"},
      {"&a[0]", "(& (index a 0))"},
      {"&mut *a", "(&mut (* a))"},
      {"-a as u8", "(as (- a) u8)"},
      {"a as u8 * b", "(* (as a u8) b)"},
      {"a * b as u8", "(* a (as b u8))"},
      {"&a as *const u8", "(as (& a) * const u8)"},
      {"a as usize > b", "(> (as a usize) b)"},
      {"x.0.1", "(.0.1 x)"},
      {"x.0. f()", "(.f (.0. x))"},
      {"x.1.0.f()", "(.f (.1.0 x))"},
      {"f(a)(b)[c]?.d", "(.d (? (index (call (call f a) b) c)))"},
      {"a.b.await?", "(? (.await (.b a)))"},
      {"|x| x + 1", "(closure (+ x 1))"},
      {"|x| a = x", "(closure (= a x))"},
      {"a || |x| x", "(|| a (closure x))"},
      {"return a + b", "(return (+ a b))"},
      {"break 'a a || b", "(break 'a (|| a b))"},
      {"a = return", "(= a (return -))"},
      {"(a + b) * c", "(* (paren (+ a b)) c)"},
      {"(a, b).0", "(.0 (tuple a b))"},
      {"if let A = b && c {}", "(if (&& (let A b) c))"},
      {"if let A = b == c {}", "(if (let A (== b c)))"},
      {"if let A = b || c {}", "(if (|| (let A b) c))"},
      {"if a {} else if b {} else {}", "(if a else (if b else Block`{}`))"},
      {"#[a] x + y", "(+ # [a] x y)"},
      {"#[a] x.f()", "#(.f x)"},
      {"#[a] -x * y", "(* #(- x) y)"},
      {"#[a] #[b] ..x", "##(.. - x)"},
      {"a * #[b] c", "(* a # [b] c)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expr_shape(c.source), c.expected) << c.source;
  }
}

// The heads of `if`, `while`, `match` and `for` take no struct literal; a
// struct literal is fine again inside a delimited group.
TEST(ParseExprs, NoStructLiteralInConditions) {
  // If the literal were accepted in `if x == S {}`, `S {}` would use up the braces and leave the
  // `if` without a body. Parentheses, brackets and call arguments lift the restriction, as in `if
  // x == (S {}) {}`, where the second pair of braces is the body.
  const Case cases[] = {
      {"if x == S {}", "(if (== x S))"},
      {"while x == S {}", "While`while x == S {}`"},
      {"match S {}", "Match`match S {}`"},
      {"for x in S {}", "ForLoop`for x in S {}`"},
      {"for i in 0.. {}", "ForLoop`for i in 0 .. {}`"},
      {"if x == (S {}) {}", "(if (== x (paren Struct`S {}`)))"},
      {"if f(S {}) {}", "(if (call f Struct`S {}`))"},
      {"if [S {}] == a {}", "(if (== Array`[S {}]` a))"},
      {"if break {}", "(if (break -))"},
      {"if let S { a } = x {}", "(if (let S { a } x))"},
      {"match x { _ if x == S { a: 1 } => 1 }",
       "Match`match x { _ if x == S { a : 1 } => 1 }`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stmts_shape(c.source), c.expected) << c.source;
  }
}

// ------------------------------------------------- statement splitting

TEST(ParseExprs, StatementSplitting) {
  // A block-like expression that begins a statement ends it, unless `.` or `?` follows: `match x
  // {} - 1` is two statements, `match x {}.f()` is one. Away from the start the rule does not
  // apply, so `x = match y {} - 1;` is a subtraction. Macros with braces follow the same split,
  // whereas `m!() - 1` stays one expression.
  const Case cases[] = {
      {"a; b", "a; | b"},
      {"match x {} - 1", "Match`match x {}` | (- 1)"},
      {"match x {}.f()", "(.f Match`match x {}`)"},
      {"match x {}?", "(? Match`match x {}`)"},
      {"match x {} (a)", "Match`match x {}` | (paren a)"},
      {"if a {} [b]", "(if a) | Array`[b]`"},
      {"if a {} else {} *b = 1;", "(if a else Block`{}`) | (= (* b) 1);"},
      {"{ 1 } - 1", "Block`{ 1 }` | (- 1)"},
      {"{ 1 }.to_string();", "(.to_string Block`{ 1 }`);"},
      {"unsafe { x }.f()", "(.f Unsafe`unsafe { x }`)"},
      {"loop {} &x", "Loop`loop {}` | (& x)"},
      {"'a: {} x", "Block`'a : {}` | x"},
      {"const {} x", "Const`const {}` | x"},
      {"async {}; x", "Async`async {}`; | x"},
      {"x = match y {} - 1;", "(= x (- Match`match y {}` 1));"},
      {"if a {};", "(if a);"},
      {"m!(); x", "mac; | x"},
      {"m! {} - 1", "mac | (- 1)"},
      {"m! {}.f()", "(.f Macro`m ! {}`)"},
      {"m! {}? ;", "(? Macro`m ! {}`);"},
      {"m!() - 1", "(- Macro`m ! ()` 1)"},
      {"m!()", "Macro`m ! ()`"},
      {"m![] {}", "error: 1:8: expected `;`"},
      {"let x = 1; fn f() {} ;", "let | item | ;"},
      {"S { a: 1 }.f();", "(.f Struct`S { a : 1 }`);"},
      {"self.a = b.c;", "(= (.a self) (.c b));"},
      {"return; x", "(return -); | x"},
      {"f() g()", "error: 1:7: expected `;`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stmts_shape(c.source), c.expected) << c.source;
  }
}

// In a match arm, a block-like body needs no `,`; any other body does,
// brace-delimited macros included.
TEST(ParseExprs, MatchArmCommas) {
  EXPECT_TRUE(round_trips("match x { A => {} B => if a {} else {} C => 1 }",
                          expr_step()));
  EXPECT_TRUE(round_trips("match x { A => m!{}, B => (), }", expr_step()));
  // The error stands on the token found in place of the comma: in this source the second pattern,
  // `B`, starts at column 22.
  EXPECT_EQ(error_of("match x { A => m! {} B => 1 }", false),
            "1:22: expected `,` following `match` arm");
  EXPECT_EQ(error_of("match x { A => 1 B => 2 }", false),
            "1:18: expected `,` following `match` arm");
}

// ---------------------------------------------------------------- errors

TEST(ParseExprs, Errors) {
  struct ErrorCase {
    const char* source;
    // Chooses the step: true parses `source` as a block, false as an expression.
    bool block;
    const char* expected;
  };
  // Where input runs out inside a group, the position is that of the closing delimiter: `(a + )`
  // fails at 1:6, on the `)`. At the top level no such token exists, and the message carries
  // `call_site` instead of a line and column.
  const ErrorCase cases[] = {
      {"a +", false, "call_site: unexpected end of input, expected expression"},
      {"(a + )", false, "1:6: unexpected end of input, expected expression"},
      {"{ let x = ; }", true, "1:11: expected expression"},
      {"{\n  let x = 1\n  f()\n}", true, "3:3: expected `;`"},
      {"a < b < c", false, "1:7: comparison operators cannot be chained"},
      {"a == b < c", false, "1:8: comparison operators cannot be chained"},
      {"a..b..c", false, "1:5: unexpected token"},
      {"a..=", false,
       "call_site: unexpected end of input, inclusive range with no end"},
      {"a...b", false, "1:2: unexpected token"},
      {"a as usize < b", false,
       "call_site: unexpected end of input, expected `,` or `>`"},
      {"x as u8.f()", false, "1:8: unexpected token"},
      {"(let x = y)", false, "1:2: expected expression, found `let` statement"},
      {"{ let x = match y {} else { return }; }", true,
       "1:22: right curly brace `}` before `else` in a `let...else` statement "
       "not allowed"},
      {"{ let x = a || b else { return }; }", true,
       "1:18: a lazy boolean expression cannot be directly assigned in "
       "`let...else`"},
      {"{ let x = y else if z {} }", true,
       "1:18: conditional `else if` is not supported for `let...else`"},
      {"{ #[a] ; }", true, "1:8: expected statement after outer attribute"},
      {"'a: unsafe {}", false,
       "1:5: expected `while`, `for`, `loop` or `{` after a label"},
      {"if x {} else y", false, "1:14: expected `{` or `if`"},
      {"if x", false, "call_site: unexpected end of input, expected `{`"},
      {"|x| -> u8 x", false, "1:11: expected `{`"},
      {"<T>::m!()", false, "1:7: macros cannot use qualified paths"},
      {"a.f::<T>", false, "call_site: unexpected end of input, expected `(`"},
      {"S { 0 }", false, "1:7: unexpected end of input, expected `:`"},
      {"match x { A }", false, "1:13: unexpected end of input, expected `=>`"},
      {"{ if a {} as u8 }", true, "1:11: expected expression"},
      {"f(a b)", false, "1:5: expected `,`"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(error_of(c.source, c.block), c.expected) << c.source;
  }
}

// Nested operands; long flat chains are no nesting (chain_test.cpp).
TEST(ParseExprs, DeepNestingIsAnErrorNotACrash) {
  // Here `source` is repeated before the innermost `x` and `expected` after it. The rows with an
  // empty closing text nest through prefix operators, closures or assignment, so they deepen the
  // tree without any delimiter; a limit on group depth alone would not catch them.
  const Case cases[] = {
      {"(", ")"},     {"[", "]"},   {"{", "}"},   {"!", ""},
      {"&", ""},      {"|| ", ""},  {"a = ", ""}, {"if a {} else { ", "}"},
      {"a + (", ")"}, {"a.f(", ")"}};
  for (const Case& c : cases) {
    // The string_view makes this a comparison of contents; two `const char*` operands would
    // compare addresses. Only the plain parenthesis runs at 100000 levels.
    int n = c.source == std::string_view("(") ? 100000 : 20000;
    std::string source;
    for (int i = 0; i < n; ++i) source += c.source;
    source += "x";
    for (int i = 0; i < n; ++i) source += c.expected;
    // Looks for the message and not for its position, so the exact depth at which the parser gives
    // up may change without breaking the test. A source that parses gives "parsed" and fails here.
    EXPECT_NE(error_of(source, false).find("nesting is too deep"),
              std::string::npos)
        << c.source << c.expected;
  }
}

// ------------------------------------------------------------- editions

TEST(ParseExprs, EditionKeywords) {
  ParseOptions e2015{Edition::E2015};
  ParseOptions e2024{Edition::E2024};
  // In 2015 `try` and `async` are ordinary names, so `try!(x)` is a macro statement and
  // `async::f()` a call through a path. `.await` still gives an await node.
  EXPECT_EQ(stmts_shape("try!(x); async::f(); let async = 1; x.await", e2015),
            "mac; | (call async :: f); | let | (.await x)");
  EXPECT_EQ(expr_shape("x.await", e2015), "(.await x)");
  EXPECT_TRUE(
      round_trips("{ try!(x); dyn::f(); async + 1 }", block_step(), e2015));
  EXPECT_EQ(expr_shape("x.await"), "(.await x)");
  // With the default options `gen` is a plain identifier. Under 2024 it opens a generator block,
  // and the same `gen + 1` becomes the error at the end of this test.
  EXPECT_EQ(expr_shape("gen + 1"), "(+ gen 1)");
  EXPECT_EQ(expr_shape("gen { 1 }", e2024), "Async`gen { 1 }`");
  EXPECT_EQ(expr_shape("async gen move {}", e2024), "Async`async gen move {}`");
  EXPECT_EQ(error_of("gen + 1", false, e2024), "1:1: expected expression");
}

// ------------------------------------------------------ invisible groups

// A lexed source in which `GROUP(...)` stands for an invisible group around
// the parenthesized tokens, as a `macro_rules!` substitution leaves them.
class GroupedStream {
 public:
  // The source is lexed first and its tokens are then copied into stream_, with each marker
  // replaced. If the lexer yields no tokens, stream_ stays empty.
  explicit GroupedStream(std::string_view source) {
    TokenSlice lexed = fixture_.lex(source);
    if (!lexed.empty()) copy(lexed);
  }

  // Parses the rewritten tokens with the fixture's state, which is where `error()` looks for the
  // message afterwards.
  template <class Step>
  auto parse(Step step) {
    return parse_whole(stream_.entries(), fixture_.state(), step);
  }
  [[nodiscard]] auto entries() const -> TokenSlice { return stream_.entries(); }
  [[nodiscard]] auto error() const -> std::string { return fixture_.error(); }

 private:
  // Handles one token tree per round and calls itself for the inside of each group, so a marker is
  // found at any depth. For `GROUP(1 + 1) * 2` the first round takes the name plus five entries of
  // the parenthesized tree, six in all, and emits an invisible group around `1 + 1`; `*` and `2`
  // are then copied singly.
  void copy(TokenSlice trees) {
    while (!trees.empty()) {
      size_t size = tree_size(trees);
      const Token& t = trees.front();
      // The size is checked before the second entry is read. A `GROUP` that no parenthesis follows
      // is copied as an ordinary identifier.
      if (t.is_keyword("GROUP") && trees.size() > 1 &&
          trees[1].is_open(Delimiter::Parenthesis)) {
        TokenSlice paren = trees.subspan(1);
        size_t paren_size = tree_size(paren);
        // The invisible delimiters take over the spans of the parentheses they replace, so
        // positions still refer to the lexed source.
        stream_.open_group(Delimiter::None, paren[0].span(),
                           paren[0].open_span());
        copy(group_inner(paren));
        stream_.close_group(paren[paren_size - 1].span());
        size = 1 + paren_size;
      } else if (t.kind() == TokenKind::Open) {
        // An ordinary group keeps its own delimiters, but its inside still goes through `copy`,
        // because a marker may be nested there, as in `{ GROUP({ a }) b }`.
        stream_.open_group(t);
        copy(group_inner(trees));
        stream_.close_group(trees[size - 1]);
      } else {
        stream_.push(t);
      }
      // `size` covers everything consumed in this round, which is at least one entry, so the loop
      // ends.
      trees = trees.subspan(size);
    }
  }

  SyntaxFixture fixture_;
  TokenStream stream_;
};

TEST(ParseExprs, InvisibleGroupsKeepPrecedence) {
  // Without its group, `1 + 1 * 2` would give "(+ 1 (* 1 2))"; the group keeps the sum together as
  // the left operand. A group around a path may also name a struct or a macro, and one around a
  // block may serve as the body of an `if`.
  const Case cases[] = {
      {"GROUP(1 + 1) * 2", "(* (group (+ 1 1)) 2)"},
      {"2 * GROUP(a = b)", "(* 2 (group (= a b)))"},
      {"-GROUP(a.b).c()", "(- (.c (group (.b a))))"},
      {"GROUP(f)(x)", "(call (group f) x)"},
      {"GROUP(a::S) { x: 1 }", "Struct`a :: S { x : 1 }`"},
      {"GROUP(a::m)!(x)", "Macro`a :: m ! (x)`"},
      {"GROUP({ 1 })", "(group Block`{ 1 }`)"},
      {"if GROUP(a) GROUP({ b })", "(if (group a))"},
  };
  for (const Case& c : cases) {
    GroupedStream stream(c.source);
    Expr* expr = stream.parse(expr_step());
    // This has to be an ASSERT, because the node is dereferenced for printing below. A failure
    // therefore ends the test and skips the remaining rows.
    ASSERT_NE(expr, nullptr) << c.source << ": " << stream.error();
    EXPECT_EQ(sexpr(expr), c.expected) << c.source;
    TokenStream printed;
    print(*expr, printed);
    // The comparison is with the rewritten entries, which contain the invisible groups, and not
    // with the text, where `GROUP` is still a name.
    EXPECT_TRUE(testing::same_tokens(stream.entries(), printed.entries()))
        << c.source;
  }
}

TEST(ParseExprs, InvisibleGroupsAsStatements) {
  const char* sources[] = {
      "{ GROUP({ a }) b }",         // a `$b:block` ends its statement
      "{ GROUP(let x = 1); f() }",  // a `$s:stmt` holding a `let`
      "{ GROUP(fn f() {}) g() }",   // a `$i:item`
      "{ GROUP(x) = 1; GROUP(m)!(); }",
      "{ GROUP(a::m)! {} b }",  // a `$path` naming a statement macro
  };
  for (const char* source : sources) {
    GroupedStream stream(source);
    Block* block = stream.parse(block_step());
    ASSERT_NE(block, nullptr) << source << ": " << stream.error();
    // Every row is written to hold exactly two statements. The count shows that the `;` after a
    // grouped `let` belongs to it: taken as an empty statement, it would make three.
    EXPECT_EQ(block->stmts.size(), 2u) << source;
    TokenStream printed;
    print(*block, printed);
    EXPECT_TRUE(testing::same_tokens(stream.entries(), printed.entries()))
        << source;
  }
}

// ------------------------------------------------------- const arguments

TEST(ParseExprs, ConstArguments) {
  auto step = [](ParseStream& in) { return parse_const_arg(in); };
  for (const char* source : {"1", "-1", "true", "{ N + 1 }", "N"}) {
    EXPECT_TRUE(round_trips(source, step)) << source;
  }
  SyntaxFixture fixture;
  // A minus sign is accepted only in front of a literal here, as in `-1`. With `-x` the error
  // therefore stands on `x`, at column 2, and not on the sign.
  EXPECT_EQ(fixture.parse("-x", step), nullptr);
  EXPECT_EQ(fixture.error(), "1:2: expected literal");
}

}  // namespace
}  // namespace syntax
