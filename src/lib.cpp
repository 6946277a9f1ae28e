#include "lib.h"

namespace velkan {

auto velkan(syntax::TokenSlice /*args*/, syntax::TokenSlice item,
            syntax::Arena& /*arena*/) -> syntax::TokenStream {
  syntax::TokenStream out;
  out.append(item);
  return out;
}

}  // namespace velkan
