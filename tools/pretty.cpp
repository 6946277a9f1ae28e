#include "pretty.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace velkan::tools {

namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenSlice;

// Multi-character operators, longest first: a run of Joint punctuation is
// read as a sequence of these (maximal munch), the rest as single
// characters.
constexpr std::array<std::string_view, 22> kOperators = {
    "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=",
    "&&",  "||",  "+=",  "-=",  "*=", "/=", "%=", "^=", "&=", "|=", "<<",
};
// `>>` and `..` come after the three-character forms that start with them.
constexpr std::array<std::string_view, 2> kLateOperators = {">>", ".."};

// Strict and reserved keywords of edition 2021: words that do not end an
// operand and take a space before `(`, `[` and `::`.
constexpr std::array<std::string_view, 50> kKeywords = {
    "as",     "break",  "const",    "continue", "crate",  "else",    "enum",
    "extern", "false",  "fn",       "for",      "if",     "impl",    "in",
    "let",    "loop",   "match",    "mod",      "move",   "mut",     "pub",
    "ref",    "return", "self",     "Self",     "static", "struct",  "super",
    "trait",  "true",   "type",     "unsafe",   "use",    "where",   "while",
    "async",  "await",  "dyn",      "abstract", "become", "box",     "do",
    "final",  "macro",  "override", "priv",     "typeof", "unsized", "virtual",
    "yield",
};

auto is_keyword(const Token& token) -> bool {
  return token.is_ident() && !token.is_raw() &&
         std::find(kKeywords.begin(), kKeywords.end(), token.text()) !=
             kKeywords.end();
}

// A keyword that still names a value or a path start: `self.x`,
// `Self(..)`, `super::x`, `true && x`, `fut.await?`.
auto is_operand_keyword(const Token& token) -> bool {
  for (std::string_view word :
       {"self", "Self", "super", "crate", "true", "false", "await"}) {
    if (token.is_keyword(word)) return true;
  }
  return false;
}

// Words after which the next identifier is the name of an item, whose `<`
// opens generics even when the name is lowercase.
auto declares_name(const Token& token) -> bool {
  for (std::string_view word :
       {"fn", "struct", "enum", "union", "trait", "type"}) {
    if (token.is_keyword(word)) return true;
  }
  return false;
}

// The comment for the labels of tokens written glued together: one label
// when they agree or all point into the source (a lifetime, `::`), else
// each of them.
auto label_comment(const std::vector<std::string>& labels) -> std::string {
  auto located = [](const std::string& t) {
    return !t.empty() && t[0] >= '0' && t[0] <= '9';
  };
  bool one =
      std::all_of(labels.begin(), labels.end(), [&](const std::string& t) {
        return t == labels[0] || (located(t) && located(labels[0]));
      });
  std::string comment = "/*";
  for (size_t i = 0; i < labels.size(); ++i) {
    if (one && i > 0) break;
    if (i > 0) comment += ',';
    comment += labels[i];
  }
  comment += "*/";
  return comment;
}

// One printable unit: an identifier, a literal, a lifetime, an operator
// (one or more punctuation characters, one token each), or a group
// delimiter. `first`/`count` name its tokens in the input.
struct Atom {
  enum class Kind : uint8_t { Word, Literal, Lifetime, Op, Open, Close };
  Kind kind;
  size_t first;
  size_t count;
};

// What the printer remembers of the atom it wrote last.
struct Written {
  bool exists = false;
  bool no_space_after = false;
  // Ends an operand, so a following `&`, `*`, `-`, `|`, `!` or `?` is
  // binary or postfix, and a following `<` may be a comparison.
  bool operand_end = false;
  // A following `(` or `[` is a call, an index or a macro's input.
  bool call_like = false;
  // A word whose `<` opens generics (a type name, `impl`, `for`, an item's
  // name), or `::`.
  bool opens_generics = false;
  bool names_item = false;  // `fn`, `struct`, ...: the next word is a name
  bool hash = false;        // `#`: an attribute may follow
  bool range = false;       // `..`, `..=`, `...`
  bool colon2 = false;
  bool generic_close = false;
  bool last_punct = false;
  bool last_joint = false;
};

// One open group, or the top level.
struct Context {
  Delimiter delimiter = Delimiter::Brace;
  bool top = false;
  bool multiline = true;
  bool padded = false;          // inline braces with a space inside: `{ N }`
  bool line_attribute = false;  // `#[..]` that started a line
  int indent = 0;               // indentation of the lines inside
  int open_indent = 0;          // indentation of the line of the opener
  int angle_depth = 0;
  bool closure_params = false;
  bool in_where = false;
  bool attribute_next = false;  // a `#` started a line; its `[` follows
};

class Printer {
 public:
  Printer(TokenSlice trees, const PrettyOptions& options)
      : trees_(trees), options_(options) {
    build_atoms();
    Context top;
    top.top = true;
    contexts_.push_back(top);
  }

  auto run() -> std::string {
    while (next_ < atoms_.size() || !pending_.empty()) {
      Atom atom = take_atom();
      print(atom);
    }
    flush_labels();
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    return std::move(out_);
  }

 private:
  // ------------------------------------------------------------ atoms
  void build_atoms() {
    size_t i = 0;
    while (i < trees_.size()) {
      const Token& token = trees_[i];
      switch (token.kind()) {
        case TokenKind::Absent:
          ++i;
          break;
        case TokenKind::Ident:
          atoms_.push_back({Atom::Kind::Word, i, 1});
          ++i;
          break;
        case TokenKind::Literal:
          atoms_.push_back({Atom::Kind::Literal, i, 1});
          ++i;
          break;
        case TokenKind::Open:
        case TokenKind::Close:
          // Invisible groups print as their contents.
          if (token.delimiter() != Delimiter::None) {
            atoms_.push_back({token.kind() == TokenKind::Open
                                  ? Atom::Kind::Open
                                  : Atom::Kind::Close,
                              i, 1});
          }
          ++i;
          break;
        case TokenKind::Punct:
          i = build_punct_run(i);
          break;
      }
    }
  }

  [[nodiscard]] auto starts_lifetime(size_t i) const -> bool {
    return trees_[i].is_punct('\'') && trees_[i].spacing() == Spacing::Joint &&
           i + 1 < trees_.size() && trees_[i + 1].is_ident();
  }

  auto build_punct_run(size_t start) -> size_t {
    if (starts_lifetime(start)) {
      atoms_.push_back({Atom::Kind::Lifetime, start, 2});
      return start + 2;
    }
    size_t end = start + 1;
    while (trees_[end - 1].spacing() == Spacing::Joint && end < trees_.size() &&
           trees_[end].kind() == TokenKind::Punct && !starts_lifetime(end)) {
      ++end;
    }
    std::string run;
    for (size_t i = start; i < end; ++i) run += trees_[i].ch();
    munch(run, start);
    return end;
  }

  // Splits the characters of a punctuation run (starting at token `first`)
  // into operators and appends them.
  void munch(std::string_view run, size_t first) {
    size_t at = 0;
    while (at < run.size()) {
      size_t length = operator_length(run.substr(at));
      atoms_.push_back({Atom::Kind::Op, first + at, length});
      at += length;
    }
  }

  [[nodiscard]] static auto operator_length(std::string_view rest) -> size_t {
    for (std::string_view op : kOperators) {
      if (rest.starts_with(op)) return op.size();
    }
    for (std::string_view op : kLateOperators) {
      if (rest.starts_with(op)) return op.size();
    }
    return 1;
  }

  auto take_atom() -> Atom {
    if (!pending_.empty()) {
      Atom atom = pending_.back();
      pending_.pop_back();
      return atom;
    }
    return atoms_[next_++];
  }

  [[nodiscard]] auto peek_atom() const -> const Atom* {
    if (!pending_.empty()) return &pending_.back();
    return next_ < atoms_.size() ? &atoms_[next_] : nullptr;
  }

  // Keeps the first character of an operator and puts the rest back, to be
  // read again: `>>` closing two generic lists, `<<` opening two.
  void split_first(Atom& atom) {
    std::string rest;
    for (size_t i = atom.first + 1; i < atom.first + atom.count; ++i) {
      rest += trees_[i].ch();
    }
    std::vector<Atom> reread;
    size_t at = 0;
    while (at < rest.size()) {
      size_t length = operator_length(std::string_view(rest).substr(at));
      reread.push_back({Atom::Kind::Op, atom.first + 1 + at, length});
      at += length;
    }
    for (auto it = reread.rbegin(); it != reread.rend(); ++it) {
      pending_.push_back(*it);
    }
    atom.count = 1;
  }

  [[nodiscard]] auto op_text(const Atom& atom) const -> std::string {
    std::string text;
    for (size_t i = atom.first; i < atom.first + atom.count; ++i) {
      text += trees_[i].ch();
    }
    return text;
  }

  // ------------------------------------------------------------ output
  auto context() -> Context& { return contexts_.back(); }

  void request_break(int lines) {
    pending_break_ = std::max(pending_break_, lines);
  }

  [[nodiscard]] auto at_line_start() const -> bool {
    return out_.empty() || pending_break_ > 0;
  }

  // Writes the separation before `atom`: glued, a space, or line breaks
  // with the indentation `indent`.
  void separate(const Atom& atom, bool space, int indent) {
    // The `'` of a lifetime is not punctuation that joins: the character
    // before it is Alone, and written glued it still lexes as Alone.
    bool first_punct = atom.kind == Atom::Kind::Op;
    if (written_.last_joint && first_punct) {
      // Joint punctuation stays glued to the next character, even across
      // a line break the layout would like.
      pending_break_ = 0;
      return;
    }
    if (!out_.empty() && pending_break_ > 0) {
      int lines = pending_break_;
      if (options_.blank_line_between &&
          options_.blank_line_between(trees_[last_token_].span(),
                                      trees_[atom.first].span())) {
        lines = 2;
      }
      flush_labels();
      out_.append(static_cast<size_t>(lines), '\n');
      out_.append(static_cast<size_t>(indent) * 4, ' ');
      line_indent_ = indent;
      pending_break_ = 0;
      return;
    }
    pending_break_ = 0;
    flush_labels();
    if (out_.empty()) return;
    if (space || (written_.last_punct && first_punct)) out_ += ' ';
  }

  void write_text(const Atom& atom) {
    for (size_t i = atom.first; i < atom.first + atom.count; ++i) {
      const Token& token = trees_[i];
      switch (token.kind()) {
        case TokenKind::Ident:
          if (token.is_raw()) out_ += "r#";
          out_ += token.text();
          break;
        case TokenKind::Literal:
          out_ += token.text();
          break;
        case TokenKind::Punct:
          out_ += token.ch();
          break;
        case TokenKind::Open:
          out_ += open_char(token.delimiter());
          break;
        case TokenKind::Close:
          out_ += close_char(token.delimiter());
          break;
        case TokenKind::Absent:
          break;
      }
      // The whole group's span is what the compiler keeps of a group.
      if (token.kind() != TokenKind::Close) labels_.push_back(token.span());
    }
    last_token_ = atom.first + atom.count - 1;
  }

  static auto open_char(Delimiter delimiter) -> char {
    switch (delimiter) {
      case Delimiter::Parenthesis:
        return '(';
      case Delimiter::Bracket:
        return '[';
      default:
        return '{';
    }
  }
  static auto close_char(Delimiter delimiter) -> char {
    switch (delimiter) {
      case Delimiter::Parenthesis:
        return ')';
      case Delimiter::Bracket:
        return ']';
      default:
        return '}';
    }
  }

  // Writes the labels of the tokens written since the last comment: one
  // label when they agree or all point into the source, else each.
  void flush_labels() {
    if (labels_.empty()) return;
    if (!options_.label) {
      labels_.clear();
      return;
    }
    std::vector<std::string> texts;
    texts.reserve(labels_.size());
    for (syntax::Span span : labels_) texts.push_back(options_.label(span));
    if (!out_.empty() && out_.back() == '/') out_ += ' ';
    out_ += label_comment(texts);
    labels_.clear();
  }

  // ------------------------------------------------------------ layout
  void print(Atom& atom) {
    switch (atom.kind) {
      case Atom::Kind::Word:
        print_word(atom);
        return;
      case Atom::Kind::Literal:
        print_simple(atom, operand());
        return;
      case Atom::Kind::Lifetime:
        print_simple(atom, operand());
        return;
      case Atom::Kind::Op:
        print_op(atom);
        return;
      case Atom::Kind::Open:
        print_open(atom);
        return;
      case Atom::Kind::Close:
        print_close(atom);
        return;
    }
  }

  [[nodiscard]] static auto operand() -> Written {
    Written w;
    w.operand_end = true;
    return w;
  }

  // Writes an atom after the default separation and records `after`.
  void print_simple(const Atom& atom, Written after, bool space = true) {
    bool spaced = space && !written_.no_space_after;
    separate(atom, spaced, line_indent_for_next());
    write_text(atom);
    finish(atom, after);
  }

  void finish(const Atom& atom, Written after) {
    const Token& last = trees_[atom.first + atom.count - 1];
    after.exists = true;
    after.last_punct = last.kind() == TokenKind::Punct;
    after.last_joint = after.last_punct && last.spacing() == Spacing::Joint;
    written_ = after;
  }

  // The indentation of a line that starts with the next atom.
  [[nodiscard]] auto line_indent_for_next() const -> int {
    const Context& c = contexts_.back();
    return c.in_where ? c.indent + 1 : c.indent;
  }

  void print_word(const Atom& atom) {
    const Token& token = trees_[atom.first];
    Context& c = context();
    bool keyword = is_keyword(token);
    if (token.is_keyword("where") && c.multiline && c.angle_depth == 0 &&
        !c.in_where) {
      // An item's where clause: `where` on a line of its own, one
      // predicate per line below it.
      request_break(1);
      separate(atom, true, c.indent);
      write_text(atom);
      finish(atom, Written{});
      c.in_where = true;
      request_break(1);
      return;
    }
    Written after;
    after.operand_end = !keyword || is_operand_keyword(token);
    after.call_like =
        after.operand_end || token.is_keyword("fn") || token.is_keyword("pub");
    after.names_item = declares_name(token);
    std::string_view text = token.text();
    bool uppercase = !text.empty() && text[0] >= 'A' && text[0] <= 'Z';
    after.opens_generics = written_.names_item || uppercase ||
                           c.angle_depth > 0 || token.is_keyword("impl") ||
                           token.is_keyword("for");
    c.attribute_next = false;
    print_simple(atom, after);
  }

  void print_op(Atom& atom) {
    std::string text = op_text(atom);
    Context& c = context();
    const Written prev = written_;
    bool line_start = at_line_start();
    Written after;
    bool space = !prev.no_space_after;
    bool keep_attribute = false;

    if (text == "," || text == ";") {
      space = false;
      if (text == ";") c.angle_depth = 0;
      bool breaks = c.angle_depth == 0 && !c.closure_params &&
                    (c.in_where || (c.multiline && (text == ";" || !c.top)));
      if (text == ";" && c.in_where) c.in_where = false;
      separate(atom, space, line_indent_for_next());
      write_text(atom);
      finish(atom, after);
      if (breaks) request_break(1);
      return;
    }
    if (text == ":" || text == ".") {
      // `x.0 .1`: glued, `0.1` would lex as one float literal.
      space = text == "." && splits_float(atom);
      after.no_space_after = text == ".";
    } else if (text == "::") {
      if (prev.operand_end || prev.generic_close) space = false;
      after.no_space_after = true;
      after.colon2 = true;
      after.opens_generics = true;
    } else if (text == ".." || text == "..=" || text == "...") {
      if (prev.operand_end) space = false;
      after.range = true;
      after.no_space_after = true;
    } else if (text == "?") {
      if (prev.operand_end) {
        space = false;
        after.operand_end = true;
        after.call_like = true;
      } else {
        after.no_space_after = true;  // `?Sized`
      }
    } else if (text == "#") {
      after.no_space_after = true;
      after.hash = true;
      if (line_start && c.multiline) {
        c.attribute_next = true;
        keep_attribute = true;
      }
    } else if (text == "!") {
      if (prev.hash) {
        after.no_space_after = true;  // `#![`
        keep_attribute = c.attribute_next;
      } else if (prev.operand_end && prev.call_like) {
        space = false;  // a macro invocation
        after.call_like = true;
      } else {
        after.no_space_after = true;
      }
    } else if (text == "&" || text == "&&" || text == "*" || text == "-") {
      if (!prev.operand_end) after.no_space_after = true;
    } else if (text == "|") {
      if (c.closure_params) {
        space = false;
        c.closure_params = false;
      } else if (!prev.operand_end) {
        after.no_space_after = true;
        c.closure_params = true;
      }
    } else if (text.starts_with("<") && text != "<=" && text != "<<=" &&
               (prev.colon2 || !prev.operand_end || prev.opens_generics)) {
      if (text.size() > 1) split_first(atom);
      if (prev.opens_generics) space = false;
      ++c.angle_depth;
      after.no_space_after = true;
    } else if (text.starts_with(">") && c.angle_depth > 0) {
      if (text.size() > 1) split_first(atom);
      --c.angle_depth;
      space = false;
      after.generic_close = true;
      after.call_like = true;
    } else if (text == "$" || text == "'") {
      after.no_space_after = true;
    }
    if (prev.range && space) space = !starts_operand(atom);
    if (!keep_attribute) c.attribute_next = false;
    separate(atom, space, line_indent_for_next());
    write_text(atom);
    finish(atom, after);
  }

  // Whether `.` stands between an integer literal and a literal that
  // starts with a digit.
  [[nodiscard]] auto splits_float(const Atom& dot) const -> bool {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (dot.first == 0) return false;
    const Token& before = trees_[dot.first - 1];
    const Atom* next = peek_atom();
    if (before.kind() != TokenKind::Literal || next == nullptr ||
        next->kind != Atom::Kind::Literal) {
      return false;
    }
    std::string_view text = before.text();
    bool integer = !text.empty() && digit(text[0]) &&
                   text.find_first_of(".eE") == std::string_view::npos;
    return integer && digit(trees_[next->first].text().front());
  }

  [[nodiscard]] auto starts_operand(const Atom& atom) const -> bool {
    return atom.kind == Atom::Kind::Word || atom.kind == Atom::Kind::Literal ||
           atom.kind == Atom::Kind::Lifetime;
  }

  void print_open(const Atom& atom) {
    const Token& token = trees_[atom.first];
    Context& parent = context();
    const Written prev = written_;
    Context inner;
    inner.delimiter = token.delimiter();
    inner.multiline = false;
    bool space = !prev.no_space_after;
    if (token.delimiter() != Delimiter::Brace) {
      if (prev.call_like) space = false;
      if (prev.range) space = false;
    } else {
      bool empty = token.inner_size() == 0;
      inner.multiline = !empty && !prev.colon2 && parent.angle_depth == 0;
      inner.padded = !empty && !inner.multiline && !prev.colon2;
    }
    if (token.delimiter() == Delimiter::Bracket && parent.attribute_next) {
      inner.line_attribute = true;
    }
    parent.attribute_next = false;
    int indent = line_indent_for_next();
    if (token.delimiter() == Delimiter::Brace && parent.in_where &&
        parent.angle_depth == 0) {
      // The body after a where clause starts a line at the item's
      // indentation.
      parent.in_where = false;
      request_break(1);
      indent = parent.indent;
    }
    separate(atom, space, indent);
    write_text(atom);
    inner.open_indent = line_indent_;
    inner.indent = inner.multiline ? line_indent_ + 1 : line_indent_;
    Written after;
    after.no_space_after = !inner.padded;
    finish(atom, after);
    contexts_.push_back(inner);
    if (inner.multiline) request_break(1);
  }

  void print_close(const Atom& atom) {
    Context inner = context();
    if (contexts_.size() > 1) contexts_.pop_back();
    Context& parent = context();
    bool space = false;
    if (inner.multiline) {
      request_break(1);
    } else if (inner.padded) {
      space = true;
    }
    separate(atom, space, inner.open_indent);
    write_text(atom);
    Written after;
    after.operand_end = inner.delimiter != Delimiter::Brace || !inner.multiline;
    after.call_like = after.operand_end;
    finish(atom, after);
    if (inner.line_attribute) {
      request_break(1);
      return;
    }
    if (inner.delimiter == Delimiter::Brace && parent.multiline &&
        !continues_after_block()) {
      request_break(parent.top ? 2 : 1);
    }
  }

  // Whether the atom after a `}` continues its line: `} else`, `};`, `},`,
  // `})`, `}.await`, `}?`.
  [[nodiscard]] auto continues_after_block() const -> bool {
    const Atom* next = peek_atom();
    if (next == nullptr) return false;
    const Token& token = trees_[next->first];
    if (next->kind == Atom::Kind::Close)
      return token.delimiter() != Delimiter::Brace;
    if (next->kind == Atom::Kind::Word) return token.is_keyword("else");
    if (next->kind != Atom::Kind::Op) return false;
    std::string text = op_text(*next);
    return text == "," || text == ";" || text == "." || text == "?" ||
           text == "..";
  }

  TokenSlice trees_;
  const PrettyOptions& options_;
  std::vector<Atom> atoms_;
  size_t next_ = 0;
  std::vector<Atom> pending_;  // atoms put back by split_first, last first
  std::vector<Context> contexts_;
  Written written_;
  size_t last_token_ = 0;
  std::vector<syntax::Span> labels_;
  std::string out_;
  int pending_break_ = 0;
  int line_indent_ = 0;
};

}  // namespace

auto pretty(TokenSlice trees, const PrettyOptions& options) -> std::string {
  return Printer(trees, options).run();
}

auto token_notation(TokenSlice trees,
                    const std::function<std::string(syntax::Span)>& label)
    -> std::string {
  std::string out;
  bool glue = true;
  std::vector<std::string> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    if (!out.empty() && out.back() == '/') out += ' ';
    out += label_comment(pending);
    pending.clear();
  };
  auto separate = [&] {
    if (!glue) out += ' ';
    glue = false;
  };
  for (size_t i = 0; i < trees.size(); ++i) {
    const Token& token = trees[i];
    switch (token.kind()) {
      case TokenKind::Absent:
        continue;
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
        pending.push_back(label(token.span()));
        glue = token.spacing() == Spacing::Joint;
        // A comment inside a run of Joint punctuation would separate it.
        if (glue) continue;
        flush();
        continue;
      case TokenKind::Open:
        if (token.delimiter() == Delimiter::None) continue;
        separate();
        out += token.delimiter() == Delimiter::Parenthesis ? '('
               : token.delimiter() == Delimiter::Bracket   ? '['
                                                           : '{';
        glue =
            !(token.delimiter() == Delimiter::Brace && token.inner_size() > 0);
        break;
      case TokenKind::Close:
        if (token.delimiter() == Delimiter::None) continue;
        flush();
        if (token.delimiter() == Delimiter::Brace && i > 0 &&
            trees[i - 1].kind() != TokenKind::Open) {
          out += ' ';
        }
        out += token.delimiter() == Delimiter::Parenthesis ? ')'
               : token.delimiter() == Delimiter::Bracket   ? ']'
                                                           : '}';
        glue = false;
        continue;
    }
    pending.push_back(label(token.span()));
    flush();
  }
  flush();
  return out;
}

}  // namespace velkan::tools
