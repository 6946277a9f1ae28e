#include "lib.h"

#include "args.h"
#include "expand.h"
#include "fragment_groups.h"
#include "parse.h"
#include "syntax/internal_error.h"
#include "syntax/optional.h"
#include "syntax/parse.h"
#include "syntax/string.h"
#include "syntax/string_view.h"

namespace velkan {

namespace {

// The string literal "text", escaped as the compiler writes it.
auto string_literal(syntax::StringView text, syntax::Arena& arena)
    -> syntax::StringView {
  syntax::String literal = "\"";
  for (char ch : text) {
    switch (ch) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      case '\t':
        literal += "\\t";
        break;
      default:
        literal += ch;
        break;
    }
  }
  literal += '"';
  return arena.store(literal);
}

// `::core::compile_error! { "message" }` for each message of the error: the
// path and `!` at the start of the message's span, the literal and the
// braces at its end. The path resolves at the mixed site: at a user token's
// own span it would follow the user's edition, and in 2015 `::core` names a
// module of the user's crate root, not the core crate.
auto compile_error(const syntax::Error& error, syntax::Arena& arena)
    -> syntax::TokenStream {
  using syntax::Spacing;
  using syntax::Token;
  syntax::TokenStream out;
  for (const syntax::ErrorMessage& message : error.messages()) {
    syntax::Span start = message.start;
    syntax::Span end = message.end;
    syntax::Span path = start.with_mixed_site_hygiene();
    out.push(Token::punct(':', Spacing::Joint, path));
    out.push(Token::punct(':', Spacing::Alone, path));
    out.push(Token::ident("core", path));
    out.push(Token::punct(':', Spacing::Joint, path));
    out.push(Token::punct(':', Spacing::Alone, path));
    out.push(Token::ident("compile_error", path));
    out.push(Token::punct('!', Spacing::Alone, start));
    out.open_group(syntax::Delimiter::Brace, end, end);
    out.push(Token::literal(string_literal(message.text, arena), end));
    out.close_group(end);
  }
  return out;
}

// What a rewritten method adds to the output, with room to spare: about 90
// entries without a body, 200 with one (attributes, lifetimes, bounds, the
// boxed future, the async block and the return type it repeats).
constexpr size_t kEntriesAddedPerMethod = 256;

auto expand_item(syntax::TokenSlice args, syntax::TokenSlice item,
                 syntax::Arena& arena) -> syntax::TokenStream {
  syntax::ParseState state(arena);
  syntax::Optional<Args> parsed_args = parse_args(args, state);
  if (!parsed_args) return compile_error(state.error(), arena);

  // An item that a `macro_rules!` expansion passed as one `$item` fragment
  // arrives inside an invisible group: the item is what it holds.
  if (!item.empty() && item.front().is_open(syntax::Delimiter::None) &&
      syntax::tree_size(item) == item.size()) {
    item = syntax::group_inner(item);
  }
  syntax::Optional<Item> parsed_item;
  state.depth = kLevelsAroundABody;
  syntax::ParseStream in(item, state, syntax::Span::call_site());
  parsed_item = parse_item(in);
  if (parsed_item && !in.expect_end()) parsed_item.reset();
  if (!parsed_item) return compile_error(state.error(), arena);

  size_t rewritten = expand(*parsed_item, parsed_args->not_send, state);
  keep_fragments_whole(*parsed_item, item, state);
  if (state.failed()) return compile_error(state.error(), arena);
  // Room for what the rewriting adds, so that the stream is not copied as
  // it grows.
  syntax::TokenStream out;
  out.reserve(item.size() + rewritten * kEntriesAddedPerMethod);
  print_item(*parsed_item, out);
  return out;
}

}  // namespace

auto velkan(syntax::TokenSlice args, syntax::TokenSlice item,
            syntax::Arena& arena) -> syntax::TokenStream {
  try {
    return expand_item(args, item, arena);
  } catch (const syntax::InternalError& fault) {
    // A broken invariant of the engine: the user's input is not at fault,
    // so the error stands at the attribute.
    return compile_error(
        syntax::Error::at(syntax::Span::call_site(),
                          "velkan: internal error: " + fault.message()),
        arena);
  }
}

}  // namespace velkan
