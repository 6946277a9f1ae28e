// The invisible groups of `macro_rules!` fragments in a rewritten item.
//
// The compiler reads an invisible group that a macro hands back inside a
// stream it rebuilt as the bare tokens the group holds: `a * $e` with
// `$e = 1 + 1` would compute `a * 1 + 1`, and `&$t` with
// `$t = dyn Fn() + Sync` would be an ambiguous `+`. Only a stream handed
// back untouched keeps the fragments it holds whole, and the streams of a
// rewritten item are rebuilt. So each fragment whose bare tokens would read
// differently where it stands takes parentheses instead of its invisible
// group; the parentheses keep the group's spans, and the compiler does not
// report them as unused.
#pragma once

#include "parse.h"
#include "syntax/parse_stream.h"

namespace velkan {

// Expression fragments everywhere but where an invisible group reads the
// same as its tokens (const generic arguments, patterns, a block-like
// expression standing as a statement or a `match` arm); type fragments
// holding several bounds behind `&`, `*` or a `->` of a function type; and,
// in the tokens of macro invocations that the rewriting changed, groups
// that hold an operator expression that is neither a type nor a pattern.
// `tokens` are the item's: without an invisible group among them, which is
// the case outside `macro_rules!`, there is nothing to walk.
void keep_fragments_whole(Item& item, syntax::TokenSlice tokens,
                          syntax::ParseState& state);

}  // namespace velkan
