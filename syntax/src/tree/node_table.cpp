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
// Templates on the counts alone, not on each node's own array type, so that
// a count is instantiated once for all the nodes that share it.
constexpr auto count_children(const FieldInfo* fields) -> size_t {
  size_t count = 1;  // the End
  for (; fields->kind != FieldKind::End; ++fields) {
    count += !holds_only_tokens(*fields);
  }
  return count;
}
template <size_t N>
constexpr auto children_of(const FieldInfo* fields) -> Children<N> {
  Children<N> children{};
  size_t next = 0;
  for (; fields->kind != FieldKind::End; ++fields) {
    if (!holds_only_tokens(*fields)) children.fields[next++] = *fields;
  }
  return children;
}

// A field's tokens, if it holds only a fixed number of them.
constexpr auto token_count(FieldKind kind) -> uint8_t {
  switch (kind) {
    case FieldKind::Token:
    case FieldKind::Ident:
      return 1;
    case FieldKind::Op2:
    case FieldKind::Lifetime:
      return 2;
    case FieldKind::Op3:
      return 3;
    default:
      return 0;
  }
}

constexpr auto print_step(const FieldInfo& field) -> PrintStep {
  PrintStep step{.offset = field.offset,
                 .stride = field.stride,
                 .separator_offset = field.separator_offset,
                 .data_offset = field.data_offset};
  if (uint8_t count = token_count(field.kind)) {
    step.op = PrintOp::Tokens;
    step.count = count;
  } else if (field.kind == FieldKind::TokenList) {
    step.op = PrintOp::TokenList;
  } else if (field.kind == FieldKind::Slot || field.kind == FieldKind::Child) {
    step.op = PrintOp::Node;
  } else if (field.kind == FieldKind::End) {
    step.op = PrintOp::End;
  } else if (field.element == FieldKind::Lifetime) {
    // A lifetime and its separator token lie one after the other.
    step.op = PrintOp::TokenRuns;
    step.count = static_cast<uint8_t>(token_count(FieldKind::Lifetime) + 1);
  } else {
    step.op = PrintOp::Nodes;
    step.count =
        field.kind == FieldKind::Punctuated ? token_count(field.separator) : 0;
  }
  return step;
}

// Whether `step` holds tokens that continue those of `run`.
constexpr auto continues(const PrintStep& run, const PrintStep& step) -> bool {
  return run.op == PrintOp::Tokens && step.op == PrintOp::Tokens &&
         step.offset == run.offset + run.count * sizeof(Token);
}

template <size_t N>
struct PrintSteps {
  PrintStep steps[N];
};
constexpr auto count_print_steps(const FieldInfo* fields) -> size_t {
  size_t count = 0;
  PrintStep last{};
  for (bool end = false; !end; ++fields) {
    end = fields->kind == FieldKind::End;
    PrintStep step = print_step(*fields);
    if (count == 0 || !continues(last, step)) {
      ++count;
      last = step;
    } else {
      last.count = static_cast<uint8_t>(last.count + step.count);
    }
  }
  return count;
}
template <size_t N>
constexpr auto print_steps_of(const FieldInfo* fields) -> PrintSteps<N> {
  PrintSteps<N> steps{};
  size_t count = 0;
  for (bool end = false; !end; ++fields) {
    end = fields->kind == FieldKind::End;
    PrintStep step = print_step(*fields);
    if (count > 0 && continues(steps.steps[count - 1], step)) {
      PrintStep& run = steps.steps[count - 1];
      run.count = static_cast<uint8_t>(run.count + step.count);
    } else {
      steps.steps[count++] = step;
    }
  }
  return steps;
}

#define NODE(Name, snake, Category) \
  struct Name##Fields {             \
    using N = Name;                 \
    static constexpr FieldInfo fields[] = {
#define STRUCT(Name, snake) NODE(Name, snake, _)
#define FIELD(Type, name) field<Type>(__builtin_offsetof(N, name), #name),
#define CHAIN_FIELD(Type, name) \
  field<Type>(__builtin_offsetof(N, name), #name, true),
#define END                                              \
  {}                                                     \
  }                                                      \
  ;                                                      \
  static constexpr auto children =                       \
      children_of<count_children(fields)>(fields);       \
  static constexpr auto print_steps =                    \
      print_steps_of<count_print_steps(fields)>(fields); \
  }                                                      \
  ;
#include "syntax/nodes.def"

}  // namespace

#pragma GCC diagnostic pop

#define NODE(Name, snake, Category)                            \
  {#Name, Name##Fields::fields, Name##Fields::children.fields, \
   Name##Fields::print_steps.steps},
#define STRUCT(Name, snake) NODE(Name, snake, _)
extern constexpr NodeInfo node_table[] = {
#include "syntax/nodes.def"
};

}  // namespace syntax
