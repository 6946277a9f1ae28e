#include "parse.h"

#include "syntax/parse.h"

namespace velkan {

auto parse_item(syntax::ParseStream& in) -> syntax::Optional<Item> {
  syntax::Attrs attrs;
  if (!syntax::parse_outer_attrs(in, attrs)) return syntax::nullopt;

  // `unsafe` may start either kind of item, so the decision looks one token
  // further; the item itself is parsed from before `unsafe`.
  syntax::Lookahead first(in);
  syntax::ParseStream after_unsafe = in;
  syntax::Optional<syntax::Lookahead> second;
  if (first.peek_keyword("unsafe")) {
    after_unsafe.take();
    second.emplace(after_unsafe);
  }
  syntax::Lookahead& lookahead = second ? *second : first;

  // A `$vis` fragment of a `macro_rules!` expansion arrives as an invisible
  // group, possibly empty, where `pub` would stand: a trait follows.
  bool visibility_fragment = !second && in.peek_group(syntax::Delimiter::None);

  if (visibility_fragment || lookahead.peek_keyword("pub") ||
      lookahead.peek_keyword("trait")) {
    syntax::ItemTrait* trait =
        syntax::parse_item_trait(in, syntax::move(attrs));
    if (trait == nullptr) return syntax::nullopt;
    return Item::trait_def(trait);
  }
  if (lookahead.peek_keyword("impl")) {
    syntax::ItemImpl* impl = syntax::parse_item_impl(in, syntax::move(attrs));
    if (impl == nullptr) return syntax::nullopt;
    if (impl->trait_path == nullptr) {
      in.state().fail(syntax::Error::at(syntax::Span::call_site(),
                                        "expected a trait impl"));
      return syntax::nullopt;
    }
    return Item::trait_impl(impl);
  }
  lookahead.fail();
  return syntax::nullopt;
}

}  // namespace velkan
