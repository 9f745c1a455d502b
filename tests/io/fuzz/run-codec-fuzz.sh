#!/bin/sh
# Builds the board frame codec fuzzer with clang and runs it.
#   tests/io/fuzz/run-codec-fuzz.sh [seconds] [work folder]
# Default: 60 s in /tmp/mm-codec-fuzz. The corpus and any crash files stay in the work folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../../src" && pwd)
seconds=${1:-60}
work=${2:-/tmp/mm-codec-fuzz}
mkdir -p "$work/corpus"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$src" \
    "$here/codec_fuzz.cpp" "$src/io/boardframecodec.cpp" -o "$work/io_codec_fuzz"
cd "$work"
exec ./io_codec_fuzz -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 corpus
