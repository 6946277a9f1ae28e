// The engine side of the token bridge: decoding the flat input, encoding
// results with reuse records, and the guarded call.
#include "bridge.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using syntax::kNoOrigin;
using syntax::Span;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenSlice;
using syntax::TokenStream;

// Builds flat input the way the proc-macro layer does: every token gets the
// next span handle, groups get three (whole, open, close).
class InputBuilder {
 public:
  auto ident(const char* text, bool raw = false) -> InputBuilder& {
    return leaf(VELKAN_KIND_IDENT, text, 0, raw ? VELKAN_FLAG_RAW : 0);
  }
  auto punct(char ch, bool joint = false) -> InputBuilder& {
    return leaf(VELKAN_KIND_PUNCT, nullptr, static_cast<uint8_t>(ch),
                joint ? VELKAN_FLAG_JOINT : 0);
  }
  auto literal(const char* text) -> InputBuilder& {
    return leaf(VELKAN_KIND_LITERAL, text, 0, 0);
  }
  auto open(uint8_t delimiter) -> InputBuilder& {
    VelkanToken entry{};
    entry.kind = VELKAN_KIND_OPEN;
    entry.value = delimiter;
    entry.span = next_span_++;
    entry.open_span = next_span_++;
    open_.push_back(entries_.size());
    entries_.push_back(entry);
    return *this;
  }
  auto close() -> InputBuilder& {
    const size_t open = open_.back();
    open_.pop_back();
    entries_[open].inner_len =
        static_cast<uint32_t>(entries_.size() - open - 1);
    VelkanToken entry{};
    entry.kind = VELKAN_KIND_CLOSE;
    entry.value = entries_[open].value;
    entry.span = next_span_++;
    entries_.push_back(entry);
    return *this;
  }
  // Ends the arguments: what follows is the item.
  auto item() -> InputBuilder& {
    args_len_ = entries_.size();
    return *this;
  }

  [[nodiscard]] auto entries() -> std::vector<VelkanToken>& { return entries_; }
  [[nodiscard]] auto call() const -> VelkanCall {
    return {VELKAN_ABI_VERSION, entries_.data(), args_len_,
            entries_.size() - args_len_};
  }

 private:
  auto leaf(uint8_t kind, const char* text, uint8_t value, uint8_t flags)
      -> InputBuilder& {
    VelkanToken entry{};
    entry.kind = kind;
    entry.value = value;
    entry.flags = flags;
    entry.span = next_span_++;
    if (text != nullptr) {
      entry.text = text;
      entry.text_len =
          static_cast<uint32_t>(std::char_traits<char>::length(text));
    }
    entries_.push_back(entry);
    return *this;
  }

  std::vector<VelkanToken> entries_;
  std::vector<size_t> open_;
  size_t args_len_ = 0;
  uint32_t next_span_ = Span::kFirstHostHandle;
};

// `? Send` then `fn r#f<'a>(x: u8) { "s" [] }`.
auto sample() -> InputBuilder {
  InputBuilder input;
  input.punct('?').ident("Send").item();
  input.ident("fn")
      .ident("f", /*raw=*/true)
      .punct('<')
      .punct('\'', true)
      .ident("a")
      .punct('>');
  input.open(VELKAN_DELIMITER_PARENTHESIS)
      .ident("x")
      .punct(':')
      .ident("u8")
      .close();
  input.open(VELKAN_DELIMITER_BRACE)
      .literal("\"s\"")
      .open(VELKAN_DELIMITER_BRACKET)
      .close()
      .close();
  return input;
}

auto decoded(const VelkanCall& call) -> TokenStream {
  TokenStream stream;
  const std::string error = velkan::bridge::decode(call, stream);
  EXPECT_EQ(error, "");
  return stream;
}

auto fresh_copy(TokenSlice tokens) -> TokenStream {
  TokenStream copy;
  copy.append(tokens);
  for (Token& token : copy.mutable_entries()) token.set_origin(kNoOrigin);
  return copy;
}

auto same_entry(const VelkanToken& a, const VelkanToken& b) -> bool {
  return a.kind == b.kind && a.value == b.value && a.flags == b.flags &&
         a.span == b.span && a.open_span == b.open_span &&
         a.inner_len == b.inner_len &&
         std::string_view(a.text, a.text_len) ==
             std::string_view(b.text, b.text_len);
}

// What the encoded entries are, compactly: R3 reuses input entry 3, P2
// repeats encoded entry 2, O and C open and close groups (O* one that is
// repeated), [ and ] frame a run, anything else is a token built anew.
auto shape(syntax::Slice<const VelkanToken> entries) -> std::string {
  std::string out;
  for (const VelkanToken& entry : entries) {
    if (!out.empty()) out += ' ';
    switch (entry.kind) {
      case VELKAN_KIND_REUSE:
        out += 'R';
        out += std::to_string(entry.input_index);
        break;
      case VELKAN_KIND_REPEAT:
        out += "P" + std::to_string(entry.input_index);
        break;
      case VELKAN_KIND_OPEN:
        out += (entry.flags & VELKAN_FLAG_KEEP) != 0 ? "O*" : "O";
        break;
      case VELKAN_KIND_CLOSE:
        out += "C";
        break;
      case VELKAN_KIND_RUN:
        out += "[";
        break;
      case VELKAN_KIND_RUN_END:
        out += "]";
        break;
      case VELKAN_KIND_PUNCT:
        out += static_cast<char>(entry.value);
        break;
      default:
        out += std::string_view(entry.text, entry.text_len);
        break;
    }
  }
  return out;
}

TEST(BridgeTest, DecodeNumbersArgumentsAndItemAsOneInput) {
  InputBuilder input = sample();
  const TokenStream stream = decoded(input.call());
  ASSERT_EQ(stream.size(), input.entries().size());
  for (size_t i = 0; i < stream.size(); ++i) {
    EXPECT_EQ(stream.entries()[i].origin(), i) << "entry " << i;
    EXPECT_EQ(stream.entries()[i].span().handle(), input.entries()[i].span)
        << "entry " << i;
  }
  EXPECT_EQ(syntax::to_string(stream),
            "? Send fn r#f < 'a > (x : u8) { \"s\" [] }");
  EXPECT_EQ(stream.entries()[3].is_raw(), true);
  EXPECT_EQ(stream.entries()[5].spacing(), syntax::Spacing::Joint);
  EXPECT_EQ(stream.entries()[8].inner_size(), 3u);
  EXPECT_EQ(stream.entries()[8].open_span().handle(),
            input.entries()[8].open_span);
}

TEST(BridgeTest, EncodeOfFreshTokensRestoresTheInput) {
  InputBuilder input = sample();
  const TokenStream stream = decoded(input.call());
  const TokenStream copy = fresh_copy(stream.entries());
  const auto encoded = velkan::bridge::encode(copy.entries(), stream.entries());
  ASSERT_EQ(encoded.size(), input.entries().size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    EXPECT_TRUE(same_entry(encoded[i], input.entries()[i])) << "entry " << i;
  }
}

TEST(BridgeTest, ReuseRecordsCoverUnchangedTreesAndWholeGroups) {
  InputBuilder input = sample();
  const TokenStream stream = decoded(input.call());
  const TokenSlice all = stream.entries();
  const TokenSlice item = all.subspan(2);
  struct Case {
    const char* name;
    TokenStream output;
    const char* shape;
  };
  std::vector<Case> cases;
  {
    TokenStream out;
    out.append(item);
    cases.push_back(
        {"unchanged item", std::move(out), "R2 R3 R4 R5 R6 R7 R8 R13"});
  }
  {
    // One identifier inside the parentheses renamed: that group is rebuilt
    // around reused tokens, the nested bracket group is reused whole.
    TokenStream out;
    out.append(item);
    Token& x = out.mutable_entries()[7];
    x = Token::ident("y", x.span());
    cases.push_back(
        {"renamed", std::move(out), "R2 R3 R4 R5 R6 R7 O y R10 R11 C R13"});
  }
  {
    // Same token, new spacing or span: built anew.
    TokenStream out;
    out.append(all.subspan(0, 2));
    out.mutable_entries()[0].set_spacing(syntax::Spacing::Joint);
    out.mutable_entries()[1].set_span(Span::call_site());
    cases.push_back({"respaced and respanned", std::move(out), "? Send"});
  }
  {
    // Reordered entries inside a group: the leaves are still reused, the
    // group is not.
    TokenStream out;
    out.open_group(all[8]);
    out.push(all[11]);
    out.push(all[10]);
    out.push(all[9]);
    out.close_group(all[12]);
    cases.push_back({"reordered", std::move(out), "O R11 R10 R9 C"});
  }
  {
    // A group copied twice and a new group around reused tokens.
    TokenStream out;
    out.append(all.subspan(13, 5));
    out.append(all.subspan(13, 5));
    out.push_group(syntax::Delimiter::None, Span::call_site(),
                   all.subspan(0, 2));
    cases.push_back({"copies", std::move(out), "R13 R13 O R0 R1 C"});
  }
  {
    // Groups built anew, twice with the same tokens and spans: the copies
    // repeat the first (kept) group, a nested one too. Another span, or a
    // token reused in one copy only, makes a different group.
    TokenStream out;
    const Span here = Span::call_site();
    const auto bracketed = [&] {
      out.open_group(syntax::Delimiter::Bracket, here, here);
      out.push(Token::ident("a", here));
      out.open_group(syntax::Delimiter::Parenthesis, here, here);
      out.push(Token::ident("b", here));
      out.close_group(here);
      out.close_group(here);
    };
    bracketed();
    bracketed();
    out.open_group(syntax::Delimiter::Parenthesis, here, here);
    out.push(Token::ident("b", here));
    out.close_group(here);
    out.open_group(syntax::Delimiter::Parenthesis, all[9].span(), here);
    out.push(Token::ident("b", here));
    out.close_group(here);
    Token fresh_x = all[9];
    fresh_x.set_origin(kNoOrigin);
    for (const Token& x : {all[9], fresh_x}) {
      out.open_group(syntax::Delimiter::Parenthesis, here, here);
      out.push(x);
      out.close_group(here);
    }
    cases.push_back(
        {"repeated", std::move(out), "O* a O* b C C P0 P2 O b C O R9 C O x C"});
  }
  {
    // Runs of three or more entries built anew between reused tokens: the
    // first copy is framed, later copies repeat it, in groups too. A run
    // at other spans, or of two entries, is built each time.
    TokenStream out;
    const Span here = Span::call_site();
    const auto run = [&](Span span) {
      out.push(Token::punct(':', syntax::Spacing::Joint, span));
      out.push(Token::punct(':', syntax::Spacing::Alone, span));
      out.push(Token::ident("core", span));
    };
    run(here);
    out.push(all[3]);
    run(here);
    out.push(all[3]);
    run(all[9].span());
    out.open_group(all[8]);
    out.push(all[9]);
    run(here);
    out.close_group(all[12]);
    for (int copy = 0; copy < 2; ++copy) {
      out.push(all[4]);
      out.push(Token::ident("a", here));
      out.push(Token::ident("b", here));
    }
    cases.push_back({"runs", std::move(out),
                     "[ : : core ] R3 P0 R3 : : core O R9 P0 C R4 a b R4 a b"});
  }
  {
    // A token built anew at a user's token differs from method to method:
    // the run of fixed tokens before it still repeats.
    TokenStream out;
    const Span here = Span::call_site();
    for (int copy = 0; copy < 2; ++copy) {
      out.push(Token::punct(':', syntax::Spacing::Joint, here));
      out.push(Token::punct(':', syntax::Spacing::Alone, here));
      out.push(Token::ident("core", here));
      out.push(Token::ident("x", all[9 + copy].span()));
      out.push(all[4]);
    }
    cases.push_back({"runs before located tokens", std::move(out),
                     "[ : : core ] x R4 P0 x R4"});
  }
  {
    // A run right after a group that holds one, found after the runs
    // inside it, still repeats the first in output order; a run goes on
    // through a group built anew.
    TokenStream out;
    const Span here = Span::call_site();
    const auto run = [&] {
      out.push(Token::punct(':', syntax::Spacing::Joint, here));
      out.push(Token::punct(':', syntax::Spacing::Alone, here));
      out.push(Token::ident("core", here));
    };
    out.open_group(all[8]);
    out.push(all[9]);
    run();
    out.close_group(all[12]);
    run();
    out.push(all[3]);
    run();
    for (int copy = 0; copy < 2; ++copy) {
      out.push(all[4]);
      out.push(Token::ident("a", here));
      out.push_group(syntax::Delimiter::Parenthesis, here, {});
    }
    cases.push_back({"runs around groups", std::move(out),
                     "O R9 [ : : core ] C P2 R3 P2 R4 [ a O C ] R4 P12"});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(shape(velkan::bridge::encode(c.output.entries(), all)), c.shape)
        << c.name;
  }
}

TEST(BridgeTest, MalformedInputIsRefused) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<VelkanToken>&, VelkanCall&);
  };
  const Case cases[] = {
      {"unknown kind", [](auto& e, auto&) { e[0].kind = 99; }},
      {"reuse in input", [](auto& e, auto&) { e[0].kind = VELKAN_KIND_REUSE; }},
      {"empty identifier", [](auto& e, auto&) { e[1].text_len = 0; }},
      {"text without pointer", [](auto& e, auto&) { e[1].text = nullptr; }},
      {"unknown delimiter",
       [](auto& e, auto&) {
         e[8].value = 7;
         e[12].value = 7;
       }},
      {"mismatched delimiter",
       [](auto& e, auto&) { e[12].value = VELKAN_DELIMITER_BRACKET; }},
      {"wrong group length", [](auto& e, auto&) { e[8].inner_len = 2; }},
      {"opaque group with contents",
       [](auto& e, auto&) { e[8].flags = VELKAN_FLAG_OPAQUE; }},
      {"close without open",
       [](auto& e, auto&) {
         e[8].kind = VELKAN_KIND_IDENT;
         e[8].text = "x";
         e[8].text_len = 1;
       }},
      {"unclosed group", [](auto&, auto& call) { call.item_len -= 1; }},
      {"arguments end inside a group",
       [](auto&, auto& call) {
         call.args_len = 9;
         call.item_len -= 7;
       }},
  };
  for (const Case& c : cases) {
    InputBuilder input = sample();
    VelkanCall call = input.call();
    c.damage(input.entries(), call);
    TokenStream stream;
    EXPECT_NE(velkan::bridge::decode(call, stream), "") << c.name;
  }
}

auto throws_bad_alloc(const void*, TokenSlice, TokenSlice, syntax::Arena&)
    -> TokenStream {
  throw std::bad_alloc();
}
auto throws_runtime_error(const void*, TokenSlice, TokenSlice, syntax::Arena&)
    -> TokenStream {
  throw std::runtime_error("broken");
}
auto echoes_item(const void*, TokenSlice, TokenSlice item, syntax::Arena&)
    -> TokenStream {
  TokenStream out;
  out.append(item);
  return out;
}

auto message(const VelkanOutput& out) -> std::string {
  return std::string(out.message, out.message_len);
}

TEST(BridgeTest, CallsFailAsValues) {
  InputBuilder input = sample();
  VelkanCall call = input.call();
  VelkanOutput out;

  EXPECT_EQ(velkan::bridge::run_call(&call, &out, echoes_item, nullptr),
            VELKAN_OK);
  EXPECT_EQ(shape({out.entries, out.entries + out.len}),
            "R2 R3 R4 R5 R6 R7 R8 R13");
  velkan_output_free(&out);
  EXPECT_EQ(out.owner, nullptr);
  EXPECT_EQ(out.entries, nullptr);

  EXPECT_EQ(velkan::bridge::run_call(&call, &out, throws_bad_alloc, nullptr),
            VELKAN_ERROR_INTERNAL);
  EXPECT_EQ(message(out), "out of memory");
  velkan_output_free(&out);

  EXPECT_EQ(
      velkan::bridge::run_call(&call, &out, throws_runtime_error, nullptr),
      VELKAN_ERROR_INTERNAL);
  EXPECT_EQ(message(out), "broken");
  velkan_output_free(&out);

  input.entries()[12].value = VELKAN_DELIMITER_BRACE;
  EXPECT_EQ(velkan::bridge::run_call(&call, &out, echoes_item, nullptr),
            VELKAN_ERROR_INPUT);
  EXPECT_NE(message(out).find("input entry 12"), std::string::npos)
      << message(out);
  velkan_output_free(&out);

  call.abi_version = VELKAN_ABI_VERSION + 1;
  EXPECT_EQ(velkan_expand(&call, &out), VELKAN_ERROR_VERSION);
  EXPECT_NE(message(out), "");
  velkan_output_free(&out);
  EXPECT_EQ(velkan_abi_version(), VELKAN_ABI_VERSION);
}

}  // namespace
