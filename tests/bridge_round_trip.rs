//! Token trees survive the bridge to the engine and back: text, raw flags,
//! spacing, delimiters and span locations, whether the engine hands a tree
//! back for reuse or the bridge builds it anew.

use bridge_check::{engine_round_trip, nested, round_trip};

type Reports = (usize, [(&'static str, &'static str, usize, usize); 8]);

const OPAQUE_CHANGED: &str =
    "bridge failed: engine status 3: the engine changed a group it was not shown";

fn assert_round_trips((_, modes): Reports) {
    for (mode, difference, reused, built) in modes {
        // Built anew, an opaque body would lose its contents: the call
        // fails instead, where the body crossed opaque.
        if mode == "opaque fresh" && difference == OPAQUE_CHANGED {
            continue;
        }
        assert_eq!(difference, "", "mode {mode}");
        match mode {
            "fresh" | "located" | "open" | "close" | "opaque fresh" => {
                assert_eq!(reused, 0, "mode {mode}")
            }
            "mixed" => {
                assert!(reused > 0 && built > 0, "mode {mode}: {reused} reused, {built} built")
            }
            // Every top-level tree comes back as one record.
            _ => assert_eq!(built, 0, "mode {mode}"),
        }
    }
}

#[round_trip(?Send, r#type 'a :: -> 0x1F_u8 "s" (x [y]))]
fn every_token_kind() {
    tokens! {
        fn r#match r#async r#dyn self Self crate super _ x2 ÿnicode
        'a 'static '_ &'b mut T<'c>
        :: -> => ..= ... <<= >>= != == && || += -= *= /= %= ^= &= |= <- #! $x
        + - * / % ^ ! ~ @ . , ; : # ? = < > & |
        0 1u8 0x1F_i64 0o17 0b1010 1_000 1.5 1e10 2.5E-3f32 1f64 1.0e+5
        'c' '\n' '\'' '\u{1F600}' b'x' b'\\'
        "str" "esc\"aped\n\u{0}" r"raw" r#"raw "hash""# b"bytes" br"raw bytes" br#"x"#
        c"cstr" cr"raw c" "multi
    line" true false
        () [] {} (a [b {c (d)}]) { [ ( ) ] } (()) [[x]]
    }
}

#[test]
fn every_token_kind_survives_every_path() {
    let reports = every_token_kind();
    assert_round_trips(reports);
    // The body holds no `async` and no invisible group: it crossed opaque.
    let (_, modes) = reports;
    assert_eq!(modes[7].1, OPAQUE_CHANGED);
}

// macro_rules! hands substituted fragments over as None-delimited groups.
macro_rules! invisible {
    ($t:ty, $e:expr, $p:path) => {
        #[round_trip(args $t)]
        fn invisible_groups() {
            let _: $t = $e;
            tokens! { $t $e $p ($e) }
        }
    };
}
invisible!(Vec<u8>, 1 + 2 * 3, ::std::vec::Vec);

#[test]
fn none_delimited_groups_survive() {
    let reports = invisible_groups();
    assert!(reports.0 >= 5, "only {} None-delimited groups in the input", reports.0);
    assert_round_trips(reports);
    // Invisible groups in the body may hold an `async fn`: it is flattened.
    assert_eq!(reports.1[7].1, "");
}

#[round_trip()]
fn nothing() {}

#[test]
fn empty_arguments_and_bare_items_survive() {
    assert_round_trips(nothing());
}

// The macro's own entry hands back a trait without async fns as it came,
// through the same bridge.
#[engine_round_trip]
trait Plain {
    fn get(&self, key: &str) -> Option<&'static str> {
        let _ = (r#key, 'x', b"y", 1.5e3f64, [0u8; 4]);
        None
    }
}

#[test]
fn engine_entry_hands_back_an_unchanged_item() {
    let (difference, reused, built) = Plain();
    assert_eq!(difference, "");
    // `trait`, `Plain` and the body, which crossed opaque.
    assert_eq!((reused, built), (3, 0));
}

#[test]
fn deep_nesting_does_not_overflow() {
    assert_eq!(nested!(100000, 0), 100000);
    assert_eq!(nested!(100000, 1), 100000);
}
