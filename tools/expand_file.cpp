#include "expand_file.h"

#include <algorithm>
#include <type_traits>

#include "host_call.h"
#include "pretty.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/source_map.h"

namespace velkan::tools {

namespace {

using syntax::Span;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenSlice;

// Expansion of an item's output again: a second `#[velkan]` on the same item
// is expanded once more, as the compiler does, up to this many times.
constexpr int kMaxRounds = 8;

// Where the compiler reports an error at the call site: the attribute.
struct CallSite {
  Span attribute;
};

auto is_velkan_path(const syntax::Path* path) -> bool {
  if (path == nullptr || syntax::present(path->leading_colon)) return false;
  const auto& segments = path->segments;
  if (segments.empty() || segments.size() > 2) return false;
  for (size_t i = 0; i < segments.size(); ++i) {
    const syntax::PathSegment* segment = segments[i];
    if (segment->arguments != nullptr || !segment->ident.is("velkan")) {
      return false;
    }
  }
  return true;
}

auto is_velkan(const syntax::Attribute* attr) -> bool {
  return !attr->bang.present() && !attr->unsafe_kw.present() &&
         is_velkan_path(attr->path);
}

// The string a literal such as "a \"b\"\n" denotes. Engine messages are
// written by the engine, so the common escapes suffice.
auto unescape_string(std::string_view literal) -> std::string {
  std::string text;
  if (literal.size() < 2) return text;
  literal = literal.substr(1, literal.size() - 2);
  for (size_t i = 0; i < literal.size(); ++i) {
    char ch = literal[i];
    if (ch != '\\' || i + 1 == literal.size()) {
      text += ch;
      continue;
    }
    char escaped = literal[++i];
    switch (escaped) {
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case '0':
        text += '\0';
        break;
      default:
        text += escaped;
        break;
    }
  }
  return text;
}

// The outer attributes of any item kind that has them.
template <class Node>
auto attrs_field(syntax::Item* item) -> syntax::Attrs* {
  if constexpr (std::is_base_of_v<syntax::Item, Node> &&
                requires(Node & node) { node.attrs; }) {
    return &static_cast<Node*>(item)->attrs;
  } else {
    return nullptr;
  }
}

auto attrs_of(syntax::Item* item) -> syntax::Attrs* {
  switch (item->kind) {
#define NODE(Name, snake, Category) \
  case syntax::NodeKind::Name:      \
    return attrs_field<syntax::Name>(item);
#include "syntax/nodes.def"
    default:
      return nullptr;
  }
}

struct CompileError {
  Span span;
  std::string message;
};

// The messages of an output made of `::core::compile_error! { "..." }`
// invocations alone, or nothing when the output is anything else.
auto compile_errors(TokenSlice out)
    -> std::optional<std::vector<CompileError>> {
  std::vector<CompileError> errors;
  size_t i = 0;
  auto punct = [&](size_t at, char ch) {
    return at < out.size() && out[at].is_punct(ch);
  };
  while (i < out.size()) {
    bool matches = punct(i, ':') && punct(i + 1, ':') && i + 2 < out.size() &&
                   out[i + 2].is_keyword("core") && punct(i + 3, ':') &&
                   punct(i + 4, ':') && i + 5 < out.size() &&
                   out[i + 5].is_keyword("compile_error") &&
                   punct(i + 6, '!') && i + 7 < out.size() &&
                   out[i + 7].kind() == TokenKind::Open &&
                   out[i + 7].inner_size() == 1 && i + 8 < out.size() &&
                   out[i + 8].kind() == TokenKind::Literal;
    if (!matches) return std::nullopt;
    errors.push_back({out[i].span(), unescape_string(out[i + 8].text())});
    i += 10;
  }
  if (errors.empty()) return std::nullopt;
  return errors;
}

// The line and column just past the end of `text`.
auto end_of(std::string_view text) -> syntax::LineColumn {
  syntax::LineColumn at{1, 1};
  for (char ch : text) {
    if (ch == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(ch) & 0xc0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

class FileExpander {
 public:
  FileExpander(std::string_view source, const ExpandOptions& options)
      : source_(source), options_(options) {}

  auto run() -> ExpandResult {
    ExpandResult result;
    auto lexed = syntax::lex(source_, sources_, arena_, "<file>");
    if (!lexed.ok()) {
      result.errors.push_back(diagnostic(lexed.error().span(), std::nullopt,
                                         lexed.error().message()));
      return result;
    }
    syntax::ParseState state(arena_);
    syntax::File* file = syntax::parse_whole(
        lexed.stream().entries(), state,
        [](syntax::ParseStream& in) { return syntax::parse_file(in); });
    if (file == nullptr) {
      result.errors.push_back(diagnostic(state.error().span(), std::nullopt,
                                         state.error().message()));
      return result;
    }
    expand_items(file->items);
    if (!errors_.empty()) {
      result.errors = std::move(errors_);
      return result;
    }
    syntax::TokenStream printed;
    syntax::print(*file, printed);
    result.notation = syntax::to_string(printed);
    result.text = render(printed.entries());
    return result;
  }

 private:
  // Every item that carries the attribute goes to the engine, as the
  // compiler would hand it over: the engine itself rejects what is not a
  // trait or a trait impl.
  void expand_items(syntax::ItemList& items) {
    for (syntax::Item*& slot : items) {
      expand_annotated(slot);
      if (auto* mod = syntax::dyn_cast<syntax::ItemMod>(slot)) {
        expand_items(mod->items);
      }
    }
  }

  // Replaces the item in `slot` by the engine's output for it, as often as
  // it carries the attribute.
  void expand_annotated(syntax::Item*& slot) {
    syntax::Item* item = slot;
    for (int round = 0; round < kMaxRounds; ++round) {
      syntax::Attrs* attrs = attrs_of(item);
      if (attrs == nullptr) break;
      auto found = std::find_if(attrs->begin(), attrs->end(), is_velkan);
      if (found == attrs->end()) break;
      syntax::Attribute* attr = *found;
      bool again = std::count_if(attrs->begin(), attrs->end(), is_velkan) > 1;
      CallSite call_site{attr->pound.span()};

      TokenSlice input(attr->input);
      TokenSlice args;
      if (!input.empty()) {
        if (input.front().kind() != TokenKind::Open ||
            syntax::tree_size(input) != input.size()) {
          fail(call_site, attr->pound.span(),
               "key-value macro attributes are not supported");
          return;
        }
        args = syntax::group_inner(input);
      }
      if (sources_.has_location(attr->pound.span()) &&
          sources_.has_location(attr->bracket_close.span())) {
        removed_attributes_.push_back(
            {sources_.range(attr->pound.span()).start,
             sources_.range(attr->bracket_close.span()).end});
      }
      attrs->erase(found);
      syntax::TokenStream item_tokens;
      syntax::print(*item, item_tokens);

      syntax::TokenStream output = call_engine(args, item_tokens.entries());
      if (auto errors = compile_errors(output.entries())) {
        for (const CompileError& error : *errors) {
          fail(call_site, error.span, error.message);
        }
        return;
      }
      auto* verbatim = arena_.make<syntax::ItemVerbatim>();
      verbatim->tokens.assign(arena_, output.entries());
      slot = verbatim;
      if (!again) return;
      item = reparse_item(verbatim->tokens, call_site);
      if (item == nullptr) return;
      slot = item;
    }
  }

  auto call_engine(TokenSlice args, TokenSlice item) -> syntax::TokenStream {
    return call_engine_as_host(args, item, arena_);
  }

  // The expanded item read as an item again, for the next round.
  auto reparse_item(const syntax::TokenList& tokens, CallSite call_site)
      -> syntax::Item* {
    syntax::ParseState state(arena_);
    syntax::Item* item = syntax::parse_whole(
        TokenSlice(tokens), state,
        [](syntax::ParseStream& in) -> syntax::Item* {
          syntax::Attrs attrs;
          if (!syntax::parse_outer_attrs(in, attrs)) return nullptr;
          return syntax::parse_item(in, std::move(attrs),
                                    syntax::ItemContext::Module);
        });
    if (item == nullptr) {
      fail(call_site, state.error().span(),
           "the expansion does not parse as an item: " +
               state.error().message());
    }
    return item;
  }

  void fail(CallSite call_site, Span span, std::string message) {
    errors_.push_back(diagnostic(span, call_site, std::move(message)));
  }

  // A span without a location stands for the attribute inside an expansion,
  // and for the end of the file in a parse of the whole file.
  auto diagnostic(Span span, std::optional<CallSite> call_site,
                  std::string message) -> Diagnostic {
    syntax::LineColumn at;
    if (sources_.has_location(span)) {
      at = sources_.start(span);
    } else if (call_site && sources_.has_location(call_site->attribute)) {
      at = sources_.start(call_site->attribute);
    } else {
      at = end_of(source_);
    }
    return {at.line, at.column, std::move(message)};
  }

  auto label(Span span) const -> std::string {
    if (span.location() == Span::mixed_site()) return "mixed-site";
    std::string prefix = span.has_mixed_site_hygiene() ? "mixed@" : "";
    if (span.location() == Span::call_site()) return prefix + "call-site";
    if (!sources_.has_location(span)) return prefix + "?";
    syntax::LineColumn at = sources_.start(span);
    return prefix + std::to_string(at.line) + ":" + std::to_string(at.column);
  }

  auto render(TokenSlice trees) const -> std::string {
    auto label_of = [this](Span span) { return label(span); };
    if (options_.layout == Layout::Tokens) {
      if (options_.spans) return token_notation(trees, label_of) + "\n";
      return syntax::to_string(trees) + "\n";
    }
    PrettyOptions pretty_options;
    if (options_.spans) pretty_options.label = label_of;
    pretty_options.blank_line_between = [this](Span before, Span after) {
      return blank_line_between(before, after);
    };
    return pretty(trees, pretty_options);
  }

  // Whether only whitespace, comments and expanded attributes stand between
  // the two spans in the source, with a blank line among them. Tokens the
  // expansion moved or made have other tokens between them, or no location.
  auto blank_line_between(Span before, Span after) const -> bool {
    if (!sources_.has_location(before) || !sources_.has_location(after))
      return false;
    syntax::ByteRange first = sources_.range(before);
    syntax::ByteRange second = sources_.range(after);
    if (first.end > second.start) return false;
    bool blank = false;
    bool line_empty = false;  // nothing but whitespace since the last newline
    for (size_t i = first.end; i < second.start; ++i) {
      char ch = source_[i];
      if (const syntax::ByteRange* attr = removed_attribute_at(i)) {
        i = attr->end - 1;
        line_empty = false;
      } else if (ch == '\n') {
        blank = blank || line_empty;
        line_empty = true;
      } else if (source_.substr(i, 2) == "//") {
        i = std::min(source_.find('\n', i), size_t{second.start}) - 1;
        line_empty = false;
      } else if (source_.substr(i, 2) == "/*") {
        size_t end = source_.find("*/", i + 2);
        if (end == std::string_view::npos || end + 2 > second.start)
          return false;
        i = end + 1;
        line_empty = false;
      } else if (ch != ' ' && ch != '\t' && ch != '\r') {
        return false;
      }
    }
    return blank;
  }

  auto removed_attribute_at(size_t offset) const -> const syntax::ByteRange* {
    // In source order: items are expanded in the order they stand.
    auto it =
        std::lower_bound(removed_attributes_.begin(), removed_attributes_.end(),
                         offset, [](const syntax::ByteRange& range, size_t at) {
                           return range.start < at;
                         });
    return it != removed_attributes_.end() && it->start == offset ? &*it
                                                                  : nullptr;
  }

  std::string_view source_;
  const ExpandOptions& options_;
  // The source of each `#[velkan]` taken off an item.
  std::vector<syntax::ByteRange> removed_attributes_;
  syntax::Arena arena_;
  syntax::SourceMap sources_;
  std::vector<Diagnostic> errors_;
};

}  // namespace

auto format(const Diagnostic& diagnostic) -> std::string {
  return std::to_string(diagnostic.line) + ":" +
         std::to_string(diagnostic.column) + ": " + diagnostic.message;
}

auto expand_file(std::string_view source, const ExpandOptions& options)
    -> ExpandResult {
  return FileExpander(source, options).run();
}

auto reparse(std::string_view text) -> Reparse {
  syntax::Arena arena;
  syntax::SourceMap sources;
  Reparse result;
  auto at = [&](Span span, const std::string& message) {
    syntax::LineColumn lc =
        sources.has_location(span) ? sources.start(span) : end_of(text);
    return Diagnostic{lc.line, lc.column, message};
  };
  auto lexed = syntax::lex(text, sources, arena, "<output>");
  if (!lexed.ok()) {
    result.error = at(lexed.error().span(), lexed.error().message());
    return result;
  }
  syntax::ParseState state(arena);
  syntax::File* file = syntax::parse_whole(
      lexed.stream().entries(), state,
      [](syntax::ParseStream& in) { return syntax::parse_file(in); });
  if (file == nullptr) {
    result.error = at(state.error().span(), state.error().message());
    return result;
  }
  result.notation = syntax::to_string(lexed.stream());
  return result;
}

}  // namespace velkan::tools
