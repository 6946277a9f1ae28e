// paren-print: parses a Rust file and prints it back with explicit
// parentheses around every operator expression, so that the structure our
// parser gave it can be checked by the compiler (scripts/rustc_oracle.py
// compares rustc's reading of the original with its reading of this output).
//
//   paren-print [--edition 2015|2018|2021|2024] FILE.rs
//
// Parenthesised: binary and compound-assignment operators, assignments,
// unary operators, references, casts, ranges with an end, closures, calls,
// method calls, field accesses, indexing, `?`, `.await`, `return`/`break`/
// `yield`/`become` with a value, and any expression carrying attributes
// (which shows where the attributes attach); the types `&T`, `*const T`,
// `dyn`/`impl` bound lists and `fn()` types; the patterns `&p`, ranges and
// or-patterns (types inside an `impl` type excepted: rustc names an
// argument's `impl` parameter by its text). Left alone where parentheses would
// change the program: block-like expressions (they end statements and match
// arms), `let` and the `&&` chains that hold one, `..` on its own (a rest in
// destructuring assignments), and the expression of a const generic argument or
// default (which must stay a literal, a block or a path).
//
// Prints the compiler's token notation (token_stream.h), one line; exits 1
// with `FILE:line:col: error: message` when the file does not lex or parse.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "std_text.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"
#include "syntax/visit.h"

namespace {

using namespace syntax;

auto paren_open() -> Token {
  return Token::open(Delimiter::Parenthesis, Span::call_site(),
                     Span::call_site());
}
auto paren_close() -> Token {
  return Token::close(Delimiter::Parenthesis, Span::call_site());
}

auto is_and_and(const ExprBinary& binary) -> bool {
  return binary.op[0].is_punct('&') && binary.op[1].is_punct('&');
}

// A `let` at the top of an `&&` chain: such a chain must stay unparenthesised.
auto chain_holds_let(const Expr* expr) -> bool {
  if (isa<ExprLet>(expr)) return true;
  const auto* binary = dyn_cast<ExprBinary>(expr);
  return binary != nullptr && is_and_and(*binary) &&
         (chain_holds_let(binary->left) || chain_holds_let(binary->right));
}

template <class Name>
auto has_attrs_as(const Expr* expr) -> bool {
  if constexpr (std::is_base_of_v<Expr, Name>) {
    return !static_cast<const Name*>(expr)->attrs.empty();
  } else {
    return false;
  }
}

auto has_attrs(const Expr* expr) -> bool {
  switch (expr->kind) {
#define NODE(Name, snake, Category) \
  case NodeKind::Name:              \
    return has_attrs_as<Name>(expr);
#include "syntax/nodes.def"
    default:
      return false;
  }
}

auto wraps(const Expr* expr) -> bool {
  switch (expr->kind) {
    case NodeKind::ExprBinary:
      return !chain_holds_let(expr);
    case NodeKind::ExprRange: {
      const auto* range = static_cast<const ExprRange*>(expr);
      return range->start != nullptr || range->end != nullptr;
    }
    case NodeKind::ExprAssign:
    case NodeKind::ExprUnary:
    case NodeKind::ExprReference:
    case NodeKind::ExprRawAddr:
    case NodeKind::ExprCast:
    case NodeKind::ExprClosure:
    case NodeKind::ExprCall:
    case NodeKind::ExprMethodCall:
    case NodeKind::ExprField:
    case NodeKind::ExprIndex:
    case NodeKind::ExprTry:
    case NodeKind::ExprAwait:
      return true;
    case NodeKind::ExprReturn:
      return static_cast<const ExprReturn*>(expr)->expr != nullptr;
    case NodeKind::ExprBreak:
      return static_cast<const ExprBreak*>(expr)->expr != nullptr;
    case NodeKind::ExprYield:
      return static_cast<const ExprYield*>(expr)->expr != nullptr;
    case NodeKind::ExprBecome:
      return true;
    // Block-like expressions end statements; a `let` only stands bare.
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprLoop:
    case NodeKind::ExprWhile:
    case NodeKind::ExprForLoop:
    case NodeKind::ExprBlock:
    case NodeKind::ExprUnsafe:
    case NodeKind::ExprConst:
    case NodeKind::ExprAsync:
    case NodeKind::ExprTryBlock:
    case NodeKind::ExprLet:
      return false;
    default:
      return has_attrs(expr);
  }
}

auto wraps(const Type* type) -> bool {
  switch (type->kind) {
    case NodeKind::TypeReference:
    case NodeKind::TypePtr:
    case NodeKind::TypeTraitObject:
    case NodeKind::TypeImplTrait:
    case NodeKind::TypeBareFn:
      return true;
    default:
      return false;
  }
}

class Parenthesizer : public VisitorMut {
 public:
  explicit Parenthesizer(Arena& arena) : arena_(arena) {}

  void visit_expr(Expr*& slot) override {
    bool keep = slot == keep_;
    VisitorMut::visit_expr(slot);
    if (keep || !wraps(slot)) return;
    auto* paren = arena_.make<ExprParen>();
    paren->paren_open = paren_open();
    paren->expr = slot;
    paren->paren_close = paren_close();
    slot = paren;
  }

  void visit_type(Type*& slot) override {
    // rustc names the type parameter of an argument-position `impl Trait`
    // after its source text, so types inside one stay as written.
    bool impl_trait = isa<TypeImplTrait>(slot);
    in_impl_trait_ += impl_trait ? 1 : 0;
    VisitorMut::visit_type(slot);
    in_impl_trait_ -= impl_trait ? 1 : 0;
    if (in_impl_trait_ > 0 || !wraps(slot)) return;
    auto* paren = arena_.make<TypeParen>();
    paren->paren_open = paren_open();
    paren->elem = slot;
    paren->paren_close = paren_close();
    slot = paren;
  }

  void visit_pat(Pat*& slot) override {
    VisitorMut::visit_pat(slot);
    if (!isa<PatReference>(slot) && !isa<PatRange>(slot) && !isa<PatOr>(slot)) {
      return;
    }
    auto* paren = arena_.make<PatParen>();
    paren->paren_open = paren_open();
    paren->pat = slot;
    paren->paren_close = paren_close();
    slot = paren;
  }

  // The argument of a const generic stays a literal, `-literal`, block or
  // path; its parts are still parenthesised.
  void visit_generic_arg_const(GenericArgConst& node) override {
    keep_ = node.expr;
    walk(*this, node);
  }
  void visit_const_param(ConstParam& node) override {
    keep_ = node.default_expr;
    walk(*this, node);
  }

 private:
  Arena& arena_;
  const Expr* keep_ = nullptr;  // the expression that must stay bare
  int in_impl_trait_ = 0;
};

auto fail(const SourceMap& sources, const std::string& path, const Error& error)
    -> int {
  std::string where = sources.has_location(error.span())
                          ? sources.describe(error.span())
                          : std::string("end");
  std::cerr << path << ":" << where << ": error: " << error.message() << "\n";
  return 1;
}

}  // namespace

auto main(int argc, char** argv) -> int {
  Edition edition = Edition::E2021;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--edition" && i + 1 < argc) {
      auto parsed = edition_from_year(argv[++i]);
      if (!parsed) {
        std::cerr << "paren-print: unknown edition " << argv[i] << "\n";
        return 2;
      }
      edition = *parsed;
    } else if (path.empty() && !arg.starts_with("--")) {
      path = arg;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::cerr << "usage: paren-print [--edition 2015|2018|2021|2024] FILE.rs\n";
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "paren-print: cannot read " << path << "\n";
    return 2;
  }
  std::ostringstream buffer;
  buffer << file.rdbuf();
  std::string text = buffer.str();

  Arena arena;
  SourceMap sources;
  LexResult lexed = lex(text, sources, arena, path, edition);
  if (!lexed) return fail(sources, path, lexed.error());
  ParseState state(arena, ParseOptions{edition});
  File* parsed = parse_whole(lexed.stream().entries(), state, parse_file);
  if (parsed == nullptr) return fail(sources, path, state.error());

  Parenthesizer parenthesizer(arena);
  parenthesizer.visit_file(*parsed);
  TokenStream printed;
  print(*parsed, printed);
  std::cout << to_string(printed) << "\n";
  return 0;
}
