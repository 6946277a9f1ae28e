#!/usr/bin/env python3
"""Writes a Rust library with N annotated traits and N impls of them, each
with 8 methods (sync and async, with bodies), for expansion benchmarks.

usage: gen_traits.py ATTRIBUTE [N] > lib.rs
ATTRIBUTE is the attribute path, e.g. velkan::velkan or identity::identity.
"""
import sys

attribute = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 400

METHODS = [
    ("async fn load(&self, key: &str) -> Option<String>",
     "let k = key.len() + self.base(); if k > 3 { Some(format!(\"{key}{k}\")) } else { None }"),
    ("fn base(&self) -> usize", "self.0 as usize * 2 + 1"),
    ("async fn store(&mut self, key: String, value: Vec<u8>) -> Result<(), String>",
     "if value.is_empty() { return Err(key); } self.0 += value.len() as u32; Ok(())"),
    ("async fn sum<'a>(&self, items: &'a [u32], scale: u32) -> u32",
     "let mut total = 0; for item in items.iter() { total += item * scale + self.0; } total"),
    ("fn name(&self) -> &'static str", "match self.0 % 3 { 0 => \"zero\", 1 => \"one\", _ => \"two\" }"),
    ("async fn pair(&self, (a, b): (u8, u16), c: impl Into<u64> + Send) -> u64",
     "let c: u64 = c.into(); a as u64 + b as u64 * c + self.0 as u64",
     "async fn pair(&self, ab: (u8, u16), c: impl Into<u64> + Send) -> u64"),
    ("async fn nothing(&self)", "let _ = self.name(); let _unused = [1u8, 2, 3].len();"),
    ("fn check(&self, limit: u32) -> bool", "self.0 < limit && limit != 0 || self.0 == 7"),
]

out = ["#![allow(dead_code, unused, async_fn_in_trait)]"]
for i in range(count):
    out.append(f"#[{attribute}]")
    out.append(f"pub trait Trait{i} {{")
    for method in METHODS:
        # A declaration without a body takes no patterns.
        out.append(f"    {method[2] if len(method) > 2 else method[0]};")
    out.append("}")
    out.append(f"pub struct Type{i}(u32);")
    out.append(f"#[{attribute}]")
    out.append(f"impl Trait{i} for Type{i} {{")
    for method in METHODS:
        out.append(f"    {method[0]} {{ {method[1]} }}")
    out.append("}")
print("\n".join(out))
