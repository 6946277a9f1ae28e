/*
 * Builds a flat list of tokens in which a group is an Open entry, its contents and a Close entry,
 * and turns such lists into text. open_groups_ is a stack with the indexes of the Open entries not
 * yet closed. Closing a group pops the innermost one and writes the size of its contents into it,
 * so until then that size is not set by this code. Opening and closing calls must therefore nest
 * and pair up.
 */
#include "syntax/token_stream.h"

#include "syntax/check.h"
#include "syntax/string.h"

namespace syntax {

void TokenStream::open_group(Delimiter delimiter, Span whole,
                             Span open_delimiter) {
  open_group(Token::open(delimiter, whole, open_delimiter));
}

void TokenStream::open_group(const Token& open) {
  check(open.kind() == TokenKind::Open, "open_group takes an Open token");
  // An index rather than a pointer, since entries_ may move its storage as it grows.
  open_groups_.push_back(static_cast<uint32_t>(entries_.size()));
  entries_.push_back(open);
}

void TokenStream::close_group(Span close_delimiter) {
  check(!open_groups_.empty(), "close_group without an open group");
  // The delimiter is read from the innermost Open, so the Close made here matches it.
  Delimiter delimiter = entries_[open_groups_.back()].delimiter();
  close_group(Token::close(delimiter, close_delimiter));
}

void TokenStream::close_group(const Token& close) {
  check(!open_groups_.empty(), "close_group without an open group");
  check(close.kind() == TokenKind::Close, "close_group takes a Close token");
  uint32_t open = open_groups_.back();
  open_groups_.pop_back();
  // Counts the entries between Open and Close, nested groups with their own Open and Close
  // included. With the Open at 2 and 6 entries so far, the size is 3. It must be computed before
  // the Close is added.
  entries_[open].set_inner_size(
      static_cast<uint32_t>(entries_.size() - open - 1));
  entries_.push_back(close);
}

void TokenStream::append(TokenSlice trees) {
  // Whole trees keep their inner sizes, since those are relative.
  entries_.append(trees.begin(), trees.end());
}

// `span` serves for the whole group and for both delimiters.
void TokenStream::push_group(Delimiter delimiter, Span span, TokenSlice inner) {
  open_group(delimiter, span, span);
  append(inner);
  close_group(span);
}

void TokenStream::clear() {
  entries_.clear();
  // Forgets unclosed groups too, as their indexes would point into the emptied list.
  open_groups_.clear();
}

namespace {

auto open_text(Delimiter delimiter) -> const char* {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return "(";
    case Delimiter::Brace:
      return "{";
    case Delimiter::Bracket:
      return "[";
    case Delimiter::None:
      return "";
  }
  return "";
}

auto close_text(Delimiter delimiter) -> const char* {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return ")";
    case Delimiter::Brace:
      return "}";
    case Delimiter::Bracket:
      return "]";
    case Delimiter::None:
      return "";
  }
  return "";
}

}  // namespace

// Writes one space between tokens except where `glue` forbids it. It starts true, so there is no
// leading space. The tokens f ( x ) give "f (x)", and a Joint `-` before `>` gives "->".
auto to_string(TokenSlice trees) -> String {
  String out;
  // Whether the next token is written directly after the previous one.
  bool glue = true;
  auto separate = [&] {
    if (!glue) out += ' ';
    // Resets to spacing by default, so a case that wants glue has to set it after calling
    // separate().
    glue = false;
  };
  for (size_t i = 0; i < trees.size(); ++i) {
    const Token& token = trees[i];
    switch (token.kind()) {
      case TokenKind::Absent:
        break;
      case TokenKind::Ident:
        separate();
        if (token.is_raw()) out += "r#";
        out += token.text();
        break;
      case TokenKind::Literal:
        separate();
        out += token.text();
        break;
      case TokenKind::Punct:
        separate();
        out += token.ch();
        glue = token.spacing() == Spacing::Joint;
        break;
      case TokenKind::Open:
        // Groups without delimiters write nothing and leave `glue` untouched, so their contents
        // are spaced as if the group were not there.
        if (token.delimiter() == Delimiter::None) break;
        separate();
        out += open_text(token.delimiter());
        // A brace group with contents has a space inside each brace, as the
        // compiler prints it: `{ x }`, `{}`.
        glue =
            !(token.delimiter() == Delimiter::Brace && token.inner_size() > 0);
        break;
      case TokenKind::Close:
        if (token.delimiter() == Delimiter::None) break;
        // A preceding Open means the braces are empty and stay "{}". The i > 0 test guards the
        // look back when the slice begins with a Close.
        if (token.delimiter() == Delimiter::Brace && i > 0 &&
            trees[i - 1].kind() != TokenKind::Open) {
          out += ' ';
        }
        out += close_text(token.delimiter());
        glue = false;
        break;
    }
  }
  return out;
}

}  // namespace syntax
