// Arbitrary bytes through lexer, parser, printer and the macro's expansion,
// with `$( ... )` read as an invisible group (invisible_groups.h):
//   - a text that lexes and parses as a file prints back to the very tokens
//     it was lexed into, but for the lifetime parameters that the printer
//     moves to the front of each generic parameter list;
//   - parsing those printed tokens again gives the same tree (same dump),
//     with the parameters in that order;
//   - every top-level trait and trait impl of the file, handed to the engine
//     with `#[velkan]` and with `#[velkan(?Send)]` arguments, comes back
//     either as compile errors about the input (never an internal error)
//     or as tokens that parse as one item, and the same output when the
//     groups that the proc-macro layer finds opaque in its method bodies
//     are left out of the input (scanned_input.h).
// Any failed check aborts with a one-line reason on stderr; so does a
// broken invariant of the parser (an InternalError, check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host_call.h"
#include "invisible_groups.h"
#include "printing_order.h"
#include "scanned_input.h"
#include "syntax/compare.h"
#include "syntax/dump.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"

namespace {

using syntax::TokenSlice;

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "parse_fuzz: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()),
                 detail.data());
  }
  std::abort();
}

// One entry of a flat stream, for messages: its text, or its delimiter.
auto entry_text(TokenSlice entries, size_t i) -> std::string {
  if (i >= entries.size()) return "<end>";
  const syntax::Token& t = entries[i];
  static constexpr const char* kOpen[] = {"(", "{", "[", "<none>"};
  static constexpr const char* kClose[] = {")", "}", "]", "</none>"};
  switch (t.kind()) {
    case syntax::TokenKind::Punct:
      return std::string(1, t.ch());
    case syntax::TokenKind::Open:
      return kOpen[static_cast<int>(t.delimiter())];
    case syntax::TokenKind::Close:
      return kClose[static_cast<int>(t.delimiter())];
    case syntax::TokenKind::Absent:
      return "<absent>";
    default:
      return std::string(t.text());
  }
}

auto parse_file(TokenSlice tokens, syntax::Arena& arena) -> syntax::File* {
  syntax::ParseState state(arena);
  return syntax::parse_whole(tokens, state, [](syntax::ParseStream& in) {
    return syntax::parse_file(in);
  });
}

auto parse_one_item(TokenSlice tokens, syntax::ParseState& state)
    -> syntax::Item* {
  return syntax::parse_whole(
      tokens, state, [](syntax::ParseStream& in) -> syntax::Item* {
        syntax::Attrs attrs;
        if (!syntax::parse_outer_attrs(in, attrs)) return nullptr;
        return syntax::parse_item(in, std::move(attrs),
                                  syntax::ItemContext::Module);
      });
}

// What the macro layer hands the engine: an item the attribute sits on.
auto is_annotatable(const syntax::Item* item) -> bool {
  if (syntax::isa<syntax::ItemTrait>(item)) return true;
  const auto* impl = syntax::dyn_cast<syntax::ItemImpl>(item);
  return impl != nullptr && impl->trait_path != nullptr;
}

// The engine's error output: `::core::compile_error! { "..." }`, repeated.
auto is_compile_error(TokenSlice out) -> bool {
  return out.size() >= 6 && out[0].is_punct(':') && out[1].is_punct(':') &&
         out[2].is_keyword("core") && out[3].is_punct(':') &&
         out[4].is_punct(':') && out[5].is_keyword("compile_error");
}

// A compile error about a fault of the engine, not of the input.
auto is_internal_error(TokenSlice out) -> bool {
  for (const syntax::Token& token : out) {
    if (token.kind() == syntax::TokenKind::Literal &&
        token.text().starts_with("\"velkan: internal error")) {
      return true;
    }
  }
  return false;
}

// One engine call, as the proc-macro layer makes it.
void check_expansion(TokenSlice args, TokenSlice item, syntax::Arena& arena) {
  size_t opaque = 0;
  const std::string parted =
      velkan::tools::scanned_output_difference(args, item, opaque);
  if (!parted.empty()) {
    fail("expansion: opaque groups change the output", parted);
  }
  syntax::TokenStream out =
      velkan::tools::call_engine_as_host(args, item, arena);
  if (!out.balanced()) fail("expansion: unbalanced output");
  if (is_compile_error(out.entries())) {
    if (is_internal_error(out.entries())) {
      fail("expansion: internal error", syntax::to_string(out));
    }
    return;
  }
  syntax::ParseState state(arena);
  if (parse_one_item(out.entries(), state) == nullptr) {
    fail("expansion: output does not parse as an item",
         (state.failed() ? state.error().message() : std::string()) + "\n" +
             syntax::to_string(out));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map;
  syntax::Arena arena;
  syntax::LexResult lexed = syntax::lex(source, map, arena);
  if (!lexed.ok()) return 0;
  syntax::TokenStream grouped =
      velkan::fuzz::with_invisible_groups(lexed.stream().entries());
  TokenSlice tokens = grouped.entries();

  syntax::File* first = parse_file(tokens, arena);
  if (first == nullptr) return 0;

  syntax::TokenStream printed;
  syntax::print(*first, printed);
  std::optional<syntax::TokenStream> expected =
      velkan::fuzz::expected_print(tokens, *first);
  if (!expected) fail("round trip: a parameter list's tokens were not lexed");
  if (auto diff =
          syntax::first_difference(expected->entries(), printed.entries())) {
    fail("round trip: printed tokens differ from the lexed ones",
         "at entry " + std::to_string(*diff) + ": expected `" +
             entry_text(expected->entries(), *diff) + "`, printed `" +
             entry_text(printed.entries(), *diff) + "`");
  }

  syntax::File* second = parse_file(printed.entries(), arena);
  if (second == nullptr) fail("round trip: printed tokens do not parse");

  syntax::LexResult send_args = syntax::lex_at("?Send", syntax::Span(), arena);
  if (!send_args.ok()) fail("cannot lex the ?Send arguments");
  for (const syntax::Item* item : first->items) {
    if (!is_annotatable(item)) continue;
    syntax::TokenStream item_tokens;
    syntax::print(*item, item_tokens);
    check_expansion({}, item_tokens.entries(), arena);
    check_expansion(send_args.stream().entries(), item_tokens.entries(), arena);
  }

  // Last, as it reorders the first tree.
  velkan::fuzz::put_params_in_printing_order(*first);
  if (syntax::dump(*first) != syntax::dump(*second)) {
    fail("round trip: second parse gives another tree");
  }
  return 0;
}
