// The flat input of one call as the proc-macro layer builds it (src/bridge.rs),
// both whole and with the groups that velkan_scan_groups finds opaque left
// out, for checking that the engine's output is the same for either. Every
// token's span handle is its own (from the lexer), and each entry records
// where it stands in the whole input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi.h"
#include "bridge.h"
#include "syntax/token_stream.h"

namespace velkan::tools {

struct FlatInput {
  std::vector<VelkanToken> entries;
  // Per entry, its index in the whole input.
  std::vector<uint32_t> whole_index;
  size_t args_len = 0;
  // How many groups went over opaque inside method bodies, and how many
  // bodies of methods that are not async went over opaque whole.
  size_t opaque_in_bodies = 0;
  size_t opaque_bodies = 0;
};

namespace scanned_detail {

// src/bridge.rs's Member: what the members read so far tell of the one
// being read, to know the body of a method that is not `async`.
struct Member {
  bool fn_kw = false;
  bool async_kw = false;
  bool params = false;
  int angles = 0;
  bool after_eq = false;
  bool after_joint_minus = false;

  void read(const syntax::Token& token) {
    bool eq = false;
    bool joint_minus = false;
    switch (token.kind()) {
      case syntax::TokenKind::Ident:
        if (!token.is_raw() && token.text() == "fn") fn_kw = true;
        if (!token.is_raw() && token.text() == "async") async_kw = true;
        break;
      case syntax::TokenKind::Punct:
        if (token.ch() == ';') {
          *this = Member();
          return;
        }
        if (token.ch() == '<') ++angles;
        if (token.ch() == '>' && !after_joint_minus) --angles;
        eq = token.ch() == '=';
        joint_minus =
            token.ch() == '-' && token.spacing() == syntax::Spacing::Joint;
        break;
      case syntax::TokenKind::Open:
        if (token.delimiter() == syntax::Delimiter::Parenthesis && fn_kw) {
          params = true;
        }
        if (token.delimiter() == syntax::Delimiter::None) async_kw = true;
        break;
      default:
        break;
    }
    after_eq = eq;
    after_joint_minus = joint_minus;
  }

  auto body() -> bool {
    const bool is_body = fn_kw && params && angles == 0 && !after_eq;
    const bool opaque = is_body && !async_kw;
    if (is_body) {
      *this = Member();
    } else {
      after_eq = false;
      after_joint_minus = false;
    }
    return opaque;
  }
};

class Builder {
 public:
  explicit Builder(syntax::TokenSlice all) : all_(all) {}

  // The tree at `at` whole; returns the index after it.
  auto push_whole(size_t at) -> size_t {
    const size_t end = at + syntax::tree_size(all_.subspan(at));
    for (size_t i = at; i < end; ++i) push_entry(i);
    return end;
  }

  // The group at `at` without its contents.
  auto push_opaque(size_t at) -> size_t {
    const size_t open = input.entries.size();
    push_entry(at);
    input.entries[open].flags = VELKAN_FLAG_OPAQUE;
    input.entries[open].inner_len = 0;
    const size_t close = at + 1 + all_[at].inner_size();
    push_entry(close);
    return close + 1;
  }

  // The item's body as src/bridge.rs's push_body sends it.
  void push_body(size_t at) {
    const size_t close = at + 1 + all_[at].inner_size();
    bool may_hold_async_fn = false;
    for (size_t i = at + 1; i < close;
         i += syntax::tree_size(all_.subspan(i))) {
      if (all_[i].is_keyword("async") ||
          all_[i].is_open(syntax::Delimiter::None)) {
        may_hold_async_fn = true;
      }
    }
    if (!may_hold_async_fn) {
      push_opaque(at);
      return;
    }
    const size_t open = input.entries.size();
    push_entry(at);
    size_t i = at + 1;
    Member member;
    while (i < close) {
      if (all_[i].is_open(syntax::Delimiter::Brace)) {
        if (member.body()) {
          ++input.opaque_bodies;
          i = push_opaque(i);
        } else {
          i = push_scanned(i);
        }
      } else {
        member.read(all_[i]);
        i = push_whole(i);
      }
    }
    push_entry(close);
    input.entries[open].inner_len =
        static_cast<uint32_t>(input.entries.size() - open - 2);
  }

  FlatInput input;

 private:
  // A brace group of the body as push_scanned sends it; whole where the
  // scan fails or parts from the tokens.
  auto push_scanned(size_t at) -> size_t {
    const size_t end = at + syntax::tree_size(all_.subspan(at));
    const syntax::String text = syntax::to_string(all_.subspan(at, end - at));
    std::vector<uint32_t> words(text.size() + 1);
    size_t entries = 0;
    const size_t count = velkan_scan_groups(
        text.data(), text.size(), words.data(), words.size(), &entries);
    if (count == VELKAN_SCAN_FAILED || count == 0 ||
        (words[0] & VELKAN_SCAN_DELIMITER_MASK) != VELKAN_DELIMITER_BRACE) {
      return push_whole(at);
    }
    words.resize(count);
    const FlatInput saved = input;
    size_t word = 1;
    const size_t body_open = input.entries.size();
    std::vector<size_t> opens{body_open};
    push_entry(at);
    size_t i = at + 1;
    bool parted = false;
    while (i < end && !parted) {
      const syntax::Token& token = all_[i];
      if (token.kind() == syntax::TokenKind::Close) {
        input.entries[opens.back()].inner_len =
            static_cast<uint32_t>(input.entries.size() - opens.back() - 1);
        opens.pop_back();
        push_entry(i++);
        continue;
      }
      if (token.kind() != syntax::TokenKind::Open) {
        push_entry(i++);
        continue;
      }
      if (word >= words.size() || token.is_open(syntax::Delimiter::None) ||
          (words[word] & VELKAN_SCAN_DELIMITER_MASK) !=
              bridge::encode_delimiter(token.delimiter())) {
        parted = true;
        break;
      }
      const uint32_t found = words[word++];
      if ((found & VELKAN_SCAN_OPAQUE) != 0) {
        word += found >> VELKAN_SCAN_INSIDE_SHIFT;
        ++input.opaque_in_bodies;
        i = push_opaque(i);
        continue;
      }
      opens.push_back(input.entries.size());
      push_entry(i++);
    }
    if (parted || word != words.size() ||
        input.entries.size() - body_open != entries) {
      input = saved;
      return push_whole(at);
    }
    return end;
  }

  void push_entry(size_t at) {
    const syntax::Token& token = all_[at];
    VelkanToken entry{};
    entry.span = token.span().handle();
    switch (token.kind()) {
      case syntax::TokenKind::Ident:
      case syntax::TokenKind::Literal: {
        entry.kind = token.kind() == syntax::TokenKind::Ident
                         ? VELKAN_KIND_IDENT
                         : VELKAN_KIND_LITERAL;
        const syntax::StringView text = token.text();
        entry.text = text.data();
        entry.text_len = static_cast<uint32_t>(text.size());
        entry.flags = token.is_raw() ? VELKAN_FLAG_RAW : 0;
        break;
      }
      case syntax::TokenKind::Punct:
        entry.kind = VELKAN_KIND_PUNCT;
        entry.value = static_cast<uint8_t>(token.ch());
        entry.flags =
            token.spacing() == syntax::Spacing::Joint ? VELKAN_FLAG_JOINT : 0;
        break;
      case syntax::TokenKind::Open:
        entry.kind = VELKAN_KIND_OPEN;
        entry.value = bridge::encode_delimiter(token.delimiter());
        entry.open_span = token.open_span().handle();
        entry.inner_len = token.inner_size();
        break;
      case syntax::TokenKind::Close:
        entry.kind = VELKAN_KIND_CLOSE;
        entry.value = bridge::encode_delimiter(token.delimiter());
        break;
      case syntax::TokenKind::Absent:
        return;
    }
    input.entries.push_back(entry);
    input.whole_index.push_back(static_cast<uint32_t>(at));
  }

  syntax::TokenSlice all_;
};

}  // namespace scanned_detail

// `item` with `async` before every `fn` at the top level of its body (the
// last tree, a brace group) that has none, or before every other one
// (`every_other`): checks on real code then see the bodies the macro reads,
// and beside them the bodies of methods it does not rewrite.
[[nodiscard]] inline auto with_async_methods(syntax::TokenSlice item,
                                             bool every_other = false)
    -> syntax::TokenStream {
  syntax::TokenStream out;
  size_t body = item.size();
  for (size_t i = 0; i < item.size(); i += syntax::tree_size(item.subspan(i))) {
    if (item[i].is_open(syntax::Delimiter::Brace)) body = i;
  }
  const size_t body_end =
      body < item.size() ? body + 1 + item[body].inner_size() : body;
  size_t depth = 0;  // the groups open around the token
  size_t methods = 0;
  for (size_t i = 0; i < item.size(); ++i) {
    const syntax::Token& token = item[i];
    const bool member = body < i && i < body_end && depth == 1 &&
                        token.is_keyword("fn") &&
                        !item[i - 1].is_keyword("async");
    if (member && (!every_other || methods++ % 2 == 0)) {
      out.push(syntax::Token::ident("async", token.span()));
    }
    switch (token.kind()) {
      case syntax::TokenKind::Open:
        ++depth;
        out.open_group(token);
        break;
      case syntax::TokenKind::Close:
        --depth;
        out.close_group(token);
        break;
      default:
        out.push(token);
    }
  }
  return out;
}

// `args` then `item`, whole (`scanned` false) or as the proc-macro layer
// sends them (the item's body opaque, or its brace groups scanned).
[[nodiscard]] inline auto flat_input(syntax::TokenSlice args,
                                     syntax::TokenSlice item, bool scanned)
    -> FlatInput {
  syntax::TokenStream all;
  all.append(args);
  all.append(item);
  // The texts and spans stay the caller's: only the layout is new.
  scanned_detail::Builder builder(all.entries());
  size_t i = 0;
  while (i < args.size()) i = builder.push_whole(i);
  builder.input.args_len = builder.input.entries.size();
  while (i < all.size()) {
    const size_t next = i + syntax::tree_size(all.entries().subspan(i));
    if (scanned && next == all.size() &&
        all.entries()[i].is_open(syntax::Delimiter::Brace)) {
      builder.push_body(i);
    } else {
      builder.push_whole(i);
    }
    i = next;
  }
  return builder.input;
}

// An empty string when the item holds an invisible group (whose fragments
// the engine parenthesizes only where it reads them), when the whole input
// expands to errors, or when the engine's outputs for the whole input and
// for the scanned input are the same (reuse records naming the same
// tokens); otherwise where they part. An output Open's length only sizes
// the host's buffer: it counts what the engine saw inside.
[[nodiscard]] inline auto scanned_output_difference(syntax::TokenSlice args,
                                                    syntax::TokenSlice item,
                                                    size_t& opaque,
                                                    size_t* bodies = nullptr)
    -> std::string {
  for (const syntax::Token& token : item) {
    if (token.is_open(syntax::Delimiter::None)) return {};
  }
  const FlatInput whole = flat_input(args, item, false);
  const FlatInput scanned = flat_input(args, item, true);
  opaque += scanned.opaque_in_bodies;
  if (bodies != nullptr) *bodies += scanned.opaque_bodies;
  const FlatInput* inputs[] = {&whole, &scanned};
  VelkanOutput outputs[2];
  for (int k = 0; k < 2; ++k) {
    const VelkanCall c{VELKAN_ABI_VERSION, inputs[k]->entries.data(),
                       inputs[k]->args_len,
                       inputs[k]->entries.size() - inputs[k]->args_len};
    if (velkan_expand(&c, &outputs[k]) != VELKAN_OK) {
      std::string message(outputs[k].message, outputs[k].message_len);
      velkan_output_free(&outputs[0]);
      if (k == 1) velkan_output_free(&outputs[1]);
      return (k == 0 ? "whole input: " : "scanned input: ") + message;
    }
  }
  // An error the engine reports from inside a group the layer does not
  // show it goes unreported (the compiler reports it on the output), and
  // one after it may show instead.
  auto is_error = [](const VelkanOutput& out) {
    return out.len > 5 && out.entries[2].kind == VELKAN_KIND_IDENT &&
           std::string_view(out.entries[2].text, out.entries[2].text_len) ==
               "core" &&
           out.entries[5].kind == VELKAN_KIND_IDENT &&
           std::string_view(out.entries[5].text, out.entries[5].text_len) ==
               "compile_error";
  };
  std::string parted;
  if (is_error(outputs[0])) {
    velkan_output_free(&outputs[0]);
    velkan_output_free(&outputs[1]);
    return parted;
  }
  if (outputs[0].len != outputs[1].len) {
    parted = "lengths " + std::to_string(outputs[0].len) + " and " +
             std::to_string(outputs[1].len);
  }
  for (size_t i = 0; parted.empty() && i < outputs[0].len; ++i) {
    const VelkanToken& a = outputs[0].entries[i];
    const VelkanToken& b = outputs[1].entries[i];
    const bool same =
        a.kind == b.kind && a.value == b.value && a.flags == b.flags &&
        a.span == b.span && a.open_span == b.open_span &&
        std::string_view(a.text, a.text_len) ==
            std::string_view(b.text, b.text_len) &&
        (a.kind == VELKAN_KIND_REUSE ? whole.whole_index[a.input_index] ==
                                           scanned.whole_index[b.input_index]
                                     : a.input_index == b.input_index);
    if (!same) {
      parted = "entry " + std::to_string(i) + ": kinds " +
               std::to_string(a.kind) + " and " + std::to_string(b.kind) +
               ", " + std::string(a.text, a.text_len) + " and " +
               std::string(b.text, b.text_len);
    }
  }
  velkan_output_free(&outputs[0]);
  velkan_output_free(&outputs[1]);
  return parted;
}

}  // namespace velkan::tools
