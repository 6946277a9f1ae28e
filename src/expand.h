// The rewriting of the annotated item, and its printing.
#pragma once

#include "parse.h"
#include "syntax/token_stream.h"

namespace velkan {

// Rewrites every `async fn` of the item in place.
void expand(Item& item, bool not_send);

// Appends the item's tokens to `out`: a trait definition or an impl block,
// in source order.
void print_item(const Item& item, syntax::TokenStream& out);

}  // namespace velkan
