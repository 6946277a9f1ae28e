// Paths, types, bounds, generics, where clauses, attributes, visibility and
// macro invocation shells: every form prints back token for token, the `+`
// and path ambiguities get the structure the compiler gives them, invisible
// groups of macro fragments are understood and kept, errors stand where the
// compiler puts them.
#include <string>
#include <string_view>
#include <tuple>

#include "syntax_test_util.h"

namespace syntax {
namespace {

using testing::parse_dump;
using testing::round_trips;
using testing::same_tokens;
using testing::SyntaxFixture;
using testing::with_groups;

// Reads a type with `+` allowed at the top, so `Tr + Send` is one type here.
auto type_step() {
  return [](ParseStream& in) { return parse_type(in); };
}
// Reads a type that ends before a top-level `+`.
auto type_no_bounds_step() {
  return [](ParseStream& in) { return parse_type_no_bounds(in); };
}
// A possibly qualified path of `style`, held by an ExprPath so that the
// qualified self prints with it.
auto path_step(PathStyle style) {
  // `style` is captured by value: the lambda is called after path_step() has returned, when a
  // reference to the parameter would dangle.
  return [style](ParseStream& in) -> ExprPath* {
    auto* node = in.make<ExprPath>();
    // The qualified self comes back through the last argument, straight into the node. `<T>::f`
    // gives two results, the `<T>` part and the path after it, and both must be on one node for
    // the printed tokens to be complete.
    node->path = parse_qualified_path(in, style, node->qself);
    return node->path != nullptr ? node : nullptr;
  };
}
auto generics_step() {
  return [](ParseStream& in) -> Generics* {
    Generics* generics = nullptr;
    // parse_generics() reports success as a bool and hands over the node through its second
    // argument. If it succeeded without setting the node, this step would still return null and
    // look like a failure, so its sources all have a `<...>` list.
    if (!parse_generics(in, generics)) return nullptr;
    return generics;
  };
}
auto where_step() {
  return [](ParseStream& in) -> WhereClause* {
    WhereClause* clause = nullptr;
    // Same pattern as generics_step(): bool for success, node through the argument. The sources
    // given to this step all start with `where`.
    if (!parse_where_clause(in, clause)) return nullptr;
    return clause;
  };
}
// Outer attributes, held by an ExprVerbatim.
auto outer_attrs_step() {
  return [](ParseStream& in) -> ExprVerbatim* {
    auto* node = in.make<ExprVerbatim>();
    // An attribute list is no node by itself, while the helpers print and dump nodes; hence
    // expected dumps begin with `ExprVerbatim` and an `attrs` field.
    return parse_outer_attrs(in, node->attrs) ? node : nullptr;
  };
}
auto inner_attrs_step() {
  return [](ParseStream& in) -> File* {
    // Inner attributes need a holder too, and File has a field for them.
    auto* file = in.make<File>();
    return parse_inner_attrs(in, file->inner_attrs) ? file : nullptr;
  };
}
auto visibility_step() {
  return [](ParseStream& in) { return parse_visibility(in); };
}
auto macro_step() {
  return [](ParseStream& in) -> Macro* {
    // The module style takes no generic arguments or parentheses, so the path ends right before
    // the `!`, where parse_macro_rest() goes on. A failed path must not be passed on, hence the
    // null test.
    Path* path = parse_path(in, PathStyle::Mod);
    return path != nullptr ? parse_macro_rest(in, path) : nullptr;
  };
}

// Tests that pass no options run with rules under which `dyn` and `async` are keywords in types;
// Edition2015 uses this for the older reading.
constexpr ParseOptions kEdition2015{Edition::E2015};

// Const arguments, array lengths and const defaults are expressions, parsed
// by the expression parser; tests of them skip while it is not there.
auto expressions_parse() -> bool {
  // Probes with the simplest expression there is. The fixture is local, so an error from the probe
  // does not touch the test that asks.
  SyntaxFixture fixture;
  return fixture.parse("1", [](ParseStream& in) { return parse_expr(in); }) !=
         nullptr;
}
// A macro and not a function, because GTEST_SKIP() returns from the function it stands in; from a
// helper it would leave the helper and the test would run on. Put it first in a test body.
#define SKIP_WITHOUT_EXPRESSIONS() \
  if (!expressions_parse())        \
  GTEST_SKIP() << "the expression parser is not there yet"

// Checks tokens alone, the structure is left to TypeDumps. Many rows are there for a token that is
// easily lost: the comma of `(u8,)`, the closing `+` of `dyn Tr +`, the empty list of `X<>`, the
// bare colon of `Tr<Item:>`. In `Vec<Vec<Vec<u8>>>` the run of three `>` has to close three
// separate lists.
TEST(ParseTypes, TypesRoundTrip) {
  const char* cases[] = {
      // paths
      "u8",
      "Vec<T>",
      "Vec<Vec<u8>>",
      "Vec<Vec<Vec<u8>>>",
      "::std::vec::Vec<T>",
      "crate::a::B",
      "self::A",
      "super::super::A",
      "Self",
      "Self::Item",
      "Vec::<u8>",
      "Fn::(u8) -> u8",
      "r#type::r#fn",
      "a::b<'a, 'static, '_>",
      "HashMap<K, V,>",
      "X<>",
      "Vec<<T as Tr>::X>",
      "<T as Tr<U>>::X::Y<u8>::Z",
      "<T>::X",
      "<&'a [T] as IntoIterator>::Item",
      "<<T as A>::B as C>::D",
      // generic arguments
      "Iterator<Item = T>",
      "Tr<'a, Item: Bound + 'a, Item2: ?Sized>",
      "Tr<Item<'a> = &'a u8, Gat<T>: Copy>",
      "Tr<method(..): Send>",
      "Tr<Item(u8) = u8>",
      "Tr<Item:>",
      "Box<'a + Tr>",
      "Fn(A, B) -> C",
      "Fn(A,) -> C",
      "FnMut()",
      "FnOnce(&u8) -> Vec<u8>",
      // references, pointers, slices, tuples
      "&u8",
      "&'a u8",
      "&'a mut u8",
      "&mut &'b mut T",
      "&&T",
      "&&&mut [u8]",
      "*const u8",
      "*mut *const T",
      "[u8]",
      "[&'a T]",
      "()",
      "(u8,)",
      "(u8)",
      "(u8, u16)",
      "(u8, u16,)",
      "((), ((),))",
      "!",
      "_",
      "Vec<_>",
      // fn pointers
      "fn()",
      "fn(u8) -> u8",
      "unsafe fn()",
      "extern fn()",
      "extern \"C\" fn(u8)",
      "unsafe extern \"C-unwind\" fn() -> !",
      "for<'a> fn(&'a u8) -> &'a u8",
      "for<'a, 'b> unsafe extern \"C\" fn(&'a u8, &'b u8)",
      "fn(x: u8, _: u16, #[attr] y: u32,)",
      "fn(r#type: u8)",
      "unsafe extern \"C\" fn(*const u8, ...) -> i32",
      "unsafe extern \"C\" fn(x: u8, args: ...)",
      "extern \"C\" fn(_: u8, _: ...,)",
      "extern \"C\" fn(...)",
      "extern \"C\" fn(#[a] ...)",
      "fn() -> fn() -> u8",
      // trait objects and impl Trait
      "dyn Tr",
      "dyn Tr + Send",
      "dyn Tr + Send + 'a",
      "dyn 'a + Tr",
      "dyn Tr +",
      "dyn for<'a> Fn(&'a u8) + Send",
      "dyn Fn() -> u8 + Send",
      "dyn",
      "impl",
      "impl Tr",
      "impl Iterator<Item = u8> + 'static",
      "impl Tr + use<'a, T, Self>",
      "impl use<> + Tr",
      "impl for<'a> Fn(&'a u8) + ?Sized",
      "impl ~const Tr + const Tr + [const] Tr + async Fn() + !Send + const "
      "async Tr",
      "impl (Tr) + (?Sized) + (for<'a> Tr<'a>) + (~const Tr)",
      "Box<dyn Tr>",
      "&dyn Tr",
      "&'a mut dyn Tr",
      "&(dyn Tr + Send)",
      "*const dyn Tr",
      // bare trait objects, parenthesized bounds
      "Tr + Send",
      "Box<Tr + Send + 'static>",
      "Box<?Sized>",
      "Box<for<'a> Tr + Send>",
      "Box<(Fn() -> u8) + Send>",
      "(Tr) + Send",
      "(for<'a> Tr<'a>) + Send",
      "'a + Tr",
      "?Sized + Tr",
      "for<'a> Tr<'a>",
      "Box<Tr +>",
      // macros
      "m!()",
      "m![u8]",
      "m! {}",
      "a::b!(x y z)",
      "Vec<m!()>",
      // unsafe binders, kept verbatim
      "unsafe<'a> &'a u8",
      "Vec<unsafe<'a, 'b> fn(&'a u8, &'b u8)>",
      "&pin mut T",
      "&'a pin const T",
      "&pin",
      "&pin::X",
      "builtin # field_of(Type<A, B>, ident)",
      "builtin::X",
  };
  for (const char* source : cases) {
    // EXPECT lets the loop go on after a failure, and the streamed source tells which row it was.
    EXPECT_TRUE(round_trips(source, type_step())) << source;
  }
}

// `Vec<dyn A + B>` and `(dyn A + B)` belong here although they contain a `+`: the limit covers the
// top level only, and brackets or parentheses lift it for what they enclose.
TEST(ParseTypes, NoBoundsRoundTrip) {
  // What a cast or a reference target reads: no `+` at the top.
  const char* cases[] = {"u8",          "&dyn Tr",        "dyn Tr",
                         "impl Tr",     "Vec<dyn A + B>", "fn() -> u8",
                         "(dyn A + B)", "m!()",           "<T>::X"};
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, type_no_bounds_step())) << source;
  }
}

TEST(ParseTypes, PathsRoundTrip) {
  // In expression style arguments need a `::` before the `<`, as in `a::<T>`, since a bare `<`
  // would be a comparison.
  const char* expr_paths[] = {
      "a",
      "a::b",
      "::a::b",
      "a::<T>",
      "a::<T>::b::<U, V>",
      "Vec::<u8>::new",
      "crate::a",
      "self::a",
      "super::a",
      "Self::new",
      "<T>::f",
      "<T as Tr>::f",
      "<T as Tr<u8>>::f::<U>",
      "<Vec<T>>::new",
      "f::<'a>",
      "r#fn::r#try",
  };
  for (const char* source : expr_paths) {
    EXPECT_TRUE(round_trips(source, path_step(PathStyle::Expr))) << source;
  }
  // Names joined by `::` and nothing else; this style leaves arguments unread.
  const char* mod_paths[] = {"a",        "a::b::c", "::a",
                             "crate::a", "self",    "super::super"};
  for (const char* source : mod_paths) {
    EXPECT_TRUE(round_trips(source, path_step(PathStyle::Mod))) << source;
  }
  // In type style arguments follow the name directly, in angle brackets or in parentheses, and
  // `(..)` is accepted after a method name.
  const char* type_paths[] = {"T::method(..)", "<T as Tr>::method(..)",
                              "a::b<T>::c<U>", "Fn() -> u8"};
  for (const char* source : type_paths) {
    EXPECT_TRUE(round_trips(source, path_step(PathStyle::Type))) << source;
  }
}

// Checks where each style stops. The same `<` or `(` is an argument list in one style and the next
// piece of syntax in another, so a path that reads too far would swallow a comparison, a call or
// an attribute's input.
TEST(ParseTypes, PathStylesTakeTheirOwnArguments) {
  struct Case {
    PathStyle style;
    const char* source;
    // Compared as to_string() spells it, so the blanks are the printer's: `a<T>` leaves `< T >`.
    const char* rest;  // what the path leaves alone
  };
  const Case cases[] = {
      {PathStyle::Expr, "a < b", "< b"},   // comparison, not arguments
      {PathStyle::Expr, "f(x)", "(x)"},    // a call
      {PathStyle::Mod, "a::b(x)", "(x)"},  // attribute input
      {PathStyle::Mod, "a<T>", "< T >"},
      {PathStyle::Type, "usize <= x", "<= x"},  // `<=` is no argument list
      {PathStyle::Type, "u8 <<= x", "<<= x"},
      {PathStyle::Type, "u8 != x", "!= x"},
      {PathStyle::Type, "Fn(u8) -> u8 + Send", "+ Send"},
  };
  for (const Case& c : cases) {
    SyntaxFixture fixture;
    // The stream is driven by hand, because the fixture's parse() demands that the whole source is
    // consumed, and here something is meant to be left.
    ParseStream in(fixture.lex(c.source), fixture.state(), Span::call_site());
    // An output argument that the call needs; no row has a qualified self, so it is not looked at.
    QSelf* qself = nullptr;
    ASSERT_NE(parse_qualified_path(in, c.style, qself), nullptr) << c.source;
    TokenList rest;
    in.take_rest(rest);
    EXPECT_EQ(to_string(rest), c.rest) << c.source;
  }
}

// Expected dumps in full. A node follows its field label at the same indentation, a repeated field
// repeats the label for each element, and an absent token has no line. Separators are not shown:
// `(u8,)` is recognisable by `TypeTuple`, not by its comma. Fields that hold raw tokens, such as
// the `params` of `use<'a, T>`, print them on one line with blanks between.
TEST(ParseTypes, TypeDumps) {
  struct Case {
    const char* source;
    const char* dump;
  };
  const Case cases[] = {
      // `+` after `Fn() -> u8` belongs to the trait object: the output type
      // takes no bounds.
      {"dyn Fn() -> u8 + Send",
       "TypeTraitObject\n"
       "  dyn_kw: dyn\n"
       "  bounds: \n"
       "  TraitBound\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Fn\n"
       "        arguments: \n"
       "        ParenthesizedArgs\n"
       "          paren_open: (\n"
       "          paren_close: )\n"
       "          output: \n"
       "          ReturnType\n"
       "            arrow: ->\n"
       "            ty: \n"
       "            TypePath\n"
       "              path: \n"
       "              Path\n"
       "                segments: \n"
       "                PathSegment\n"
       "                  ident: u8\n"
       "  bounds: \n"
       "  TraitBound\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Send\n"},
      // A parenthesized trait before `+` is the first bound of a bare trait
      // object, its parentheses on the bound.
      {"(?Sized) + 'a",
       "TypeTraitObject\n"
       "  bounds: \n"
       "  TraitBound\n"
       "    paren_open: (\n"
       "    modifiers: ?\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Sized\n"
       "    paren_close: )\n"
       "  bounds: \n"
       "  LifetimeBound\n"
       "    lifetime: 'a\n"},
      // The qualified self keeps the trait path; the rest follows its `::`.
      {"<T as Tr>::X",
       "TypePath\n"
       "  qself: \n"
       "  QSelf\n"
       "    lt: <\n"
       "    ty: \n"
       "    TypePath\n"
       "      path: \n"
       "      Path\n"
       "        segments: \n"
       "        PathSegment\n"
       "          ident: T\n"
       "    as_kw: as\n"
       "    trait_path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Tr\n"
       "    gt: >\n"
       "  path: \n"
       "  Path\n"
       "    leading_colon: ::\n"
       "    segments: \n"
       "    PathSegment\n"
       "      ident: X\n"},
      // `for<'a>` before `fn` binds the fn pointer, before a path the bound.
      {"for<'a> Tr<'a>",
       "TypeTraitObject\n"
       "  bounds: \n"
       "  TraitBound\n"
       "    lifetimes: \n"
       "    BoundLifetimes\n"
       "      for_kw: for\n"
       "      lt: <\n"
       "      params: \n"
       "      LifetimeParam\n"
       "        lifetime: 'a\n"
       "      gt: >\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Tr\n"
       "        arguments: \n"
       "        AngleBracketedArgs\n"
       "          lt: <\n"
       "          args: \n"
       "          GenericArgLifetime\n"
       "            lifetime: 'a\n"
       "          gt: >\n"},
      {"&'a mut [u8]",
       "TypeReference\n"
       "  and_token: &\n"
       "  lifetime: 'a\n"
       "  mut_kw: mut\n"
       "  elem: \n"
       "  TypeSlice\n"
       "    bracket_open: [\n"
       "    elem: \n"
       "    TypePath\n"
       "      path: \n"
       "      Path\n"
       "        segments: \n"
       "        PathSegment\n"
       "          ident: u8\n"
       "    bracket_close: ]\n"},
      {"(u8,)",
       "TypeTuple\n"
       "  paren_open: (\n"
       "  elems: \n"
       "  TypePath\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: u8\n"
       "  paren_close: )\n"},
      {"extern \"C\" fn(x: u8, args: ...)",
       "TypeBareFn\n"
       "  abi: \n"
       "  Abi\n"
       "    extern_kw: extern\n"
       "    name: \"C\"\n"
       "  fn_kw: fn\n"
       "  paren_open: (\n"
       "  inputs: \n"
       "  BareFnArg\n"
       "    name: x\n"
       "    colon: :\n"
       "    ty: \n"
       "    TypePath\n"
       "      path: \n"
       "      Path\n"
       "        segments: \n"
       "        PathSegment\n"
       "          ident: u8\n"
       "  variadic: \n"
       "  Variadic\n"
       "    pat: \n"
       "    PatIdent\n"
       "      ident: args\n"
       "    colon: :\n"
       "    dots: ...\n"
       "  paren_close: )\n"},
      {"impl Tr + use<'a, T>",
       "TypeImplTrait\n"
       "  impl_kw: impl\n"
       "  bounds: \n"
       "  TraitBound\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: Tr\n"
       "  bounds: \n"
       "  PreciseCapture\n"
       "    use_kw: use\n"
       "    lt: <\n"
       "    params: 'a , T\n"
       "    gt: >\n"},
      {"m![a]",
       "TypeMacro\n"
       "  mac: \n"
       "  Macro\n"
       "    path: \n"
       "    Path\n"
       "      segments: \n"
       "      PathSegment\n"
       "        ident: m\n"
       "    bang: !\n"
       "    delim_open: [\n"
       "    tokens: a\n"
       "    delim_close: ]\n"},
  };
  for (const Case& c : cases) {
    // The source is streamed because two long dumps that differ do not say at a glance which row
    // they come from.
    EXPECT_EQ(parse_dump(c.source, type_step()), c.dump) << c.source;
  }
}

// The kind of each generic argument of the type's last segment.
auto arg_kinds(std::string_view source) -> std::string {
  // Turns the arguments into one string, so that a test compares kinds and order at once. `A<N>`
  // gives `GenericArgType`.
  SyntaxFixture fixture;
  Type* ty = fixture.parse(source, type_step());
  auto* type_path = dyn_cast<TypePath>(ty);
  // Reached by a failed parse and also by a type that parsed as something other than a path.
  // Either way the text starts with `error: ` and cannot match a list of kinds.
  if (type_path == nullptr) return "error: " + fixture.error();
  // Looks at the last segment alone; arguments on earlier ones, as in `a<T>::b<U>`, would not be
  // listed. back() needs at least one segment.
  auto* args = dyn_cast<AngleBracketedArgs>(
      type_path->path->segments.pairs.back().value->arguments);
  if (args == nullptr) return "no arguments";
  std::string out;
  // Each pair joins an argument with its separator; only the argument counts here.
  for (const auto& pair : args->args.pairs) {
    if (!out.empty()) out += ' ';
    out += node_kind_name(pair.value->kind);
  }
  return out;
}

// The first token does not settle the kind. `'a` alone is a lifetime argument, but `'b + Tr` is a
// bare trait object and so a type. `Item = T` sets an associated type, `Item: Tr` constrains it.
TEST(ParseTypes, GenericArgumentKinds) {
  EXPECT_EQ(arg_kinds("Tr<'a, T, Item = T, Item: Tr, 'b + Tr>"),
            "GenericArgLifetime GenericArgType GenericArgAssocType "
            "GenericArgConstraint GenericArgType");
  // Here the name has arguments of its own. The parser must get past `<'a>`, `(..)` or `(u8)`
  // before the `=` or `:` shows that this was not a plain type.
  EXPECT_EQ(arg_kinds("Tr<Gat<'a> = u8, m(..): Send, Fn(u8) = u8>"),
            "GenericArgAssocType GenericArgConstraint GenericArgAssocType");
  // A plain name might be a type or a const: it reads as a type, as in the
  // compiler.
  EXPECT_EQ(arg_kinds("A<N>"), "GenericArgType");
}

TEST(ParseTypes, ExpressionArguments) {
  // Each row contains an expression, so without that parser the test would fail for a reason that
  // lies outside types.
  SKIP_WITHOUT_EXPRESSIONS();
  // Lengths and const arguments by form: literal, negated literal, braced block, `true` and a
  // character.
  const char* cases[] = {"[u8; 4]",
                         "[[u8; 4]; N]",
                         "[T; { N + 1 }]",
                         "A<3>",
                         "A<-1, { N }, true, 'a'>",
                         "Tr<N = 3, M = { 1 }, K = -1>"};
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, type_step())) << source;
  }
  // The same arguments in expression style, where the list comes after `::`.
  for (const char* source :
       {"f::<'a, 3>", "f::<{ N }>", "f::<-1>", "f::<true>"}) {
    EXPECT_TRUE(round_trips(source, path_step(PathStyle::Expr))) << source;
  }
  EXPECT_TRUE(round_trips("where [T; 0]: Sized", where_step()));
  // The form of the argument alone decides. `3` and `{N}` are const arguments and `N = 3` is an
  // associated const, but in `M = M` the right side is a plain name and so reads as a type.
  EXPECT_EQ(arg_kinds("Tr<N = 3, M = M, 3, {N}>"),
            "GenericArgAssocConst GenericArgAssocType GenericArgConst "
            "GenericArgConst");
}

TEST(ParseTypes, Edition2015) {
  // `dyn` is an identifier in 2015; it starts a trait object only before
  // something a path could not continue with.
  struct Case {
    const char* source;
    const char* kind;
  };
  // The row `dyn + Send` shows less than the others: with `dyn` as a keyword or as the first bound
  // of a bare object, the outer kind is a trait object both ways. In `dyn::X` and `dyn<u8>` the
  // next token continues a path, so `dyn` is a name.
  const Case cases[] = {
      {"dyn Tr", "TypeTraitObject"},
      {"dyn 'a", "TypeTraitObject"},
      {"dyn ?Sized", "TypeTraitObject"},
      {"dyn for<'a> Tr<'a>", "TypeTraitObject"},
      {"dyn::X", "TypePath"},
      {"dyn<u8>", "TypePath"},
      {"dyn", "TypePath"},
      {"dyn + Send", "TypeTraitObject"},
      {"Box<Tr + Send>", "TypePath"},
      {"async", "TypePath"},
  };
  for (const Case& c : cases) {
    SyntaxFixture fixture(kEdition2015);
    Type* ty = fixture.parse(c.source, type_step());
    // Ends the test on a failed parse, since the kind is read from the node next.
    ASSERT_NE(ty, nullptr) << c.source << ": " << fixture.error();
    EXPECT_EQ(node_kind_name(ty->kind), c.kind) << c.source;
    // round_trips() parses the source anew and must be given the edition too; the default one
    // would read some of these rows differently.
    EXPECT_TRUE(round_trips(c.source, type_step(), kEdition2015)) << c.source;
  }
  // `dyn` alone is a trait object with no bounds from 2018 on.
  EXPECT_EQ(parse_dump("dyn", type_step()), "TypeTraitObject\n  dyn_kw: dyn\n");
  // `async` is a bound modifier from 2018 on only.
  EXPECT_TRUE(round_trips("impl async + Send", type_step(), kEdition2015));
  // As a modifier `async` has to be followed by a trait. The source ends there, so the error has
  // no token to stand on.
  EXPECT_EQ(parse_dump("impl async", type_step()),
            "error: call_site: unexpected end of input, expected identifier");
}

// Where the error stands is part of the check. An ambiguous `+` is reported at the start of the
// type that it would extend, not at the `+`: column 2 in `&dyn A + B`, column 9 in `fn() -> impl A
// + B`. With a left side that cannot be a bound, as in `&Tr + Send`, it is the start of the whole
// left side.
TEST(ParseTypes, Errors) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"", "call_site: unexpected end of input, expected type"},
      {"&dyn A + B", "1:2: ambiguous `+` in a type"},
      {"&impl A + B", "1:2: ambiguous `+` in a type"},
      {"&dyn for<'a> Tr<'a> +", "1:2: ambiguous `+` in a type"},
      {"fn() -> impl A + B", "1:9: ambiguous `+` in a type"},
      {"&Tr + Send", "1:1: expected a path on the left-hand side of `+`"},
      {"(dyn Tr) + Send", "1:1: expected a path on the left-hand side of `+`"},
      {"<T>::X + Send", "1:1: expected a path on the left-hand side of `+`"},
      {"*u8", "1:2: expected `mut` or `const` keyword in raw pointer type"},
      {"Vec<u8", "call_site: unexpected end of input, expected `,` or `>`"},
      {"Vec<u8 u16>", "1:8: expected `,` or `>`"},
      {"Tr<X::Y = u8>", "1:9: expected `,` or `>`"},
      {"<T>", "call_site: unexpected end of input, expected `::`"},
      {"<T Tr>::X", "1:4: expected `as` or `>`"},
      {"a::", "call_site: unexpected end of input, expected identifier"},
      {"a::fn", "1:4: expected identifier"},
      {"(u8 u16)", "1:5: expected `,`"},
      {"[u8 u16]", "1:5: expected `;`"},
      {"fn(u8 u16)", "1:7: expected `,`"},
      {"fn(..., u8)", "1:9: unexpected token"},
      {"for<'a>", "call_site: unexpected end of input, expected identifier"},
      {"for u8", "1:5: expected `<`"},
      {"unsafe u8", "1:8: expected `fn`"},
      {"{}", "1:1: expected type"},
      {"m!", "1:2: unexpected token"},  // `!` without a group: no macro
      {"m! x", "1:2: unexpected token"},
  };
  for (const Case& c : cases) {
    // parse_dump() puts `error: ` before a message; the table leaves it off and it is added here.
    EXPECT_EQ(parse_dump(c.source, type_step()),
              std::string("error: ") + c.error)
        << c.source;
  }
  // The error stands at the lifetime in column 7, not at the parenthesis in column 6, because only
  // the lifetime shows that the parentheses are out of place.
  EXPECT_EQ(parse_dump("impl ('a) + Tr", type_step()),
            "error: 1:7: lifetime bounds may not be parenthesized");
}

// For a refused combination the error stands at the `?` or `!`, not at the binder or modifier
// before it: in `impl const ?Sized` that is column 12, while `const` starts in column 6.
TEST(ParseTypes, BoundErrors) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      // `?` and `!` take no binder, constness or `async`.
      {"impl for<'a> ?Sized",
       "1:14: `for<...>` binder not allowed with `?` trait polarity modifier"},
      {"impl for<> !Send",
       "1:12: `for<...>` binder not allowed with `!` trait polarity modifier"},
      {"impl const ?Sized",
       "1:12: `const` trait not allowed with `?` trait polarity modifier"},
      {"impl ~const ?Sized",
       "1:13: `~const` trait not allowed with `?` trait polarity modifier"},
      {"impl [const] !Tr",
       "1:14: `[const]` trait not allowed with `!` trait polarity modifier"},
      {"impl async !Send",
       "1:12: `async` trait not allowed with `!` trait polarity modifier"},
      // Precise capturing names lifetimes, type parameters and `Self` only.
      {"impl use<self>", "1:10: expected one of: lifetime, identifier, `Self`"},
      {"impl use<'a, 1>",
       "1:14: expected one of: lifetime, identifier, `Self`"},
      {"impl use<'a T>", "1:13: expected `,` or `>`"},
      {"impl use<'a",
       "call_site: unexpected end of input, expected `,` or `>`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dump(c.source, type_step()),
              std::string("error: ") + c.error)
        << c.source;
  }
  // The accepted counterpart: `Self` next to other names, a trailing comma, an empty list, and two
  // captures in one type.
  EXPECT_TRUE(round_trips("impl use<'a, T, Self,> + use<>", type_step()));
}

// `n` times `open`, then `core`, then `n` times `close`.
auto nested(int n, std::string_view open, std::string_view core,
            std::string_view close) -> std::string {
  std::string out;
  for (int i = 0; i < n; ++i) out += open;
  out += core;
  for (int i = 0; i < n; ++i) out += close;
  return out;
}

// Tests both sides of the limit: 200 nested lists must parse, 100000 must fail with a message. A
// change that makes one level cost more than one step of depth can break the first half.
TEST(ParseTypes, NestingDepth) {
  // Each generic level costs one level of depth.
  EXPECT_TRUE(round_trips(nested(200, "Vec<", "u8", ">"), type_step()));
  // Nestings that never pass through a type still stop at the limit.
  for (auto [open, core, close] :
       {std::tuple{"Tr<A: ", "X", ">"}, std::tuple{"for<T: ", "X> X", "> X"}}) {
    // Two levels of the first form read `Tr<A: Tr<A: X>>`. The inner path is a bound of `A`, not a
    // type argument, so a depth count kept only where types are parsed would miss it and the
    // recursion would go on.
    std::string source = nested(100000, open, core, close);
    // Searches for the message alone, as the position depends on how far the parser came.
    EXPECT_NE(parse_dump(source, type_step()).find("nesting is too deep"),
              std::string::npos)
        << open;
  }
}

// Covers the ways in which a type directly contains a type, one opener at a time, at a depth that
// unlimited recursion would not survive.
TEST(ParseTypes, DeepNestingIsAnError) {
  for (const char* open : {"&", "[", "(", "Vec<", "fn() -> "}) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += open;
    source += "u8";
    // The closer follows from the opener's first character. `&` and `fn() -> ` are prefixes and
    // have none, so they get an empty string.
    std::string_view close = *open == '['   ? "]"
                             : *open == '(' ? ")"
                             : *open == 'V' ? ">"
                                            : "";
    // The emptiness test stands in the condition so that prefix forms do not loop 100000 times for
    // nothing.
    for (int i = 0; i < 100000 && !close.empty(); ++i) source += close;
    EXPECT_NE(parse_dump(source, type_step()).find("nesting is too deep"),
              std::string::npos)
        << open;
  }
}

TEST(ParseTypes, GenericsAndWhereClausesRoundTrip) {
  // Among these are the empty list, a colon with no bounds after it, and a `+` right before the
  // closing `>`. They carry no meaning of their own, but the tokens must come back when printed.
  const char* generics[] = {
      "<>",
      "<T>",
      "<'a, T>",
      "<'a: 'b + 'c, 'b:, 'c: 'd +>",
      "<T: Tr + 'a + ?Sized,>",
      "<T: , U = u8>",
      "<T: Iterator<Item = u8> = Empty<u8>>",
      "<#[a] #[b] 'a, #[may_dangle] T>",
      "<T: for<'a> Fn(&'a u8) -> &'a u8>",
      "<T: ~const Tr + [const] Tr + const Tr>",
      "<T: (Tr) + (?Sized)>",
      "<const N: usize>",
      "<r#type>",
  };
  for (const char* source : generics) {
    EXPECT_TRUE(round_trips(source, generics_step())) << source;
  }
  // A predicate that starts with a lifetime is not always a lifetime predicate: `'a: 'b` is one,
  // but `'a + Tr: X` bounds a bare trait object. What follows the lifetime decides.
  const char* wheres[] = {
      "where T: Tr",
      "where T: Tr,",
      "where T: 'a + Tr +, 'a: 'b + 'c +, 'b:, T:,",
      "where for<'a> &'a T: Tr<'a>",
      "where for<'a> F: Fn(&'a u8)",
      "where T::Item: Copy, <T as Tr>::X: Send, Vec<T>: Clone",
      "where Self: Sized",
      "where T::method(..): Send",
      "where (): Tr, !: Tr",
      "where 'a + Tr: X",
      "where dyn Tr + Send: X",
      "where for<'a> fn(&'a u8): Copy",
      "where #[cfg(a)] T: Tr, #[cfg(b)] #[c] 'a: 'b,",
  };
  // The source must be used up entirely, so a trailing `,` or `+` has to be taken into the clause
  // and not left behind.
  for (const char* source : wheres) {
    EXPECT_TRUE(round_trips(source, where_step())) << source;
  }
}

TEST(ParseTypes, ConstParamDefaults) {
  SKIP_WITHOUT_EXPRESSIONS();
  // A literal, a negated literal, a braced block and a single name may stand without further
  // braces. `M` therefore passes, while the path `i32::MAX` below is refused in column 17, where
  // the default begins.
  const char* cases[] = {"<const N: usize = 3>", "<const N: usize = { N + 1 }>",
                         "<const N: i8 = -1>", "<const N: usize = M, T>"};
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, generics_step())) << source;
  }
  // Longer expressions need braces, as in the compiler.
  EXPECT_EQ(parse_dump("<const N: i32 = i32::MAX>", generics_step()),
            "error: 1:17: expressions must be enclosed in braces to be used "
            "as const generic arguments");
}

// A where clause has no closing token of its own, so it must see by itself that `{`, `=` or `;`
// belongs to the item. This holds after a trailing `,` or `+` too, where another predicate or
// bound might have followed.
TEST(ParseTypes, WhereClauseEndsBeforeTheItemGoesOn) {
  struct Case {
    const char* source;
    size_t predicates;
    char next;  // the token left for the item, as a punctuation char or '{'
  };
  const Case cases[] = {
      {"where T: Tr {}", 1, '{'},    {"where T: Tr, {}", 1, '{'},
      {"where T: Tr = u8;", 1, '='}, {"where T: Tr;", 1, ';'},
      {"where {}", 0, '{'},          {"where T: Tr + {}", 1, '{'},
  };
  for (const Case& c : cases) {
    SyntaxFixture fixture;
    // Read from a stream directly, because the item's tokens are meant to stay behind.
    ParseStream in(fixture.lex(c.source), fixture.state(), Span::call_site());
    WhereClause* clause = nullptr;
    ASSERT_TRUE(parse_where_clause(in, clause))
        << c.source << ": " << fixture.error();
    // Success and node are reported separately, so both are checked before the node is used.
    ASSERT_NE(clause, nullptr);
    // `where {}` must give a clause with no predicates, not a missing clause; otherwise the
    // `where` could not be printed back.
    EXPECT_EQ(clause->predicates.size(), c.predicates) << c.source;
    const Token& next = in.peek();
    // A `{` is an opening delimiter and not a punctuation token, so the table's character needs
    // two different tests.
    EXPECT_TRUE(c.next == '{' ? next.is_open(Delimiter::Brace)
                              : next.is_punct(c.next))
        << c.source;
  }
}

// `<T: +>` fails at the `+` although `<T:>` and `<T: Tr +>` are fine: a `+` may end a list of
// bounds but not begin it. Attributes need a parameter after them, so `<#[a]>` fails at the `>`.
TEST(ParseTypes, GenericsErrors) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"<T", "call_site: unexpected end of input, expected `,` or `>`"},
      {"<T U>", "1:4: expected `,` or `>`"},
      {"<1>", "1:2: expected one of: lifetime, identifier, `const`"},
      {"<const N>", "1:9: expected `:`"},
      {"<T: +>", "1:5: expected `,` or `>`"},
      {"<#[a]>", "1:6: expected one of: lifetime, identifier, `const`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dump(c.source, generics_step()),
              std::string("error: ") + c.error)
        << c.source;
  }
  // After a lifetime only a `:` can follow here, so the error stands at `Tr` in column 10.
  EXPECT_EQ(parse_dump("where 'a Tr", where_step()),
            "error: 1:10: expected `:`");
  EXPECT_EQ(parse_dump("where T", where_step()),
            "error: call_site: unexpected end of input, expected `:`");
}

TEST(ParseTypes, AttributesRoundTrip) {
  // The rows vary what follows the path: nothing, `=` with a value, or a group in any of the three
  // brackets. The last one is a list of several attributes with keywords as path starts.
  const char* outer[] = {
      "#[inline]",
      "#[a::b::c]",
      "#[::a]",
      "#[doc = \"x\"]",
      "#[path = a + b]",
      "#[derive(Debug, Clone)]",
      "#[a[x]]",
      "#[a{x}]",
      "#[unsafe(no_mangle)]",
      "#[unsafe(export_name = \"f\")]",
      "#[rustfmt::skip]",
      "#[r#async]",
      "#[cfg_attr(x, a(b))] #[crate::m] #[self::m] #[super::m] #[doc = "
      "include_str!(\"a\")]",
  };
  for (const char* source : outer) {
    EXPECT_TRUE(round_trips(source, outer_attrs_step())) << source;
  }
  EXPECT_TRUE(round_trips("#![allow(x)] #![doc = \"y\"] #![unsafe(a)]",
                          inner_attrs_step()));
  // The parentheses of `unsafe(...)` have fields of their own, and the path and input in them are
  // stored as they would be without the wrapper. The `=` is part of the input and not a separate
  // field.
  EXPECT_EQ(parse_dump("#[unsafe(a = 1)]", outer_attrs_step()),
            "ExprVerbatim\n"
            "  attrs: \n"
            "  Attribute\n"
            "    pound: #\n"
            "    bracket_open: [\n"
            "    unsafe_kw: unsafe\n"
            "    unsafe_open: (\n"
            "    path: \n"
            "    Path\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: a\n"
            "    input: = 1\n"
            "    unsafe_close: )\n"
            "    bracket_close: ]\n");
}

TEST(ParseTypes, AttributeListsStopWhereAttributesEnd) {
  // Outer attributes stop at an inner one and at a `#` with no brackets.
  for (const char* source : {"#[a] #![b]", "#[a] # x"}) {
    // Read by hand from a stream, since both sources have tokens after the last outer attribute.
    SyntaxFixture fixture;
    ParseStream in(fixture.lex(source), fixture.state(), Span::call_site());
    Attrs attrs;
    // Meeting something that is no outer attribute ends the list and is not an error, so the call
    // still succeeds.
    ASSERT_TRUE(parse_outer_attrs(in, attrs)) << source;
    EXPECT_EQ(attrs.size(), 1u) << source;
    // The `#` must still be there. The parser has to look at the token after it to tell `#[` from
    // `#![` or `# x`, and may not take the `#` while doing so.
    EXPECT_TRUE(in.peek().is_punct('#')) << source;
  }
}

// Inside brackets the end of input has a position, that of the closing bracket: `#[a =]` fails in
// column 6. This differs from a source that runs out, which is reported at `call_site`.
TEST(ParseTypes, AttributeErrors) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"#[]", "1:3: unexpected end of input, expected identifier"},
      {"#[a b]", "1:5: expected one of: `=`, `(`, `[`, `{`"},
      {"#[a =]", "1:6: unexpected end of input, expected expression"},
      {"#[a(x) b]", "1:8: unexpected token"},
      {"#[unsafe(a) b]", "1:13: unexpected token"},
      {"#[a<T>]", "1:4: expected one of: `=`, `(`, `[`, `{`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_dump(c.source, outer_attrs_step()),
              std::string("error: ") + c.error)
        << c.source;
  }
}

TEST(ParseTypes, VisibilityForms) {
  struct Case {
    const char* source;
    const char* left;  // what the visibility leaves for the item
  };
  // After `pub` a parenthesis is taken only if it holds `crate`, `self` or `super` alone, or
  // starts with `in`. `(crate::A)` also begins with `crate`, so the token after that word has to
  // be looked at before the group is claimed.
  const Case cases[] = {
      {"fn", "fn"},
      {"pub fn", "fn"},
      {"pub(crate) fn", "fn"},
      {"pub(self) fn", "fn"},
      {"pub(super) fn", "fn"},
      {"pub(in crate::a::b) fn", "fn"},
      {"pub(in super) fn", "fn"},
      // A tuple struct field `pub (crate::A)`: `pub`, then the type.
      {"pub (crate::A)", "(crate :: A)"},
      {"pub (u8, u16)", "(u8 , u16)"},
      {"pub () ", "()"},
  };
  for (const Case& c : cases) {
    SyntaxFixture fixture;
    ParseStream in(fixture.lex(c.source), fixture.state(), Span::call_site());
    // Remembered so that between() can later give exactly the tokens that the visibility consumed.
    const Token* start = in.position();
    Visibility* vis = parse_visibility(in);
    // `fn` has no visibility at all and still gives a node, one that prints nothing. Null is kept
    // for errors.
    ASSERT_NE(vis, nullptr) << c.source << ": " << fixture.error();
    TokenStream printed;
    print(*vis, printed);
    // Compares with the consumed tokens, not the whole source: for `pub (u8, u16)` both sides are
    // just `pub`.
    EXPECT_TRUE(same_tokens(in.between(start), printed.entries())) << c.source;
    TokenList rest;
    in.take_rest(rest);
    EXPECT_EQ(to_string(rest), c.left) << c.source;
  }
  // Once `in` is seen the group is a restriction for certain, so a second word in it is an error
  // and not a reason to leave the group to the item.
  EXPECT_EQ(parse_dump("pub(in a b)", visibility_step()),
            "error: 1:10: unexpected token");
}

TEST(ParseTypes, MacroInvocationsRoundTrip) {
  // `macro_rules!` may be followed by a name, raw or plain, but need not be: `macro_rules! {}` is
  // read like any other invocation.
  const char* cases[] = {"m!()",
                         "m![a, b]",
                         "m! { x }",
                         "a::b!(c)",
                         "::a!()",
                         "macro_rules! m { () => {} }",
                         "macro_rules! r#m ()",
                         "macro_rules! {}"};
  for (const char* source : cases) {
    EXPECT_TRUE(round_trips(source, macro_step())) << source;
  }
  // Only `macro_rules!` takes a name.
  EXPECT_EQ(parse_dump("m! x {}", macro_step()),
            "error: 1:4: expected one of: `(`, `[`, `{`");
  // The defined name goes into `ident`, apart from the invoked path. An empty body leaves no
  // `tokens` line between the delimiters.
  EXPECT_EQ(parse_dump("macro_rules! m {}", macro_step()),
            "Macro\n"
            "  path: \n"
            "  Path\n"
            "    segments: \n"
            "    PathSegment\n"
            "      ident: macro_rules\n"
            "  bang: !\n"
            "  ident: m\n"
            "  delim_open: {\n"
            "  delim_close: }\n");
}

// ------------------------------------------------------- invisible groups

template <class Step>
auto grouped_round_trip(std::string_view source, Step step)
    -> ::testing::AssertionResult {
  SyntaxFixture fixture;
  // Turns the words `__open` and `__close` into the two ends of an invisible group, which has no
  // spelling in source text. The result serves as input and as reference, so the groups have to be
  // printed back as well.
  TokenStream tokens = with_groups(fixture, source);
  auto* node = parse_whole(tokens.entries(), fixture.state(), step);
  // Returning here with the message also keeps a null node from being printed below.
  if (node == nullptr) {
    return ::testing::AssertionFailure() << "parse error: " << fixture.error();
  }
  TokenStream printed;
  print(*node, printed);
  return same_tokens(tokens.entries(), printed.entries());
}

// The dump counterpart of grouped_round_trip(). A failure comes back as `error: ` and the message,
// in the same form as from parse_dump(), so that it shows in the comparison.
template <class Step>
auto grouped_dump(std::string_view source, Step step) -> std::string {
  SyntaxFixture fixture;
  TokenStream tokens = with_groups(fixture, source);
  auto* node = parse_whole(tokens.entries(), fixture.state(), step);
  return node != nullptr ? dump(*node) : "error: " + fixture.error();
}

TEST(ParseTypes, InvisibleGroupsRoundTrip) {
  // The groups stand around a whole type, inside argument lists, twice around the same type, and
  // around a path that goes on outside the group, as in `__open a::b __close + Send` and `__open m
  // __close!()`. In the last two the type is larger than its group.
  const char* types[] = {
      "__open Vec<u8> __close",
      "&__open dyn A + B __close",
      "Vec<__open u8 __close>",
      "__open a::b __close + Send",
      "__open m __close!()",
      "__dollar_crate::a::B",
      "fn(__open u8 __close) -> __open u8 __close",
      "__open __open u8 __close __close",
      "Tr<Item = __open u8 __close>",
      "[__open u8 __close]",
  };
  for (const char* source : types) {
    EXPECT_TRUE(grouped_round_trip(source, type_step())) << source;
  }
  // Here a group stands where a bound is expected, once alone and once with another bound after
  // it.
  const char* others[] = {"<T: __open a::Tr __close>",
                          "<T: __open a::Tr __close + Send>"};
  for (const char* source : others) {
    EXPECT_TRUE(grouped_round_trip(source, generics_step())) << source;
  }
  EXPECT_TRUE(
      grouped_round_trip("__open a::b __close", path_step(PathStyle::Expr)));
  EXPECT_TRUE(
      grouped_round_trip("__open pub(crate) __close", visibility_step()));
  // An empty group counts as a visibility, so it has to be consumed and printed; were it left
  // behind, the whole source would not be used up.
  EXPECT_TRUE(grouped_round_trip("__open __close", visibility_step()));
  // In an attribute the group may enclose path and input together, as here, the whole
  // `unsafe(...)`, the part inside its parentheses, or the path alone with the input outside.
  // These rows and the three after them go through the four places.
  EXPECT_TRUE(grouped_round_trip(
      "#[__open doc = \"x\" __close] #[__open a::b(c) __close]",
      outer_attrs_step()));
  EXPECT_TRUE(grouped_round_trip("#[__open unsafe(no_mangle) __close]",
                                 outer_attrs_step()));
  EXPECT_TRUE(
      grouped_round_trip("#[unsafe(__open a __close)]", outer_attrs_step()));
  EXPECT_TRUE(
      grouped_round_trip("#[__open a __close = 1]", outer_attrs_step()));
}

TEST(ParseTypes, InvisibleGroupDumps) {
  // A `$t:ty` keeps its group; a path in it that a `+` continues becomes a
  // bound, the group then around the path.
  EXPECT_EQ(grouped_dump("__open u8 __close", type_step()),
            "TypeGroup\n"
            "  group_open: ⟦\n"
            "  elem: \n"
            "  TypePath\n"
            "    path: \n"
            "    Path\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: u8\n"
            "  group_close: ⟧\n");
  EXPECT_EQ(grouped_dump("__open Tr __close + Send", type_step()),
            "TypeTraitObject\n"
            "  bounds: \n"
            "  TraitBound\n"
            "    path: \n"
            "    Path\n"
            "      group_open: ⟦\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: Tr\n"
            "      group_close: ⟧\n"
            "  bounds: \n"
            "  TraitBound\n"
            "    path: \n"
            "    Path\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: Send\n");
  // `$vis` fragments: an empty one is an empty visibility with its group; a
  // group that holds something else is no visibility and stays.
  EXPECT_EQ(grouped_dump("__open __close", visibility_step()),
            "Visibility\n  group_open: ⟦\n  group_close: ⟧\n");
  SyntaxFixture fixture;
  // The group starts with `pub` but goes on with a function, so it is an item fragment and not a
  // visibility.
  TokenStream tokens = with_groups(fixture, "__open pub fn f() {} __close");
  ParseStream in(tokens.entries(), fixture.state(), Span::call_site());
  Visibility* vis = parse_visibility(in);
  // A node is expected even so, one without `pub`; the checks below read from it.
  ASSERT_NE(vis, nullptr);
  EXPECT_FALSE(vis->pub_kw.present());
  // Looking into the group must leave no error behind, or the item parser that comes next would
  // start in a failed state.
  EXPECT_FALSE(fixture.state().failed());
  // The stream still stands at the opening end of the group, so whoever parses the item finds the
  // fragment whole.
  EXPECT_TRUE(in.peek().is_open(Delimiter::None));
  // A `$m:meta` fragment: the group stands around path and input.
  EXPECT_EQ(grouped_dump("#[__open a = 1 __close]", outer_attrs_step()),
            "ExprVerbatim\n"
            "  attrs: \n"
            "  Attribute\n"
            "    pound: #\n"
            "    bracket_open: [\n"
            "    meta_open: ⟦\n"
            "    path: \n"
            "    Path\n"
            "      segments: \n"
            "      PathSegment\n"
            "        ident: a\n"
            "    input: = 1\n"
            "    meta_close: ⟧\n"
            "    bracket_close: ]\n");
}

// A `$lt:lifetime` fragment is a lifetime wherever one may stand. Its
// invisible group is not kept: printed, the lifetime's own tokens (with
// their spans) stand in its place.
TEST(ParseTypes, LifetimeFragments) {
  // Needed for the last table; the other tables are skipped along with it.
  SKIP_WITHOUT_EXPRESSIONS();
  auto signature = [](ParseStream& in) { return parse_signature(in); };
  auto expr = [](ParseStream& in) { return parse_expr(in); };
  // Copies a token list without the ends of invisible groups. Their contents stay, and so do real
  // brackets, whose delimiter is not None.
  auto without_groups = [](TokenSlice tokens) {
    TokenStream out;
    for (const Token& token : tokens) {
      if (token.delimiter() == Delimiter::None &&
          (token.kind() == TokenKind::Open ||
           token.kind() == TokenKind::Close)) {
        continue;
      }
      print_token(token, out);
    }
    return out;
  };
  // Like grouped_round_trip(), but with the groups taken out of the reference. For `&__open 'a
  // __close str` the printed tokens must be `&'a str`, so a group that the parser had kept would
  // make the check fail.
  auto check = [&](std::string_view source, auto step) {
    SyntaxFixture fixture;
    TokenStream tokens = with_groups(fixture, source);
    auto* node = parse_whole(tokens.entries(), fixture.state(), step);
    if (node == nullptr) {
      return ::testing::AssertionFailure()
             << "parse error: " << fixture.error();
    }
    TokenStream printed;
    print(*node, printed);
    return same_tokens(without_groups(tokens.entries()).entries(),
                       printed.entries());
  };
  const char* types[] = {
      "&__open 'a __close str",
      "&__open 'a __close mut T",
      "S<__open 'a __close, T>",
      "dyn Tr + __open 'a __close",
      "impl Tr + use<__open 'a __close, T>",
      "for<__open 'a __close> fn(&__open 'a __close u8)",
  };
  for (const char* source : types)
    EXPECT_TRUE(check(source, type_step())) << source;
  // Lifetimes as parameter and as bound, both before and after a `+`. In `__open 'a __close + Tr`
  // the group comes first, so it must not be taken for a path fragment that opens the bounds.
  const char* generics[] = {
      "<__open 'a __close>",
      "<__open 'a __close: __open 'b __close + 'c, T: __open 'a __close>",
      "<T: Tr + __open 'a __close, U: __open 'a __close + Tr>",
  };
  for (const char* source : generics) {
    EXPECT_TRUE(check(source, generics_step())) << source;
  }
  // Covers the lifetime as a bound and as the start of a predicate, where the `:` comes only after
  // the closing end of the group.
  EXPECT_TRUE(
      check("where Self: __open 'a __close, __open 'a __close: 'b, "
            "T: __open 'a __close + Send",
            where_step()));
  // The receiver is a place of its own: in `&'a self` and `&'a mut self` the parser has to see
  // past the group to find `self`.
  const char* signatures[] = {
      "fn f<__open 'a __close>(&__open 'a __close self) -> &__open 'a __close "
      "str",
      "fn f(&__open 'a __close mut self, x: &__open 'a __close str)",
      "fn f<T>() -> S<__open 'a __close> where T: __open 'a __close",
  };
  for (const char* source : signatures) {
    EXPECT_TRUE(check(source, signature)) << source;
  }
  // Labels in their different roles. `break 'a 1` names the loop to leave and gives a value,
  // whereas in `break 'a: loop {}` the colon makes the lifetime the label of a new loop, which is
  // itself the value.
  const char* exprs[] = {
      "__open 'a __close: loop { break __open 'a __close 1; }",
      "'b: while x { continue __open 'a __close; }",
      "break __open 'a __close: loop {}",
      "for<__open 'a __close> |x: &__open 'a __close u8| x",
  };
  for (const char* source : exprs) EXPECT_TRUE(check(source, expr)) << source;
}

// A group in an argument list may hold a type or an expression, and its contents decide which: `1
// + 2` needs no braces here because the group already marks where it ends.
TEST(ParseTypes, InvisibleGroupConstArguments) {
  SKIP_WITHOUT_EXPRESSIONS();
  // `$e:expr` and `$l:literal` as generic arguments are const arguments.
  EXPECT_TRUE(grouped_round_trip("A<__open 1 + 2 __close, __open 3 __close>",
                                 type_step()));
  SyntaxFixture fixture;
  TokenStream tokens = with_groups(fixture, "A<__open 1 + 2 __close>");
  // Parsed a second time to look at the node: a round trip would succeed whichever kind of
  // argument the group was stored as.
  auto* ty = dyn_cast<TypePath>(
      parse_whole(tokens.entries(), fixture.state(), type_step()));
  ASSERT_NE(ty, nullptr) << fixture.error();
  auto* args = dyn_cast<AngleBracketedArgs>(ty->path->segments[0]->arguments);
  ASSERT_NE(args, nullptr);
  // The kind is what matters here, as the argument has to be a const one and not a type that
  // happens to print the same tokens.
  EXPECT_TRUE(isa<GenericArgConst>(args->args[0]));
}

}  // namespace
}  // namespace syntax
