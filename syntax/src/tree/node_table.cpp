// The field table of node_table.h, generated from nodes.def. It is constant
// data: what each field holds is worked out from its C++ type at compile
// time, where it lies from its offset.
#include "syntax/node_table.h"

namespace syntax {

// Nodes are not standard-layout (their kind lies in the Node base), which
// __builtin_offsetof accepts with a warning; every supported compiler lays a
// node out from its base, with the fields after it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Which category a pointer field points to, if any.
template <class T>
constexpr CategoryId category_of = CategoryId::None;
#define CATEGORY(Name, snake) \
  template <>                 \
  constexpr CategoryId category_of<Name> = CategoryId::Name;
#include "syntax/nodes.def"

// What a field of type T holds (everything but its offset and name).
template <class T>
struct Describe;

template <FieldKind Kind>
struct DescribeLeaf {
  static constexpr FieldInfo info{.kind = Kind};
};
template <>
struct Describe<Token> : DescribeLeaf<FieldKind::Token> {};
template <>
struct Describe<Op2> : DescribeLeaf<FieldKind::Op2> {};
template <>
struct Describe<Op3> : DescribeLeaf<FieldKind::Op3> {};
template <>
struct Describe<TokenList> : DescribeLeaf<FieldKind::TokenList> {};
template <>
struct Describe<Ident> : DescribeLeaf<FieldKind::Ident> {};
template <>
struct Describe<Lifetime> : DescribeLeaf<FieldKind::Lifetime> {};

template <class T>
struct Describe<T*> {
  static constexpr FieldInfo info{.kind = category_of<T> == CategoryId::None
                                              ? FieldKind::Child
                                              : FieldKind::Slot,
                                  .category = category_of<T>};
};

// Elements of lists are Slots, Childs or Lifetimes.
template <class Element, class Vector>
constexpr auto describe_list(FieldKind kind) -> FieldInfo {
  constexpr FieldInfo element = Describe<Element>::info;
  static_assert(element.kind == FieldKind::Slot ||
                element.kind == FieldKind::Child ||
                element.kind == FieldKind::Lifetime);
  static_assert(Vector::size_offset() ==
                Vector::data_offset() + sizeof(unsigned char*));
  return {.kind = kind,
          .element = element.kind,
          .category = element.category,
          .data_offset = static_cast<uint16_t>(Vector::data_offset())};
}

template <class T, size_t N>
struct Describe<SmallVector<T, N>> {
  static constexpr FieldInfo info = [] {
    FieldInfo list = describe_list<T, SmallVector<T, N>>(FieldKind::List);
    list.stride = sizeof(T);
    return list;
  }();
};

template <class T, class Sep>
struct Describe<Punctuated<T, Sep>> {
  using List = Punctuated<T, Sep>;
  using Pair = typename List::Pair;
  static_assert(__builtin_offsetof(List, pairs) == 0);
  static_assert(__builtin_offsetof(Pair, value) == 0);
  static constexpr FieldInfo info = [] {
    FieldInfo list =
        describe_list<T, SmallVector<Pair, 1>>(FieldKind::Punctuated);
    list.separator = Describe<Sep>::info.kind;
    list.stride = sizeof(Pair);
    list.separator_offset = __builtin_offsetof(Pair, sep);
    return list;
  }();
};

template <class T>
constexpr auto field(size_t offset, const char* name, bool chain = false)
    -> FieldInfo {
  FieldInfo info = Describe<T>::info;
  info.offset = static_cast<uint16_t>(offset);
  info.name = name;
  info.chain = chain;
  return info;
}

constexpr auto holds_only_tokens(const FieldInfo& field) -> bool {
  return field.kind == FieldKind::Token || field.kind == FieldKind::Op2 ||
         field.kind == FieldKind::Op3 || field.kind == FieldKind::TokenList;
}

// A node's fields (End included) without those that hold only tokens.
template <size_t N>
struct Children {
  FieldInfo fields[N];
};
template <size_t M>
constexpr auto count_children(const FieldInfo (&fields)[M]) -> size_t {
  size_t count = 0;
  for (const FieldInfo& field : fields) count += !holds_only_tokens(field);
  return count;
}
template <size_t N, size_t M>
constexpr auto children_of(const FieldInfo (&fields)[M]) -> Children<N> {
  Children<N> children{};
  size_t next = 0;
  for (const FieldInfo& field : fields) {
    if (!holds_only_tokens(field)) children.fields[next++] = field;
  }
  return children;
}

#define NODE(Name, snake, Category) \
  struct Name##Fields {             \
    using N = Name;                 \
    static constexpr FieldInfo fields[] = {
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) field<Type>(__builtin_offsetof(N, name), #name),
#define CHAIN_FIELD(Type, name) \
  field<Type>(__builtin_offsetof(N, name), #name, true),
#define END                                        \
  {}                                               \
  }                                                \
  ;                                                \
  static constexpr auto children =                 \
      children_of<count_children(fields)>(fields); \
  }                                                \
  ;
#include "syntax/nodes.def"

}  // namespace

#pragma GCC diagnostic pop

#define NODE(Name, snake, Category) \
  {#Name, Name##Fields::fields, Name##Fields::children.fields},
#define STRUCT(Name, snake) NODE(Name, snake, _)
extern constexpr NodeInfo node_table[] = {
#include "syntax/nodes.def"
};

}  // namespace syntax
