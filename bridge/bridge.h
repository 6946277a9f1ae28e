// The engine's side of the token bridge: decoding a call's flat input into
// token streams, encoding a result stream, and running one call behind the
// C boundary.
#pragma once

#include <cstddef>

#include "abi.h"
#include "syntax/arena.h"
#include "syntax/string.h"
#include "syntax/token_stream.h"
#include "syntax/vector.h"

namespace velkan::bridge {

// Decodes the whole input of `call` (arguments, then item) into `into`, each
// token's origin being its index in the flat input. Returns an empty string,
// or what is malformed about the input.
[[nodiscard]] auto decode(const VelkanCall& call, syntax::TokenStream& into)
    -> syntax::String;

// The VELKAN_DELIMITER_* value of `delimiter`.
[[nodiscard]] auto encode_delimiter(syntax::Delimiter delimiter) -> uint8_t;

// Encodes `output`. An entry that still equals the `input` entry at its
// origin becomes a reuse record, and so does a whole group whose entries all
// do and follow each other in the input. Linear in the output's size.
[[nodiscard]] auto encode(syntax::TokenSlice output, syntax::TokenSlice input)
    -> syntax::Vector<VelkanToken>;

// What a call computes: the result stream for `args` and `item`, whose texts
// live in `arena`, in the inputs or in static storage.
using Transform = auto(*)(const void* context, syntax::TokenSlice args,
                          syntax::TokenSlice item, syntax::Arena& arena)
                      -> syntax::TokenStream;

// Checks the ABI version, decodes, runs `transform`, encodes, and fills
// `out`. Catches everything: no exception leaves this function.
[[nodiscard]] auto run_call(const VelkanCall* call, VelkanOutput* out,
                            Transform transform, const void* context) noexcept
    -> VelkanStatus;

}  // namespace velkan::bridge
