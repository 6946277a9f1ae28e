#include "bridge.h"

#include <cstdint>
#include <cstring>
#include <new>  // std::bad_alloc and std::exception, caught below

#include "lib.h"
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
// A method body may hold thousands of opaque groups: each Open of the
// result looks its span up in a table of theirs.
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
  // Open addressing by span handle; a slot holds an input index plus one,
  // and there are at least twice as many slots as groups.
  size_t slots = 1;
  while (slots < opaque.size() * 2) slots *= 2;
  const size_t mask = slots - 1;
  syntax::Vector<uint32_t> table(slots, 0);
  auto home = [&](const Token& token) {
    return static_cast<size_t>(token.span().handle() * 0x9e3779b1u) & mask;
  };
  for (const uint32_t open : opaque) {
    size_t at = home(input[open]);
    while (table[at] != 0) at = (at + 1) & mask;
    table[at] = open + 1;
  }
  for (size_t i = 0; i < result.size(); ++i) {
    const Token& token = result[i];
    if (token.kind() != TokenKind::Open) continue;
    for (size_t at = home(token); table[at] != 0; at = (at + 1) & mask) {
      const uint32_t open = table[at] - 1;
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

// A hash of a token's representation: its kind, character, flags, spans and
// origin, and where its text is (an Open entry: its open span and inner
// size). The copies of a fixed fragment are equal bit for bit (their texts
// are static or built once per call; see same_entries), so they hash equal;
// tokens equal in another way hash apart, and are not found to repeat.
[[gnu::always_inline]] inline auto token_hash(const Token& token) -> uint64_t {
  static_assert(sizeof(Token) == 3 * sizeof(uint64_t),
                "a token is hashed as three words");
  uint64_t words[3];
  __builtin_memcpy(words, &token, sizeof words);
  return (words[0] ^ words[1] * 0x9e3779b97f4a7c15ULL ^
          words[2] * 0xc2b2ae3d27d4eb4fULL) *
         0xff51afd7ed558ccdULL;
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

[[gnu::always_inline]] inline auto is_leaf(const Token& token) -> bool {
  const TokenKind kind = token.kind();
  return kind == TokenKind::Ident || kind == TokenKind::Punct ||
         kind == TokenKind::Literal;
}

// A token built anew at the call site or the mixed site, which may come again
// in every rewritten method; one located at a user's token differs from
// method to method, so a run stops at it.
[[gnu::always_inline]] inline auto is_fixed_leaf(const Token& token) -> bool {
  return token.origin() == syntax::kNoOrigin && is_leaf(token) &&
         token.span().handle() <= syntax::Span::kMixedSite;
}

// Whether the `size` entries from `a` and from `b` on are equal token for
// token, span for span and origin for origin.
auto same_entries(TokenSlice output, uint32_t a, uint32_t b, uint32_t size)
    -> bool {
  // Copies of a fragment are mostly equal bit for bit, and then so is every
  // field.
  if (__builtin_memcmp(&output[a], &output[b], size_t{size} * sizeof(Token)) ==
      0) {
    return true;
  }
  for (uint32_t k = 0; k < size; ++k) {
    const Token& x = output[a + k];
    const Token& y = output[b + k];
    if (x.origin() != y.origin() || !x.same_as(y)) return false;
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

// What the encoder knows of each output entry before it writes any.
enum EntryFacts : uint8_t {
  // A token equal to the input entry at its origin, or an Open whose whole
  // group is unchanged input entries at consecutive origins, as long as the
  // input group: handed back as a reuse record.
  kUnchanged = 1,
  // An Open whose group holds no input entry: built wholly anew. Of the
  // groups built anew that the output holds more than once (the attributes
  // and other fixed fragments of every rewritten method), each copy after
  // the first is a repeat record of it, which the host hands back by
  // cloning the group it built. A copy is exactly equal, token for token
  // and span for span, and holds no input token, so it encodes exactly as
  // the first.
  kFreshGroup = 2,
  // The first entry of a run (see Run).
  kRunStart = 4,
};

// A run of trees built anew that the output may hold more than once,
// outside any group of their own: the fixed parts of every rewritten
// method's return type and where clause, between the user's tokens. A run
// is a maximal sequence of at least kMinRunEntries entries of sibling
// trees, each a token built anew at the call site or the mixed site or a
// group built wholly anew, in a group that is not built wholly anew itself
// (such a group repeats whole), and not one group alone. The first copy of
// a run that comes again is framed by Run and RunEnd entries; each later
// copy becomes a repeat record of it, which the host hands back by cloning
// the stream it built.
struct Run {
  uint32_t start;
  uint32_t end;
  // kAlone when no other run is as long.
  uint64_t hash;
};

// A range hash is never 0.
constexpr uint64_t kAlone = 0;

// A place kept in the list of runs that no run filled.
constexpr Run kNoRun = {0, 0, kAlone};

// Fewer entries are cheaper to build than to clone.
constexpr uint32_t kMinRunEntries = 3;

// Encodes one output stream: a pass from the back finds what each entry is
// (EntryFacts) and where the runs are, a pass from the front writes the
// entries. The hot loops work on local copies of what they read, so that
// the bytes they store cannot make the compiler reload it.
class Encoder {
 public:
  Encoder(TokenSlice output, TokenSlice input)
      : output_(output),
        input_(input),
        size_(static_cast<uint32_t>(output.size())),
        facts_(size_) {}

  auto encode() -> syntax::Vector<VelkanToken> {
    find_facts();
    count_runs();
    return write();
  }

 private:
  // One byte per output entry, on the heap.
  struct Facts {
    explicit Facts(size_t size) : bytes(new uint8_t[size == 0 ? 1 : size]) {
      __builtin_memset(bytes, 0, size);
    }
    ~Facts() { delete[] bytes; }
    Facts(const Facts&) = delete;
    auto operator=(const Facts&) -> Facts& = delete;
    uint8_t* bytes;
  };

  // The run being found at one level of groups, from the back: it ends at
  // `end` and, when it has members, starts at `start`.
  struct Level {
    uint32_t end;
    uint32_t start;
    uint32_t members;
    bool only_group;  // its one member is a group
    // How many runs were found before this level's group was entered.
    uint32_t runs_before;
    // While a group inside this level is walked: the place in runs_ kept
    // for the run this level has after it, kNoPlace if it has none.
    uint32_t kept;
  };
  static constexpr uint32_t kNoPlace = 0xffff'ffffu;

  // Entries from the back. Unchanged entries at consecutive origins and
  // entries without an origin are counted in streaks, so that a group is
  // judged at its Open from the streaks that start there. Runs are found
  // per level, into runs_ in descending order. A group is only known to be
  // built anew at its Open: what was found inside it is dropped then, and
  // the run after it either goes on through it or ends there, in the place
  // kept for it at the Close, ahead of the runs found inside.
  void find_facts() {
    const Token* const output = output_.data();
    const Token* const input = input_.data();
    const auto input_size = static_cast<uint32_t>(input_.size());
    uint8_t* const facts = facts_.bytes;
    uint32_t unchanged = 0;  // the streak from the entry after this one
    uint32_t fresh = 0;
    uint32_t next_origin = 0;  // of the entry after this one
    uint32_t fresh_groups = 0;
    syntax::Vector<Level> levels;
    Level level{size_, 0, 0, false, 0, kNoPlace};
    for (uint32_t i = size_; i-- > 0;) {
      const Token& token = output[i];
      const uint32_t origin = token.origin();
      if (is_fixed_leaf(token)) {
        // Tokens built anew at a fixed span, most of the output: a stretch
        // of them extends the run of this level, and they have no facts.
        uint32_t first = i;
        while (first > 0 && is_fixed_leaf(output[first - 1])) {
          --first;
        }
        fresh += i - first + 1;
        unchanged = 0;
        next_origin = syntax::kNoOrigin;
        level.only_group = false;
        level.members += i - first + 1;
        level.start = first;
        i = first;
        continue;
      }
      uint8_t fact = 0;
      if (origin < input_size && token.same_as(input[origin])) {
        unchanged = 1 + (next_origin == origin + 1 ? unchanged : 0);
        fact = kUnchanged;
      } else {
        unchanged = 0;
      }
      fresh = origin == syntax::kNoOrigin ? fresh + 1 : 0;
      next_origin = origin;
      switch (token.kind()) {
        case TokenKind::Ident:
        case TokenKind::Punct:
        case TokenKind::Literal:
          facts[i] = fact;
          if (level.members != 0) end_run(level);
          level.end = i;
          break;
        case TokenKind::Open: {
          const uint32_t size = token.inner_size() + 2;
          facts[i] = unchanged >= size &&
                             input[origin].inner_size() == token.inner_size()
                         ? kUnchanged
                         : 0;
          if (levels.empty()) break;  // not a balanced stream
          const uint32_t runs_inside = level.runs_before;
          if (fresh >= size) {
            facts[i] = kFreshGroup;
            ++fresh_groups;
            level = levels.back();
            levels.pop_back();
            // The run after the group goes on through it.
            runs_.resize(level.kept != kNoPlace ? level.kept : runs_inside);
            level.kept = kNoPlace;
            level.only_group = level.members == 0;
            ++level.members;
            level.start = i;
            break;
          }
          if (level.members != 0) end_run(level);
          level = levels.back();
          levels.pop_back();
          if (level.kept != kNoPlace) {
            if (is_run(level))
              runs_[level.kept] = {level.start, level.end, kAlone};
            level.kept = kNoPlace;
            level.members = 0;
          }
          level.end = i;
          break;
        }
        case TokenKind::Close:
          if (level.members != 0) {
            level.kept = static_cast<uint32_t>(runs_.size());
            runs_.push_back(kNoRun);
          }
          levels.push_back(level);
          level = {i,       0, 0, false, static_cast<uint32_t>(runs_.size()),
                   kNoPlace};
          break;
        case TokenKind::Absent:
          if (level.members != 0) end_run(level);
          level.end = i;
          break;
      }
    }
    if (level.members != 0) end_run(level);
    group_copies_.reserve(fresh_groups);
  }

  [[nodiscard]] static auto is_run(const Level& level) -> bool {
    return level.end - level.start >= kMinRunEntries &&
           !(level.members == 1 && level.only_group);
  }

  // Ends the run of `level`, if it is one, as the last found.
  void end_run(Level& level) {
    if (is_run(level)) runs_.push_back({level.start, level.end, kAlone});
    level.members = 0;
  }

  // Puts the runs in output order without the places kept for none, marks
  // where they start, and counts the copies of each. Runs of different
  // lengths never repeat each other: only those whose length comes again
  // are hashed and counted.
  void count_runs() {
    const auto found = static_cast<uint32_t>(runs_.size());
    for (uint32_t k = 0; k < found / 2; ++k) {
      const Run last = runs_[found - 1 - k];
      runs_[found - 1 - k] = runs_[k];
      runs_[k] = last;
    }
    uint32_t count = 0;
    for (uint32_t k = 0; k < found; ++k) {
      if (runs_[k].end != kNoRun.end) runs_[count++] = runs_[k];
    }
    runs_.resize(count);
    FirstCopies lengths;
    lengths.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
      const Run& run = runs_[k];
      facts_.bytes[run.start] |= kRunStart;
      FirstCopies::Slot& slot = lengths.slot(run.end - run.start);
      if (slot.used) {
        ++slot.count;
      } else {
        slot = {run.end - run.start, k, 0, 1, true, false};
      }
    }
    run_copies_.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
      Run& run = runs_[k];
      if (lengths.slot(run.end - run.start).count < 2) continue;
      run.hash = range_hash(output_, run.start, run.end - run.start);
      FirstCopies::Slot& slot = run_copies_.slot(run.hash);
      if (slot.used) {
        ++slot.count;
      } else {
        slot = {run.hash, k, 0, 1, true, false};
      }
    }
  }

  auto write() -> syntax::Vector<VelkanToken> {
    const Token* const output = output_.data();
    const uint8_t* const facts = facts_.bytes;
    syntax::Vector<VelkanToken> encoded;
    encoded.reserve(size_ + 2 * runs_.size());
    // The end of the framed run being written, 0 outside one.
    uint32_t run_end = 0;
    uint32_t next_run = 0;
    uint32_t i = 0;
    while (i < size_) {
      if (run_end != 0 && i == run_end) {
        encoded.push_back(entry_of_kind(VELKAN_KIND_RUN_END));
        run_end = 0;
      }
      const uint8_t fact = facts[i];
      if ((fact & kRunStart) != 0 && run_end == 0) {
        while (runs_[next_run].start < i) ++next_run;
        const Run& run = runs_[next_run];
        if (run.hash != kAlone) {
          FirstCopies::Slot& slot = run_copies_.slot(run.hash);
          if (slot.first != next_run && slot.encoded_yet) {
            const Run& first = runs_[slot.first];
            const uint32_t size = run.end - run.start;
            if (first.end - first.start == size &&
                same_entries(output_, first.start, run.start, size)) {
              encoded.push_back(repeat_of(slot.encoded));
              i = run.end;
              continue;
            }
          }
          if (slot.first == next_run && slot.count >= 2) {
            slot.encoded = static_cast<uint32_t>(encoded.size());
            slot.encoded_yet = true;
            encoded.push_back(entry_of_kind(VELKAN_KIND_RUN));
            run_end = run.end;
          }
        }
      }
      const Token& token = output[i];
      VelkanToken entry{};
      if ((fact & kUnchanged) != 0) {
        // A token, or a whole group, handed back as the host gave it.
        entry.kind = VELKAN_KIND_REUSE;
        entry.input_index = token.origin();
        encoded.push_back(entry);
        i += token.kind() == TokenKind::Open ? token.inner_size() + 2 : 1;
        continue;
      }
      entry.span = token.span().handle();
      switch (token.kind()) {
        case TokenKind::Open: {
          const uint32_t size = token.inner_size() + 2;
          if ((fact & kFreshGroup) != 0 && repeat_group(i, size, encoded)) {
            i += size;
            continue;
          }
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
        case TokenKind::Punct:
          entry.kind = VELKAN_KIND_PUNCT;
          entry.value = static_cast<uint8_t>(token.ch());
          entry.flags =
              token.spacing() == Spacing::Joint ? VELKAN_FLAG_JOINT : 0;
          break;
        case TokenKind::Ident:
        case TokenKind::Literal: {
          entry.kind = token.kind() == TokenKind::Ident ? VELKAN_KIND_IDENT
                                                        : VELKAN_KIND_LITERAL;
          const syntax::StringView text = token.text();
          entry.text = text.empty() ? nullptr : text.data();
          entry.text_len = static_cast<uint32_t>(text.size());
          entry.flags = token.is_raw() ? VELKAN_FLAG_RAW : 0;
          break;
        }
        case TokenKind::Absent:
          // Not a token tree: nothing to hand back.
          ++i;
          continue;
      }
      encoded.push_back(entry);
      ++i;
    }
    if (run_end != 0) encoded.push_back(entry_of_kind(VELKAN_KIND_RUN_END));
    return encoded;
  }

  // Writes a repeat record for the group built anew of `size` entries at
  // output entry `open` if an earlier copy of it was written; remembers it
  // as the first copy otherwise.
  auto repeat_group(uint32_t open, uint32_t size,
                    syntax::Vector<VelkanToken>& encoded) -> bool {
    const uint64_t hash = range_hash(output_, open, size);
    FirstCopies::Slot& slot = group_copies_.slot(hash);
    if (!slot.used) {
      slot = {hash, open, static_cast<uint32_t>(encoded.size()), 1, true, true};
      return false;
    }
    // A group already there with this hash is the first: it stays.
    if (output_[slot.first].inner_size() + 2 != size ||
        !same_entries(output_, slot.first, open, size)) {
      return false;
    }
    encoded[slot.encoded].flags |= VELKAN_FLAG_KEEP;
    encoded.push_back(repeat_of(slot.encoded));
    return true;
  }

  static auto entry_of_kind(uint8_t kind) -> VelkanToken {
    VelkanToken entry{};
    entry.kind = kind;
    return entry;
  }
  static auto repeat_of(uint32_t encoded) -> VelkanToken {
    VelkanToken entry = entry_of_kind(VELKAN_KIND_REPEAT);
    entry.input_index = encoded;
    return entry;
  }

  TokenSlice output_;
  TokenSlice input_;
  uint32_t size_;
  Facts facts_;
  // In output order once counted.
  syntax::Vector<Run> runs_;
  // Per run hash, the first run with it (its index in runs_).
  FirstCopies run_copies_;
  // Per group hash, the first group built anew with it (its output index).
  FirstCopies group_copies_;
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

auto encode(TokenSlice output, TokenSlice input)
    -> syntax::Vector<VelkanToken> {
  return Encoder(output, input).encode();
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
