/* The token bridge between the proc-macro layer (Rust) and the engine (C++).
 *
 * Token trees cross as one flat array of fixed-size entries in source order:
 * a group is an Open entry, the entries of its stream, and a Close entry.
 * The input of a call is the attribute's arguments followed by the annotated
 * item in one array, so every input entry has one index across both.
 *
 * Spans cross as 32-bit handles into a table that the Rust side keeps:
 * 0 is the call site, 1 the mixed site, 2 and up the spans of input tokens,
 * and a handle with the high bit set means "mixed-site hygiene, located at
 * the span of the handle without that bit".
 *
 * An output entry may name an input tree instead of describing a token
 * (VELKAN_KIND_REUSE): the Rust side then hands back the compiler's own token
 * or whole group, which is far cheaper than building one and keeps literals
 * exactly as written. An input group may also come opaque, without its
 * contents (VELKAN_FLAG_OPAQUE), where the caller knows the engine has nothing
 * to change inside it: the output can only reuse it whole. And an output
 * group built anew that comes again later (a fixed fragment of generated
 * code) is a repeat record of its first copy (VELKAN_KIND_REPEAT), which the
 * Rust side clones instead of building it again; so is a run of trees built
 * anew that comes again (VELKAN_KIND_RUN frames its first copy), which the
 * Rust side builds as a stream of its own to clone.
 *
 * Ownership: the input belongs to the caller for the length of the call.
 * Everything a call returns belongs to the engine until velkan_output_free.
 * No C++ exception leaves these functions. */
#ifndef VELKAN_BRIDGE_ABI_H
#define VELKAN_BRIDGE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the meaning or layout of anything below changes. */
#define VELKAN_ABI_VERSION 5u

enum {
  VELKAN_KIND_IDENT = 1,
  VELKAN_KIND_PUNCT = 2,
  VELKAN_KIND_LITERAL = 3,
  VELKAN_KIND_OPEN = 4,
  VELKAN_KIND_CLOSE = 5,
  VELKAN_KIND_REUSE = 6,  /* output only */
  VELKAN_KIND_REPEAT = 7, /* output only */
  /* Output only: the entries up to the matching Run end entry are trees of
   * the enclosing stream that a later Repeat entry names: a run. It holds
   * whole trees. */
  VELKAN_KIND_RUN = 8,
  VELKAN_KIND_RUN_END = 9
};

enum {
  VELKAN_DELIMITER_PARENTHESIS = 0,
  VELKAN_DELIMITER_BRACE = 1,
  VELKAN_DELIMITER_BRACKET = 2,
  VELKAN_DELIMITER_NONE = 3 /* invisible group from macro_rules! substitution */
};

enum {
  VELKAN_FLAG_RAW = 1,   /* identifier written r#name; text is name */
  VELKAN_FLAG_JOINT = 2, /* punctuation joined to the next character */
  /* Input Open only: the group's contents are not in the input (its Close
   * follows at once). The engine reads it as an empty group and may only
   * hand it back whole, unchanged, as a reuse record. The caller sends the
   * item's body so when nothing at its top level can be an `async fn`, and
   * a group inside a method body so when velkan_scan_groups finds it
   * opaque. */
  VELKAN_FLAG_OPAQUE = 4,
  /* Output Open only: a later Repeat entry names this group; keep it. */
  VELKAN_FLAG_KEEP = 8
};

#define VELKAN_SPAN_CALL_SITE 0u
#define VELKAN_SPAN_MIXED_SITE 1u
#define VELKAN_SPAN_MIXED_SITE_HYGIENE 0x80000000u

typedef struct VelkanToken {
  /* Ident, Literal: UTF-8 text, not NUL-terminated; null when empty. */
  const char* text;
  uint32_t text_len;
  /* Ident, Punct, Literal: the token's span. Open: the whole group.
   * Close: the close delimiter. */
  uint32_t span;
  /* Open: the open delimiter's span. */
  uint32_t open_span;
  /* Open: the number of entries between this one and its Close. */
  uint32_t inner_len;
  /* Reuse: index of the input entry that starts the reused tree.
   * Repeat: index of an earlier output Open entry, flagged
   * VELKAN_FLAG_KEEP, whose group (closed before this entry) comes again,
   * or of an earlier Run entry, whose trees (ended before this entry) come
   * again. */
  uint32_t input_index;
  /* VELKAN_KIND_*. */
  uint8_t kind;
  /* Punct: the ASCII character. Open, Close: VELKAN_DELIMITER_*. */
  uint8_t value;
  /* VELKAN_FLAG_*. */
  uint8_t flags;
  uint8_t reserved; /* zero */
} VelkanToken;

typedef struct VelkanCall {
  uint32_t abi_version; /* VELKAN_ABI_VERSION of the caller */
  const VelkanToken* entries;
  size_t args_len; /* entries[0, args_len) are the arguments */
  size_t item_len; /* entries[args_len, args_len + item_len) the item */
} VelkanCall;

typedef enum VelkanStatus {
  VELKAN_OK = 0,
  VELKAN_ERROR_VERSION = 1, /* caller and engine disagree on the ABI */
  VELKAN_ERROR_INPUT = 2,   /* the input array is malformed */
  VELKAN_ERROR_INTERNAL = 3 /* the engine failed (out of memory, a bug) */
} VelkanStatus;

typedef struct VelkanOutput {
  /* VELKAN_OK: the result stream (for a user error, the compile-error
   * tokens). Texts point into engine memory or into the input's texts. */
  const VelkanToken* entries;
  size_t len;
  /* Otherwise: what went wrong, UTF-8, not NUL-terminated. */
  const char* message;
  size_t message_len;
  /* Engine memory of this call; pass the output to velkan_output_free. */
  void* owner;
} VelkanOutput;

/* The engine's VELKAN_ABI_VERSION. */
uint32_t velkan_abi_version(void);

/* Runs the attribute macro on `call`. Always fills `out`, whatever the
 * status; release it with velkan_output_free. */
VelkanStatus velkan_expand(const VelkanCall* call, VelkanOutput* out);

/* Releases the memory of `out` and clears it. Accepts a cleared output. */
void velkan_output_free(VelkanOutput* out);

/* velkan_scan_groups writes one word per delimited group of a token tree's
 * text, in the order of their open delimiters: the delimiter (a
 * VELKAN_DELIMITER_* value, never NONE: invisible groups print as their
 * bare tokens), VELKAN_SCAN_OPAQUE when the engine needs nothing inside the
 * group (no `self`, `Self`, `__self` or `fn` in it, and a delimiter the
 * parser reads empty), and how many groups it holds, shifted. A doc comment
 * is the group of its `#[doc = "..."]`. */
enum {
  VELKAN_SCAN_DELIMITER_MASK = 3,
  VELKAN_SCAN_OPAQUE = 4,
  VELKAN_SCAN_INSIDE_SHIFT = 3
};
#define VELKAN_SCAN_FAILED ((size_t)-1)

/* Scans `text` (UTF-8, as the compiler prints a token tree) and writes the
 * words of its first `capacity` groups, and into `*entries` how many input
 * entries the first group takes when walked into with its opaque groups
 * left empty, which the caller checks its walk against. Returns how many
 * groups the text holds (call again with room for all when that exceeds
 * `capacity`), or VELKAN_SCAN_FAILED when the text does not read as
 * balanced tokens. */
size_t velkan_scan_groups(const char* text, size_t len, uint32_t* groups,
                          size_t capacity, size_t* entries);

#ifdef __cplusplus
}
#endif

#endif /* VELKAN_BRIDGE_ABI_H */
