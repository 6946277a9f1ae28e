#include "bridge.h"

#include <cstdint>
#include <cstring>
#include <new>  // std::bad_alloc and std::exception, caught below

#include "lib.h"
#include "syntax/optional.h"
#include "syntax/string.h"
#include "syntax/string_view.h"
#include "syntax/vector.h"

static_assert(sizeof(VelkanToken) == sizeof(void*) + 24 &&
                  alignof(VelkanToken) == alignof(void*),
              "the entry layout is part of the ABI");
static_assert(offsetof(VelkanToken, text_len) == sizeof(void*) &&
                  offsetof(VelkanToken, span) == sizeof(void*) + 4 &&
                  offsetof(VelkanToken, open_span) == sizeof(void*) + 8 &&
                  offsetof(VelkanToken, inner_len) == sizeof(void*) + 12 &&
                  offsetof(VelkanToken, input_index) == sizeof(void*) + 16 &&
                  offsetof(VelkanToken, kind) == sizeof(void*) + 20 &&
                  offsetof(VelkanToken, value) == sizeof(void*) + 21 &&
                  offsetof(VelkanToken, flags) == sizeof(void*) + 22,
              "the entry layout is part of the ABI");

namespace velkan::bridge {

namespace {

using syntax::Delimiter;
using syntax::Spacing;
using syntax::Span;
using syntax::Token;
using syntax::TokenKind;
using syntax::TokenSlice;

auto decode_delimiter(uint8_t value, Delimiter& delimiter) -> bool {
  switch (value) {
    case VELKAN_DELIMITER_PARENTHESIS:
      delimiter = Delimiter::Parenthesis;
      return true;
    case VELKAN_DELIMITER_BRACE:
      delimiter = Delimiter::Brace;
      return true;
    case VELKAN_DELIMITER_BRACKET:
      delimiter = Delimiter::Bracket;
      return true;
    case VELKAN_DELIMITER_NONE:
      delimiter = Delimiter::None;
      return true;
    default:
      return false;
  }
}

auto encode_delimiter(Delimiter delimiter) -> uint8_t {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return VELKAN_DELIMITER_PARENTHESIS;
    case Delimiter::Brace:
      return VELKAN_DELIMITER_BRACE;
    case Delimiter::Bracket:
      return VELKAN_DELIMITER_BRACKET;
    case Delimiter::None:
      return VELKAN_DELIMITER_NONE;
  }
  return VELKAN_DELIMITER_NONE;
}

auto entry_error(size_t index, syntax::StringView what) -> syntax::String {
  syntax::String message = "input entry ";
  message += syntax::to_string(index);
  message += ": ";
  message += what;
  return message;
}

auto text_of(const VelkanToken& entry) -> syntax::StringView {
  return entry.text_len == 0 ? syntax::StringView()
                             : syntax::StringView(entry.text, entry.text_len);
}

// The memory of one call, handed to the caller as VelkanOutput::owner.
struct CallMemory {
  syntax::Arena arena;
  syntax::TokenStream input;
  syntax::TokenStream result;
  syntax::Vector<VelkanToken> encoded;
  syntax::String message;
};

// Owns a call's memory until it is handed to the caller.
class CallMemoryOwner {
 public:
  CallMemoryOwner() : memory_(new CallMemory()) {}
  ~CallMemoryOwner() { delete memory_; }
  CallMemoryOwner(const CallMemoryOwner&) = delete;
  auto operator=(const CallMemoryOwner&) -> CallMemoryOwner& = delete;

  auto operator->() const -> CallMemory* { return memory_; }
  auto release() -> CallMemory* {
    CallMemory* memory = memory_;
    memory_ = nullptr;
    return memory;
  }

 private:
  CallMemory* memory_;
};

// Hands `memory` to `out`, with its message when `status` is not VELKAN_OK.
auto finish(VelkanOutput* out, CallMemoryOwner& memory, VelkanStatus status)
    -> VelkanStatus {
  if (status == VELKAN_OK) {
    out->entries = memory->encoded.data();
    out->len = memory->encoded.size();
  } else {
    out->message = memory->message.data();
    out->message_len = memory->message.size();
  }
  out->owner = memory.release();
  return status;
}

auto fail_static(VelkanOutput* out, syntax::StringView message,
                 VelkanStatus status) -> VelkanStatus {
  *out = {};
  out->message = message.data();
  out->message_len = message.size();
  return status;
}

// Whether every copy in `result` of an opaque input group's Open, with or
// without its origin, is that group whole and unchanged, which encoding
// reuses: built anew, it would lose the contents the engine never saw.
auto opaque_groups_intact(TokenSlice result, TokenSlice input,
                          const VelkanToken* entries) -> bool {
  syntax::Vector<uint32_t> opaque;
  for (uint32_t i = 0; i < input.size(); ++i) {
    if (entries[i].kind == VELKAN_KIND_OPEN &&
        (entries[i].flags & VELKAN_FLAG_OPAQUE) != 0) {
      opaque.push_back(i);
    }
  }
  if (opaque.empty()) return true;
  for (size_t i = 0; i < result.size(); ++i) {
    const Token& token = result[i];
    if (token.kind() != TokenKind::Open) continue;
    for (const uint32_t open : opaque) {
      if (!token.same_as(input[open])) continue;
      const bool whole = token.origin() == open && i + 1 < result.size() &&
                         result[i + 1].origin() == open + 1 &&
                         result[i + 1].same_as(input[open + 1]);
      if (!whole) return false;
    }
  }
  return true;
}

auto mix(uint64_t hash, uint64_t value) -> uint64_t {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  return hash * 0xff51afd7ed558ccdULL;
}

// A hash of a token's kind, character, spacing, spans and origin, and of
// where its text is: tokens that compare equal with different texts at
// different places hash apart, and are not found to repeat. The copies of a
// fixed fragment share their texts (static or built once per call), and
// this keeps the hash to one multiplication per token.
auto token_hash(const Token& token) -> uint64_t {
  const syntax::StringView text = token.text();
  const uint64_t shape =
      (static_cast<uint64_t>(token.kind()) |
       static_cast<uint64_t>(static_cast<uint8_t>(token.delimiter())) << 8 |
       static_cast<uint64_t>(token.spacing() == Spacing::Joint) << 16 |
       static_cast<uint64_t>(token.is_raw()) << 17 |
       static_cast<uint64_t>(token.origin()) << 32) ^
      reinterpret_cast<uintptr_t>(text.data()) ^ text.size() << 48;
  const uint64_t spans = static_cast<uint64_t>(token.span().handle()) |
                         static_cast<uint64_t>(token.open_span().handle())
                             << 32;
  return (shape ^ spans * 0x9e3779b97f4a7c15ULL) * 0xff51afd7ed558ccdULL;
}

// A hash of the `size` entries from `first` on, from their number and the
// first and last few of them: equal ranges hash equal, and the ranges that
// collide are told apart by comparing them whole.
auto range_hash(TokenSlice output, uint32_t first, uint32_t size) -> uint64_t {
  constexpr uint32_t kEnds = 6;
  uint64_t hash = size;
  const uint32_t head = size < kEnds ? size : kEnds;
  for (uint32_t k = 0; k < head; ++k) {
    hash = mix(hash, token_hash(output[first + k]));
  }
  const uint32_t tail = size - head < kEnds ? size - head : kEnds;
  for (uint32_t k = size - tail; k < size; ++k) {
    hash = mix(hash, token_hash(output[first + k]));
  }
  return hash == 0 ? 1 : hash;
}

// Whether the `size` entries from `a` and from `b` on are equal token for
// token, span for span and origin for origin.
auto same_entries(TokenSlice output, uint32_t a, uint32_t b, uint32_t size)
    -> bool {
  for (uint32_t k = 0; k < size; ++k) {
    const Token& x = output[a + k];
    const Token& y = output[b + k];
    if (!x.same_as(y) || x.origin() != y.origin()) return false;
  }
  return true;
}

// An open-addressed table from hashes to the first of the copies with that
// hash: where it stands in the output and where it was encoded, and how
// many copies there are. It has room for twice the copies, so that probes
// stay short and there is always an empty slot.
class FirstCopies {
 public:
  struct Slot {
    uint64_t hash;
    uint32_t first;
    uint32_t encoded;
    uint32_t count;
    bool used;
    bool encoded_yet;
  };

  void reserve(size_t copies) {
    size_t slots = 1;
    while (slots < copies * 2) slots *= 2;
    slots_.resize(copies == 0 ? 0 : slots, Slot{0, 0, 0, 0, false, false});
  }
  [[nodiscard]] auto empty() const -> bool { return slots_.empty(); }

  // The slot that holds `hash`, or the empty one where it goes.
  [[nodiscard]] auto slot(uint64_t hash) -> Slot& {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].used && slots_[at].hash != hash) at = (at + 1) & mask;
    return slots_[at];
  }

 private:
  syntax::Vector<Slot> slots_;
};

// Groups built anew that the output holds more than once (the attributes
// and other fixed fragments of every rewritten method): each copy after the
// first becomes a repeat record of the first, which the host hands back by
// cloning the group it built. A copy is exactly equal, token for token and
// span for span, and holds no input token, so it encodes exactly as the
// first.
class RepeatedGroups {
 public:
  explicit RepeatedGroups(TokenSlice output)
      : output_(output), hash_(output.size(), kNotFresh) {
    // Only groups built wholly anew can repeat: a group holding an input
    // token (user code) has spans of its own. One pass with a stack of the
    // enclosing groups finds them; each is hashed from its ends.
    struct Enclosing {
      uint32_t open;
      bool fresh;
    };
    syntax::Vector<Enclosing> enclosing;
    bool fresh = true;
    size_t groups = 0;
    for (uint32_t i = 0; i < output.size(); ++i) {
      const Token& token = output[i];
      if (token.kind() == TokenKind::Open) {
        enclosing.push_back({i, fresh});
        fresh = token.origin() == syntax::kNoOrigin;
        continue;
      }
      fresh = fresh && token.origin() == syntax::kNoOrigin;
      if (token.kind() != TokenKind::Close || enclosing.empty()) continue;
      const Enclosing parent = enclosing.back();
      enclosing.pop_back();
      if (fresh) {
        ++groups;
        hash_[parent.open] =
            range_hash(output, parent.open, i + 1 - parent.open);
      }
      fresh = fresh && parent.fresh;
    }
    first_.reserve(groups);
  }

  // The hash of the group that opens at output entry `open` when it is
  // built wholly anew, 0 otherwise.
  [[nodiscard]] auto fresh_hash(uint32_t open) const -> uint64_t {
    return hash_[open];
  }

  // The encoded index of an earlier group equal to the one that opens at
  // output entry `open`, if there is one.
  [[nodiscard]] auto find(uint32_t open) -> syntax::Optional<uint32_t> {
    if (hash_[open] == kNotFresh || first_.empty()) return syntax::nullopt;
    const FirstCopies::Slot& found = first_.slot(hash_[open]);
    if (!found.used) return syntax::nullopt;
    const uint32_t size = output_[open].inner_size() + 2;
    if (output_[found.first].inner_size() + 2 != size) return syntax::nullopt;
    if (!same_entries(output_, found.first, open, size)) return syntax::nullopt;
    return found.encoded;
  }

  // The group opening at output entry `open` is encoded from entry
  // `encoded` on: later copies may repeat it.
  void remember(uint32_t open, uint32_t encoded) {
    if (hash_[open] == kNotFresh || first_.empty()) return;
    FirstCopies::Slot& slot = first_.slot(hash_[open]);
    // A group already there with this hash is the first: it stays.
    if (!slot.used) slot = {hash_[open], open, encoded, 1, true, true};
  }

 private:
  static constexpr uint64_t kNotFresh = 0;

  TokenSlice output_;
  // Per Open entry of the output, the hash of its group, or kNotFresh.
  syntax::Vector<uint64_t> hash_;
  FirstCopies first_;
};

// Runs of trees built anew that the output holds more than once, outside
// any group of their own: the fixed parts of every rewritten method's
// return type and where clause, between the user's tokens. A run is a
// maximal sequence of sibling trees of at least kMinEntries entries, each a
// token built anew or a group built wholly anew, in a group that is not
// built wholly anew itself (such a group repeats whole). The first copy of
// a run that comes again is framed by Run and RunEnd entries; each later
// copy becomes a repeat record of it, which the host hands back by cloning
// the stream it built.
class RepeatedRuns {
 public:
  RepeatedRuns(TokenSlice output, const RepeatedGroups& groups)
      : output_(output) {
    // One pass in output order, with the state of the run at each level
    // that is not a group built wholly anew (those are skipped whole): runs
    // are found in the order they start.
    struct Level {
      uint32_t start;
      uint32_t members;
      bool only_group;
    };
    syntax::Vector<Level> levels;
    Level level{0, 0, false};
    auto end_run = [&](uint32_t at) {
      if (level.members > 0 && at - level.start >= kMinEntries &&
          !(level.members == 1 && level.only_group)) {
        runs_.push_back({level.start, at,
                         range_hash(output, level.start, at - level.start)});
      }
      level.members = 0;
    };
    auto extend_run = [&](uint32_t at, bool group) {
      if (level.members == 0) level.start = at;
      level.only_group = group && level.members == 0;
      ++level.members;
    };
    const auto n = static_cast<uint32_t>(output.size());
    uint32_t i = 0;
    while (i < n) {
      const Token& token = output[i];
      switch (token.kind()) {
        case TokenKind::Open:
          if (groups.fresh_hash(i) != 0) {
            extend_run(i, true);
            i += token.inner_size() + 2;
            continue;
          }
          end_run(i);
          levels.push_back(level);
          level = {0, 0, false};
          break;
        case TokenKind::Close:
          end_run(i);
          if (!levels.empty()) {
            level = levels.back();
            levels.pop_back();
          }
          break;
        case TokenKind::Absent:
          end_run(i);
          break;
        default:
          if (token.origin() == syntax::kNoOrigin) {
            extend_run(i, false);
          } else {
            end_run(i);
          }
          break;
      }
      ++i;
    }
    end_run(n);
    first_.reserve(runs_.size());
    for (uint32_t k = 0; k < runs_.size(); ++k) {
      FirstCopies::Slot& slot = first_.slot(runs_[k].hash);
      if (slot.used) {
        ++slot.count;
      } else {
        slot = {runs_[k].hash, k, 0, 1, true, false};
      }
    }
  }

  // Where the run that starts at output entry `start` ends, 0 if none does.
  // Asked in output order.
  [[nodiscard]] auto end(uint32_t start) -> uint32_t {
    while (next_ < runs_.size() && runs_[next_].start < start) ++next_;
    if (next_ == runs_.size() || runs_[next_].start != start) return 0;
    return runs_[next_].end;
  }

  // The encoded index of the framed first copy of the run that end() just
  // found, if it is a later copy of one.
  [[nodiscard]] auto find() -> syntax::Optional<uint32_t> {
    const Run& run = runs_[next_];
    const FirstCopies::Slot& found = first_.slot(run.hash);
    if (found.first == next_ || !found.encoded_yet) return syntax::nullopt;
    const Run& first = runs_[found.first];
    const uint32_t size = run.end - run.start;
    if (first.end - first.start != size) return syntax::nullopt;
    if (!same_entries(output_, first.start, run.start, size)) {
      return syntax::nullopt;
    }
    return found.encoded;
  }

  // Whether the run that end() just found is the first of several copies,
  // to be framed from encoded entry `encoded` on.
  auto frame(uint32_t encoded) -> bool {
    FirstCopies::Slot& slot = first_.slot(runs_[next_].hash);
    if (slot.first != next_ || slot.count < 2) return false;
    slot.encoded = encoded;
    slot.encoded_yet = true;
    return true;
  }

 private:
  // Fewer entries are cheaper to build than to clone.
  static constexpr uint32_t kMinEntries = 3;

  struct Run {
    uint32_t start;
    uint32_t end;
    uint64_t hash;
  };

  TokenSlice output_;
  // In the order they start.
  syntax::Vector<Run> runs_;
  // The run end() looks at.
  uint32_t next_ = 0;
  // Per run hash, the first run with it (its index in runs_).
  FirstCopies first_;
};

}  // namespace

auto decode(const VelkanCall& call, syntax::TokenStream& into)
    -> syntax::String {
  const size_t total = call.args_len + call.item_len;
  if (total < call.args_len || total >= syntax::kNoOrigin) {
    return "input too large";
  }
  if (total != 0 && call.entries == nullptr) return "no input entries";
  into.clear();
  into.reserve(total);
  // Input indices of the Open entries not closed yet.
  syntax::Vector<uint32_t> open_groups;
  for (size_t i = 0; i < total; ++i) {
    if (i == call.args_len && !open_groups.empty()) {
      return entry_error(i, "the arguments end inside a group");
    }
    const VelkanToken& entry = call.entries[i];
    const auto index = static_cast<uint32_t>(i);
    const Span span(entry.span);
    if ((entry.kind == VELKAN_KIND_IDENT ||
         entry.kind == VELKAN_KIND_LITERAL) &&
        entry.text_len != 0 && entry.text == nullptr) {
      return entry_error(i, "text without characters");
    }
    Token token;
    Delimiter delimiter = Delimiter::None;
    switch (entry.kind) {
      case VELKAN_KIND_IDENT:
        if (entry.text_len == 0) return entry_error(i, "empty identifier");
        token = Token::ident(text_of(entry), span,
                             (entry.flags & VELKAN_FLAG_RAW) != 0);
        break;
      case VELKAN_KIND_PUNCT:
        if (entry.value == 0 || entry.value >= 0x80) {
          return entry_error(i, "punctuation is not an ASCII character");
        }
        token = Token::punct(static_cast<char>(entry.value),
                             (entry.flags & VELKAN_FLAG_JOINT) != 0
                                 ? Spacing::Joint
                                 : Spacing::Alone,
                             span);
        break;
      case VELKAN_KIND_LITERAL:
        if (entry.text_len == 0) return entry_error(i, "empty literal");
        token = Token::literal(text_of(entry), span);
        break;
      case VELKAN_KIND_OPEN: {
        if (!decode_delimiter(entry.value, delimiter)) {
          return entry_error(i, "unknown delimiter");
        }
        if ((entry.flags & VELKAN_FLAG_OPAQUE) != 0 && entry.inner_len != 0) {
          return entry_error(i, "an opaque group with contents");
        }
        token = Token::open(delimiter, span, Span(entry.open_span));
        token.set_origin(index);
        into.open_group(token);
        open_groups.push_back(index);
        continue;
      }
      case VELKAN_KIND_CLOSE: {
        if (open_groups.empty()) return entry_error(i, "close without open");
        const uint32_t open = open_groups.back();
        open_groups.pop_back();
        const VelkanToken& open_entry = call.entries[open];
        if (open_entry.value != entry.value) {
          return entry_error(i, "close delimiter differs from its open");
        }
        if (open_entry.inner_len != index - open - 1) {
          return entry_error(open, "group length differs from its entries");
        }
        decode_delimiter(entry.value, delimiter);
        token = Token::close(delimiter, span);
        token.set_origin(index);
        into.close_group(token);
        continue;
      }
      default:
        return entry_error(i, "unknown kind");
    }
    token.set_origin(index);
    into.push(token);
  }
  if (!open_groups.empty()) return entry_error(total, "unclosed group");
  return {};
}

auto encode(TokenSlice output, TokenSlice input)
    -> syntax::Vector<VelkanToken> {
  const size_t n = output.size();
  // unchanged_run[i]: how many entries from i on are unchanged input entries
  // at consecutive origins. A group of size s is reusable whole when the run
  // at its Open is at least s. Computed back to front in one pass.
  syntax::Vector<uint32_t> unchanged_run(n + 1, 0);
  for (size_t i = n; i-- > 0;) {
    const Token& token = output[i];
    const uint32_t origin = token.origin();
    if (origin < input.size() && token.same_as(input[origin])) {
      const bool next_follows =
          i + 1 < n && output[i + 1].origin() == origin + 1;
      unchanged_run[i] = 1 + (next_follows ? unchanged_run[i + 1] : 0);
    }
  }

  RepeatedGroups repeated(output);
  RepeatedRuns runs(output, repeated);
  syntax::Vector<VelkanToken> encoded;
  encoded.reserve(n);
  // The end of the framed run being encoded, 0 outside one.
  uint32_t run_end = 0;
  size_t i = 0;
  while (i < n) {
    if (run_end != 0 && i == run_end) {
      VelkanToken end{};
      end.kind = VELKAN_KIND_RUN_END;
      encoded.push_back(end);
      run_end = 0;
    }
    const auto index = static_cast<uint32_t>(i);
    const uint32_t end = run_end == 0 ? runs.end(index) : 0;
    if (end != 0) {
      VelkanToken entry{};
      if (const syntax::Optional<uint32_t> first = runs.find()) {
        entry.kind = VELKAN_KIND_REPEAT;
        entry.input_index = *first;
        encoded.push_back(entry);
        i = end;
        continue;
      }
      if (runs.frame(static_cast<uint32_t>(encoded.size()))) {
        entry.kind = VELKAN_KIND_RUN;
        encoded.push_back(entry);
        run_end = end;
      }
    }
    const Token& token = output[i];
    VelkanToken entry{};
    entry.span = token.span().handle();
    switch (token.kind()) {
      case TokenKind::Open: {
        const size_t size = size_t{token.inner_size()} + 2;
        if (unchanged_run[i] >= size &&
            input[token.origin()].inner_size() == token.inner_size()) {
          entry = {};
          entry.kind = VELKAN_KIND_REUSE;
          entry.input_index = token.origin();
          encoded.push_back(entry);
          i += size;
          continue;
        }
        if (const syntax::Optional<uint32_t> first = repeated.find(index)) {
          encoded[*first].flags |= VELKAN_FLAG_KEEP;
          entry = {};
          entry.kind = VELKAN_KIND_REPEAT;
          entry.input_index = *first;
          encoded.push_back(entry);
          i += size;
          continue;
        }
        repeated.remember(index, static_cast<uint32_t>(encoded.size()));
        entry.kind = VELKAN_KIND_OPEN;
        entry.value = encode_delimiter(token.delimiter());
        entry.open_span = token.open_span().handle();
        entry.inner_len = token.inner_size();
        break;
      }
      case TokenKind::Close:
        entry.kind = VELKAN_KIND_CLOSE;
        entry.value = encode_delimiter(token.delimiter());
        break;
      case TokenKind::Ident:
      case TokenKind::Punct:
      case TokenKind::Literal:
        if (unchanged_run[i] >= 1) {
          entry = {};
          entry.kind = VELKAN_KIND_REUSE;
          entry.input_index = token.origin();
        } else if (token.kind() == TokenKind::Punct) {
          entry.kind = VELKAN_KIND_PUNCT;
          entry.value = static_cast<uint8_t>(token.ch());
          entry.flags =
              token.spacing() == Spacing::Joint ? VELKAN_FLAG_JOINT : 0;
        } else {
          entry.kind = token.kind() == TokenKind::Ident ? VELKAN_KIND_IDENT
                                                        : VELKAN_KIND_LITERAL;
          entry.text = token.text().empty() ? nullptr : token.text().data();
          entry.text_len = static_cast<uint32_t>(token.text().size());
          entry.flags = token.is_raw() ? VELKAN_FLAG_RAW : 0;
        }
        break;
      case TokenKind::Absent:
        // Not a token tree: nothing to hand back.
        ++i;
        continue;
    }
    encoded.push_back(entry);
    ++i;
  }
  if (run_end != 0) {
    VelkanToken end{};
    end.kind = VELKAN_KIND_RUN_END;
    encoded.push_back(end);
  }
  return encoded;
}

auto run_call(const VelkanCall* call, VelkanOutput* out, Transform transform,
              const void* context) noexcept -> VelkanStatus {
  if (out == nullptr) return VELKAN_ERROR_INPUT;
  *out = {};
  if (call == nullptr) return fail_static(out, "no call", VELKAN_ERROR_INPUT);
  if (call->abi_version != VELKAN_ABI_VERSION) {
    return fail_static(out,
                       "the proc-macro layer and the engine were built from "
                       "different versions of the token bridge",
                       VELKAN_ERROR_VERSION);
  }
  try {
    CallMemoryOwner memory;
    memory->message = decode(*call, memory->input);
    if (!memory->message.empty()) {
      return finish(out, memory, VELKAN_ERROR_INPUT);
    }
    const TokenSlice all = memory->input.entries();
    memory->result = transform(context, all.first(call->args_len),
                               all.subspan(call->args_len), memory->arena);
    if (!memory->result.balanced()) {
      memory->message = "the engine returned an unbalanced stream";
      return finish(out, memory, VELKAN_ERROR_INTERNAL);
    }
    if (!opaque_groups_intact(memory->result.entries(), all, call->entries)) {
      memory->message = "the engine changed a group it was not shown";
      return finish(out, memory, VELKAN_ERROR_INTERNAL);
    }
    memory->encoded = encode(memory->result.entries(), all);
    return finish(out, memory, VELKAN_OK);
  } catch (const std::bad_alloc&) {
    return fail_static(out, "out of memory", VELKAN_ERROR_INTERNAL);
  } catch (const std::exception& exception) {
    // Keep the message if there is memory left for it.
    try {
      CallMemoryOwner memory;
      memory->message = exception.what();
      return finish(out, memory, VELKAN_ERROR_INTERNAL);
    } catch (...) {
      return fail_static(out, "exception", VELKAN_ERROR_INTERNAL);
    }
  } catch (...) {
    return fail_static(out, "unknown exception", VELKAN_ERROR_INTERNAL);
  }
}

}  // namespace velkan::bridge

namespace {

auto expand(const void* /*context*/, syntax::TokenSlice args,
            syntax::TokenSlice item, syntax::Arena& arena)
    -> syntax::TokenStream {
  return velkan::velkan(args, item, arena);
}

}  // namespace

extern "C" auto velkan_abi_version() -> uint32_t { return VELKAN_ABI_VERSION; }

extern "C" auto velkan_expand(const VelkanCall* call, VelkanOutput* out)
    -> VelkanStatus {
  return velkan::bridge::run_call(call, out, expand, nullptr);
}

extern "C" void velkan_output_free(VelkanOutput* out) {
  if (out == nullptr) return;
  delete static_cast<velkan::bridge::CallMemory*>(out->owner);
  *out = {};
}
