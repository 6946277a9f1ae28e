// The two changes that parsing and printing make to a file's tokens: the
// printer writes the lifetime parameters of a generic parameter list first
// (`struct P<T, 'a>;` prints as `struct P<'a, T>;`), and the parser keeps
// no invisible group around a lifetime or around an associated item of a
// trait or impl that it reads out of a fragment (they read the same
// without): such a group, which no node holds, is gone. The round-trip checks
// of parse_fuzz compare against these expectations, derived from the lexed
// tokens and the tree's own fields, so that any other difference still fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "syntax/node_table.h"
#include "syntax/print.h"
#include "syntax/token_stream.h"
#include "syntax/tree.h"
#include "syntax/visit.h"

namespace velkan::fuzz {

namespace detail {

inline auto is_lifetime_param(const syntax::GenericParam* param) -> bool {
  return param->kind == syntax::NodeKind::LifetimeParam;
}

// A lifetime parameter after a type or const parameter.
inline auto needs_reordering(const syntax::Generics& generics) -> bool {
  const auto& pairs = generics.params.pairs;
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (is_lifetime_param(pairs[i].value) &&
        !is_lifetime_param(pairs[i - 1].value)) {
      return true;
    }
  }
  return false;
}

class CollectReordered : public syntax::VisitorMut {
 public:
  std::vector<syntax::Generics*> found;

  // The span of the first token of every associated item.
  std::unordered_set<uint32_t> associated_items;

  void visit_generics(syntax::Generics& node) override {
    if (node.lt.present() && needs_reordering(node)) found.push_back(&node);
    syntax::walk(*this, node);
  }
  void visit_item_trait(syntax::ItemTrait& node) override {
    note_items(node.items);
    syntax::walk(*this, node);
  }
  void visit_item_impl(syntax::ItemImpl& node) override {
    note_items(node.items);
    syntax::walk(*this, node);
  }

 private:
  void note_items(const syntax::ItemList& items) {
    for (const syntax::Item* item : items) {
      syntax::TokenStream tokens;
      syntax::print(*item, tokens);
      if (!tokens.empty()) {
        associated_items.insert(tokens.entries()[0].span().handle());
      }
    }
  }
};

// The spans of the open delimiters of every invisible group that a node of
// the tree holds, as a field or among raw tokens. Recursive: fuzz inputs
// are small.
inline void collect_kept_groups(const syntax::Node& node,
                                std::unordered_set<uint32_t>& kept);

inline void collect_kept_groups_in(const syntax::FieldInfo& field,
                                   syntax::FieldKind kind,
                                   const unsigned char* at,
                                   std::unordered_set<uint32_t>& kept) {
  auto keep = [&](const syntax::Token& token) {
    if (token.is_open(syntax::Delimiter::None)) {
      kept.insert(token.span().handle());
    }
  };
  switch (kind) {
    case syntax::FieldKind::Token:
      keep(*reinterpret_cast<const syntax::Token*>(at));
      return;
    case syntax::FieldKind::TokenList:
      for (const syntax::Token& token :
           *reinterpret_cast<const syntax::TokenList*>(at)) {
        keep(token);
      }
      return;
    case syntax::FieldKind::Slot:
    case syntax::FieldKind::Child:
      if (const syntax::Node* child = syntax::node_at(at)) {
        collect_kept_groups(*child, kept);
      }
      return;
    case syntax::FieldKind::List:
    case syntax::FieldKind::Punctuated: {
      syntax::ListElements list = syntax::list_elements(field, at);
      for (uint32_t i = 0; i < list.size; ++i) {
        collect_kept_groups_in(field, field.element,
                               list.data + i * field.stride, kept);
      }
      return;
    }
    default:
      return;
  }
}

inline void collect_kept_groups(const syntax::Node& node,
                                std::unordered_set<uint32_t>& kept) {
  const unsigned char* bytes = syntax::bytes_of(node);
  for (const syntax::FieldInfo* field = syntax::node_info(node.kind).fields;
       field->kind != syntax::FieldKind::End; ++field) {
    collect_kept_groups_in(*field, field->kind, bytes + field->offset, kept);
  }
}

// One parameter of a list, as positions in the lexed stream: its tokens
// [begin, end) and its separator (`sep`, or none).
struct ParamRange {
  size_t begin = 0;
  size_t end = 0;
  std::optional<size_t> sep;
  bool lifetime = false;
};

struct ReorderedList {
  std::vector<ParamRange> params;
  size_t gt = 0;  // position of the closing `>`
};

class ExpectedPrinter {
 public:
  explicit ExpectedPrinter(syntax::TokenSlice lexed) : lexed_(lexed) {
    for (size_t i = 0; i < lexed.size(); ++i) {
      position_[lexed[i].span().handle()] = i;
    }
  }

  // False when a token of the list is not in the lexed stream, which a
  // parsed tree never does.
  auto add(const syntax::Generics& generics) -> bool {
    auto lt = position(generics.lt);
    auto gt = position(generics.gt);
    if (!lt || !gt) return false;
    ReorderedList list{.params = {}, .gt = *gt};
    size_t begin = *lt + 1;
    for (const auto& pair : generics.params.pairs) {
      ParamRange range{.begin = begin,
                       .end = *gt,
                       .sep = std::nullopt,
                       .lifetime = is_lifetime_param(pair.value)};
      if (pair.sep.present()) {
        range.sep = position(pair.sep);
        if (!range.sep) return false;
        range.end = *range.sep;
        begin = *range.sep + 1;
      }
      list.params.push_back(range);
    }
    lists_[*lt] = std::move(list);
    return true;
  }

  void drop_groups(std::unordered_set<uint32_t> kept,
                   std::unordered_set<uint32_t> associated_items) {
    kept_groups_ = std::move(kept);
    associated_items_ = std::move(associated_items);
  }

  void emit(size_t begin, size_t end, syntax::TokenStream& out) const {
    for (size_t i = begin; i < end; ++i) {
      const syntax::Token& token = lexed_[i];
      auto list = lists_.find(i);
      if (is_dropped_group(i)) {
        emit(i + 1, i + 1 + token.inner_size(), out);
        i += token.inner_size() + 1;
      } else if (list != lists_.end()) {
        out.push(token);
        emit_reordered(list->second, out);
        i = list->second.gt;
        out.push(lexed_[i]);
      } else if (token.kind() == syntax::TokenKind::Open) {
        out.open_group(token);
      } else if (token.kind() == syntax::TokenKind::Close) {
        out.close_group(token);
      } else {
        out.push(token);
      }
    }
  }

 private:
  // An invisible group at `i`, which no node holds, around exactly a
  // lifetime or an associated item.
  auto is_dropped_group(size_t i) const -> bool {
    const syntax::Token& open = lexed_[i];
    if (!open.is_open(syntax::Delimiter::None) || open.inner_size() == 0 ||
        kept_groups_.contains(open.span().handle())) {
      return false;
    }
    bool lifetime = open.inner_size() == 2 && lexed_[i + 1].is_punct('\'') &&
                    lexed_[i + 2].kind() == syntax::TokenKind::Ident;
    if (lifetime) return true;
    // The item starts at the first token inside, or at a group nested
    // there that the item keeps.
    for (size_t j = i + 1;; ++j) {
      if (associated_items_.contains(lexed_[j].span().handle())) return true;
      if (!lexed_[j].is_open(syntax::Delimiter::None) ||
          lexed_[j].inner_size() == 0) {
        return false;
      }
    }
  }

  auto position(const syntax::Token& token) const -> std::optional<size_t> {
    auto found = position_.find(token.span().handle());
    if (found == position_.end()) return std::nullopt;
    return found->second;
  }

  // Lifetimes first, then the rest, each group in list order. Every
  // parameter but the last printed keeps its own separator, or gets a new
  // `,` at the call site; the last printed gets the list's trailing one.
  void emit_reordered(const ReorderedList& list,
                      syntax::TokenStream& out) const {
    std::vector<const ParamRange*> order;
    for (const ParamRange& p : list.params) {
      if (p.lifetime) order.push_back(&p);
    }
    for (const ParamRange& p : list.params) {
      if (!p.lifetime) order.push_back(&p);
    }
    for (size_t k = 0; k < order.size(); ++k) {
      const ParamRange& p = *order[k];
      emit(p.begin, p.end, out);
      if (k + 1 < order.size()) {
        if (p.sep) {
          out.push(lexed_[*p.sep]);
        } else {
          out.push(syntax::Token::punct(',', syntax::Spacing::Alone,
                                        syntax::Span::call_site()));
        }
      } else if (list.params.back().sep) {
        out.push(lexed_[*list.params.back().sep]);
      }
    }
  }

  syntax::TokenSlice lexed_;
  std::unordered_map<uint32_t, size_t> position_;
  std::unordered_map<size_t, ReorderedList> lists_;
  std::unordered_set<uint32_t> kept_groups_;
  std::unordered_set<uint32_t> associated_items_;
};

}  // namespace detail

// The tokens `file` must print as: `lexed` (the tokens it was parsed from)
// with every generic parameter list in printing order and without the
// invisible groups around lifetimes that the tree did not keep. Nothing when
// the tree holds a list whose tokens are not all in `lexed`.
[[nodiscard]] inline auto expected_print(syntax::TokenSlice lexed,
                                         syntax::File& file)
    -> std::optional<syntax::TokenStream> {
  detail::CollectReordered collect;
  collect.visit_file(file);
  detail::ExpectedPrinter printer(lexed);
  for (const syntax::Generics* generics : collect.found) {
    if (!printer.add(*generics)) return std::nullopt;
  }
  std::unordered_set<uint32_t> kept;
  detail::collect_kept_groups(file, kept);
  printer.drop_groups(std::move(kept), std::move(collect.associated_items));
  syntax::TokenStream out;
  printer.emit(0, lexed.size(), out);
  return out;
}

// Puts the parameters of every generic parameter list of `file` in printing
// order, separators left in place: the tree that parsing the printed tokens
// gives back, as far as the dump shows it.
inline void put_params_in_printing_order(syntax::File& file) {
  detail::CollectReordered collect;
  collect.visit_file(file);
  for (syntax::Generics* generics : collect.found) {
    std::vector<syntax::GenericParam*> params;
    for (const auto& pair : generics->params.pairs)
      params.push_back(pair.value);
    std::stable_partition(params.begin(), params.end(),
                          detail::is_lifetime_param);
    for (size_t i = 0; i < params.size(); ++i) {
      generics->params.pairs[i].value = params[i];
    }
  }
}

}  // namespace velkan::fuzz
