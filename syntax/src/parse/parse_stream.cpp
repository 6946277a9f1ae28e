/*
 * Moves a cursor over a flat array of tokens, in which a group is an opening entry, its contents
 * and a closing entry. Entering a group yields a second stream over the contents and puts the
 * outer one behind the group. Streams derived from one another share a ParseState, which keeps the
 * first error recorded, so callers stop at the first false or null result. Speculation tries a
 * parse on a fork and either moves the real stream there or clears the error the attempt left.
 * Lookahead gathers the failed tests at one position to build a single message from them.
 */
#include "syntax/parse_stream.h"

namespace syntax {

// The stream points into `trees` and at `state` without owning them, so both must outlive it.
// `end_span` is where errors at the end of the input are reported.
ParseStream::ParseStream(TokenSlice trees, ParseState& state, Span end_span)
    : pos_(trees.data()),
      end_(trees.data() + trees.size()),
      state_(&state),
      end_span_(end_span) {}

auto ParseStream::is_keyword(StringView word) const -> bool {
  uint8_t since = reserved_since(word);
  // `since` counts editions from 1 and the enum from 0, hence the + 1: a word with `since` 3 is
  // free at edition value 1 (2 < 3) and reserved at value 2. Zero means not reserved at all.
  return since != 0 && static_cast<uint8_t>(state_->edition()) + 1 >= since;
}

auto ParseStream::peek_any_ident(size_t n) const -> bool {
  return peek(n).is_ident();
}

// Returns the number of trees the lifetime takes up: 2 for a quote joined to a name, 1 for an
// invisible group holding just those two, 0 for no lifetime. Callers add it to an index to look
// past the lifetime.
auto ParseStream::lifetime_trees(size_t n) const -> size_t {
  auto starts_lifetime = [](const Token& quote, const Token& name) {
    return quote.is_punct('\'') && quote.spacing() == Spacing::Joint &&
           name.is_ident();
  };
  const Token& t = peek(n);
  if (t.is_open(Delimiter::None)) {
    // The group's entries follow its Open entry in the flat stream.
    return t.inner_size() == 2 && starts_lifetime(*(&t + 1), *(&t + 2)) ? 1 : 0;
  }
  return starts_lifetime(t, peek(n + 1)) ? 2 : 0;
}

auto ParseStream::peek_literal(size_t n) const -> bool {
  return peek(n).kind() == TokenKind::Literal;
}

// Takes all of `op` or nothing. `op` must fit into Op3; for a shorter one the remaining entries
// stay empty, so `..` leaves the third unset, by which callers tell it from `..=`.
auto ParseStream::eat_punct(StringView op) -> Op3 {
  Op3 result{};
  if (!peek_punct(op)) return result;
  for (size_t i = 0; i < op.size(); ++i) result[i] = take();
  return result;
}

auto ParseStream::expect_keyword(KeywordName word, Token& out) -> bool {
  // `out` is overwritten even on failure, then with an empty token.
  out = eat_keyword(word);
  if (out) return true;
  fail_expected(word.text());
  return false;
}

auto ParseStream::expect_punct2(StringView op, Op2& out) -> bool {
  out = eat_punct2(op);
  if (out[0]) return true;
  fail_expected(op);
  return false;
}

auto ParseStream::expect_ident(Ident& out) -> bool {
  if (peek_ident()) {
    out.token = take();
    return true;
  }
  fail_here("expected identifier");
  return false;
}

// A missing identifier gives an empty Ident and records no error.
auto ParseStream::take_any_ident() -> Ident {
  return peek_any_ident() ? Ident{take()} : Ident{};
}

auto ParseStream::expect_lifetime(Lifetime& out) -> bool {
  if (!peek_lifetime()) {
    fail_here("expected lifetime");
    return false;
  }
  // The group's own tokens are dropped. Its contents are a bare quote and name, so the recursion
  // goes one level deep.
  if (peek().is_open(Delimiter::None)) {
    Token open;
    Token close;
    ParseStream inner = take_group(open, close);
    return inner.expect_lifetime(out);
  }
  out.apostrophe = take();
  out.ident.token = take();
  return true;
}

// The caller must have checked that a group comes next. For `(a b)` inner_size is 2: the contents
// are entries 1 and 2, the close is entry 3, and the cursor moves to 4. The inner stream ends with
// the span of the close, so running out of tokens inside is reported there.
auto ParseStream::take_group(Token& open, Token& close) -> ParseStream {
  check(pos_ != end_ && pos_->kind() == TokenKind::Open,
        "a group taken where there is none");
  const Token* group = pos_;
  open = *group;
  const Token* inner_end = group + 1 + group->inner_size();
  close = *inner_end;
  pos_ = inner_end + 1;
  return ParseStream(TokenSlice(group + 1, group->inner_size()), *state_,
                     close.span());
}

// `inner` is filled only on success; the copy of this stream is a placeholder for the overload
// below to replace.
auto ParseStream::expect_group(Delimiter delimiter, Token& open, Token& close,
                               Optional<ParseStream>& inner) -> bool {
  ParseStream group = *this;
  if (!expect_group(delimiter, open, close, group)) return false;
  inner.emplace(group);
  return true;
}

auto ParseStream::expect_group(Delimiter delimiter, Token& open, Token& close,
                               ParseStream& inner) -> bool {
  if (!peek_group(delimiter)) {
    fail_expected_group(delimiter);
    return false;
  }
  inner = take_group(open, close);
  return true;
}

void ParseStream::take_into(TokenList& out) { out.push_back(arena(), take()); }

void ParseStream::take_tree(TokenList& out) {
  // A group spans several entries, so stepping by the size of the whole tree keeps the cursor from
  // stopping inside one.
  size_t size = tree_size(TokenSlice(pos_, end_));
  out.append(arena(), TokenSlice(pos_, size));
  pos_ += size;
}

void ParseStream::take_rest(TokenList& out) {
  out.append(arena(), TokenSlice(pos_, end_));
  pos_ = end_;
}

auto ParseStream::span_here() const -> Span {
  return is_empty() ? end_span_ : pos_->span();
}

// Meant for after the contents of a group: it consumes nothing and reports the first leftover
// token.
auto ParseStream::expect_end() const -> bool {
  if (is_empty()) return true;
  fail_here("unexpected token");
  return false;
}

// `in` must not have moved since the attempt began. An error from before the attempt also makes
// the fork count as failed, so the failure check applies only when there was none.
void Speculation::commit(ParseStream& in) {
  check(!ended_, "a speculative parse ended twice");
  check(in.position() == start_, "a speculative parse committed elsewhere");
  check(had_error_ || !fork_.failed(),
        "a speculative parse that failed was committed");
  in.advance_to(fork_);
  ended_ = true;
}

void Speculation::roll_back() {
  check(!ended_, "a speculative parse ended twice");
  // The fork shares its state with the real stream, so an error from the attempt would otherwise
  // fail the whole parse. An older error is kept.
  if (!had_error_) fork_.state().error_.reset();
  ended_ = true;
}

auto detail::token_at(const ParseStream& in, size_t n) -> const Token& {
  return in.peek(n);
}

auto detail::peek_punct_at(const ParseStream& in, StringView op, size_t n)
    -> bool {
  return in.peek_punct(op, n);
}

// `element` parses one entry into `list` and returns the slot for its separator, or null on
// failure. With `close` 0 the list runs to the end of the stream; otherwise it stops before that
// character and leaves it unread. An empty list succeeds.
auto parse_separated(ParseStream& in, void* list, ListElement element,
                     char close) -> bool {
  auto at_end = [&] {
    return close == 0 ? in.is_empty() : in.peek().is_punct(close);
  };
  while (!at_end()) {
    Token* separator = element(in, list);
    if (separator == nullptr) return false;
    // The last element may go without a comma, leaving its slot untouched. In `a, b,` the final
    // comma goes into the slot of `b`, and the loop condition then ends the list.
    if (at_end()) break;
    if (!in.peek().is_punct(',')) {
      char either[] = "expected `,` or `?`";
      if (close == 0) {
        in.fail_here("expected `,`");
      } else {
        // The array's size counts the terminating null, so the third entry from the end is the `?`
        // between the last two backticks.
        either[sizeof either - 3] = close;
        in.fail_here(either);
      }
      return false;
    }
    *separator = in.take();
  }
  return true;
}

auto parse_delimited_list(ParseStream& in, Delimiter delimiter, Token& open,
                          Token& close, void* list, ListElement element)
    -> bool {
  ParseStream inner = in;
  return in.expect_group(delimiter, open, close, inner) &&
         parse_separated(inner, list, element);
}

// A hit records nothing and consumes nothing; a miss is remembered for the message.
auto Lookahead::peek_keyword(KeywordName word) -> bool {
  if (stream_.peek_keyword(word)) return true;
  record(word.text(), true);
  return false;
}

auto Lookahead::peek_punct(StringView op) -> bool {
  if (stream_.peek_punct(op)) return true;
  record(op, true);
  return false;
}

auto Lookahead::peek_ident() -> bool {
  if (stream_.peek_ident()) return true;
  expected("identifier");
  return false;
}

auto Lookahead::peek_lifetime() -> bool {
  if (stream_.peek_lifetime()) return true;
  expected("lifetime");
  return false;
}

auto Lookahead::peek_literal() -> bool {
  if (stream_.peek_literal()) return true;
  expected("literal");
  return false;
}

auto Lookahead::peek_group(Delimiter delimiter) -> bool {
  if (stream_.peek_group(delimiter)) return true;
  expected(open_delimiter_description(delimiter));
  return false;
}

namespace {

// Whether two descriptions read the same once spelled out: "`;`" recorded
// as it stands and `;` recorded for backticks count once.
auto same_spelling(StringView text, bool backticked, StringView other,
                   bool other_backticked) -> bool {
  if (backticked == other_backticked) return text == other;
  StringView plain = backticked ? other : text;
  StringView inner = backticked ? text : other;
  // "`;`" has size 3 and `;` size 1, so 3 == 1 + 2 holds and the middle is compared. The size test
  // comes first and guarantees the two characters that front, back and substr need.
  return plain.size() == inner.size() + 2 && plain.front() == '`' &&
         plain.back() == '`' && plain.substr(1, inner.size()) == inner;
}

}  // namespace

// Dropping duplicates keeps count_ right, on which the wording of the message depends ("X or Y"
// against "one of").
void Lookahead::record(StringView text, bool backticked) {
  for (size_t i = 0; i < count_; ++i) {
    if (same_spelling(expected_[i].text, expected_[i].backticked, text,
                      backticked)) {
      return;
    }
  }
  // Once the array is full, further descriptions are dropped and the message lists the earlier
  // ones.
  if (count_ < sizeof(expected_) / sizeof(expected_[0]))
    expected_[count_++] = {text, backticked};
}

// The backticks are part of the text, so it must be recorded or printed without adding more. An
// invisible group has no spelling and is described in words.
auto open_delimiter_description(Delimiter delimiter) -> StringView {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return "`(`";
    case Delimiter::Brace:
      return "`{`";
    case Delimiter::Bracket:
      return "`[`";
    case Delimiter::None:
      return "invisible group";
  }
  return "group";
}

}  // namespace syntax
