#!/bin/bash
# Prints `hot` or `cold`: the class of code a unity unit that build.rs wrote
# holds, which is that of its sources (a unit holds sources of one class
# only): its first source is marked `hot` in engine_sources.txt or not.
# usage: bench/unit_class.sh REPO UNIT_CPP
set -euo pipefail
repo=$1
first=$(sed -n 's|^#include "'"$repo"'/\(.*\)"$|\1|p' "$2" | head -1)
if grep -v '^#' "$repo/engine_sources.txt" | awk 'NF && $2 == "hot" {print $1}' | grep -qxF "$first"; then
  echo hot
else
  echo cold
fi
