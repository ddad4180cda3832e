#!/usr/bin/env bash
# Builds the benchmarks in their own Release tree, runs them on a private
# Xvfb display and ends with one line per figure: "name: value unit".
#
#   bench/run.sh            all benchmarks
#   bench/run.sh startup    only the named steps (see `steps` below)
#   bench/run.sh ftp-soak   the fault soak of remote-document saves
#
# KX_BENCH_BUILD_DIR (build-bench), KX_BENCH_RUNS (10 starts per program),
# KX_BENCH_JOBS (build jobs, all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${KX_BENCH_BUILD_DIR:-build-bench}"
runs="${KX_BENCH_RUNS:-10}"
jobs="${KX_BENCH_JOBS:-$(nproc)}"

scripts/install-deps.sh --bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKX_BUILD_BENCH=ON -DKX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$jobs"

bench_bin="$build_dir/bench"
results="$build_dir/bench/results"
mkdir -p "$results"
figures="$results/figures.txt"
: >"$figures"
failed=0
xvfb_pid=""

cleanup() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# A display of our own, so no window manager or other program's windows are
# in the way; Xvfb picks a free display number and reports it when ready.
start_xvfb() {
  local display_file="$results/xvfb-display"
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" \
    >"$results/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$display_file" ]]; then
    echo "Xvfb did not start; see $results/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
}

# figure NAME VALUE UNIT: records one result line (an empty value is a
# failed measurement).
figure() {
  if [[ -z "$2" || "$2" == "null" ]]; then
    echo "$1: failed" >>"$figures"
    failed=1
  else
    echo "$1: $2 $3" >>"$figures"
  fi
}

# gbench_seconds JSON RUN AGGREGATE: an aggregate (median, min, mean...) of a
# Google Benchmark run's real time, in seconds; empty when it is missing.
gbench_seconds() {
  [[ -s "$1" ]] || return 0
  jq -r --arg run "$2" --arg agg "$3" '
    [.benchmarks[]
     | select((.run_name == $run or (.run_name | startswith($run + "/")))
              and .aggregate_name == $agg and (.error_occurred | not))
     | .real_time * ({"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[.time_unit])]
    | if length == 0 then "" else .[0] end' "$1" | awk 'NF { printf "%.3f", $1 }' || true
}

# gbench_counter JSON RUN AGGREGATE COUNTER: a user counter of a Google
# Benchmark aggregate; empty when it is missing.
gbench_counter() {
  [[ -s "$1" ]] || return 0
  jq -r --arg run "$2" --arg agg "$3" --arg name "$4" '
    [.benchmarks[]
     | select((.run_name == $run or (.run_name | startswith($run + "/")))
              and .aggregate_name == $agg and (.error_occurred | not))
     | .[$name] | select(. != null)]
    | if length == 0 then "" else .[0] end' "$1" || true
}

# ratio A B: A / B to two places.
ratio() {
  [[ -n "$1" && -n "$2" ]] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b }'
}

# --- Steps: one function per benchmark; add new ones to `steps`. ---------

# Start-up to the main window's first map, Kestrix beside Geany, both with
# one PHP file; the starts of the two programs are interleaved. Then the
# time to a painted window that answers (see step_typing's editor bench). (Debian's
# libbenchmark warns that it was built as DEBUG; the times here come from
# our own clock, not from its timing loop.)
step_startup() {
  local json="$results/startup.json"
  "$bench_bin/kx_bench_startup" \
    --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json \
    --kestrix="$build_dir/bin/kestrix" --geany="$(command -v geany)" \
    --file=bench/startup/sample.php \
    --program_log="$results/startup-programs.log" || failed=1
  local kestrix geany
  kestrix=$(gbench_seconds "$json" startup/kestrix median)
  geany=$(gbench_seconds "$json" startup/geany median)
  figure startup_kestrix_median "$kestrix" s
  figure startup_kestrix_min "$(gbench_seconds "$json" startup/kestrix min)" s
  figure startup_geany_median "$geany" s
  figure startup_geany_min "$(gbench_seconds "$json" startup/geany min)" s
  # To a painted window that answers, chrome and all: with no file (its
  # first painting) and with a 1 MB file (shown and answering a key).
  local json2="$results/startup-ready.json" file ours theirs ready_no_file ready_1mb
  editor_bench "$json2" '^startup/' || true
  for file in no_file php_1mb; do
    ours=$(gbench_seconds "$json2" "startup/kestrix/$file" median)
    theirs=$(gbench_seconds "$json2" "startup/geany/$file" median)
    figure "startup_ready_${file}_kestrix" "$ours" s
    figure "startup_ready_${file}_geany" "$theirs" s
    [[ $file == no_file ]] && ready_no_file=$(ratio "$ours" "$theirs") || ready_1mb=$(ratio "$ours" "$theirs")
  done
  figure startup_ready_no_file_ratio_kestrix_to_geany "$ready_no_file" x
  figure startup_ready_1mb_ratio_kestrix_to_geany "$ready_1mb" x
  figure startup_ratio_kestrix_to_geany "$(ratio "$kestrix" "$geany")" x
}

# Parsing every PHP file of Debian's WordPress package into one code model
# (single-threaded), beside universal-ctags on the same tree. The package
# is fetched once into the results folder; KX_BENCH_WORDPRESS names an
# already extracted tree to use instead.
wordpress_tree() {
  if [[ -n "${KX_BENCH_WORDPRESS:-}" ]]; then
    echo "$KX_BENCH_WORDPRESS"
    return
  fi
  local dir="$results/wordpress"
  if [[ ! -d "$dir/root/usr/share/wordpress" ]]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get download wordpress >/dev/null) || return 1
    dpkg-deb -x "$dir"/wordpress_*.deb "$dir/root" || return 1
  fi
  echo "$dir/root"
}

step_parser() {
  local json="$results/parser.json" tree
  if ! tree=$(wordpress_tree); then
    echo "could not fetch the wordpress package" >&2
    figure parser_wordpress_seconds "" s
    return
  fi
  "$bench_bin/kx_bench_parser" --tree="$tree" --ctags="$(command -v ctags)" \
    --benchmark_repetitions="$runs" \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json || failed=1
  local parse ctags bytes
  parse=$(gbench_seconds "$json" parse/tree median)
  ctags=$(gbench_seconds "$json" ctags/tree median)
  bytes=$(gbench_counter "$json" parse/tree median bytes)
  figure parser_wordpress_files "$(gbench_counter "$json" parse/tree median files)" files
  figure parser_wordpress_declarations "$(gbench_counter "$json" parse/tree median declarations)" declarations
  figure parser_wordpress_items "$(gbench_counter "$json" parse/tree median items)" items
  figure parser_wordpress_seconds "$parse" s
  figure parser_wordpress_mb_per_s \
    "$([[ -n "$bytes" && -n "$parse" ]] && awk -v b="$bytes" -v t="$parse" 'BEGIN { if (t > 0) printf "%.1f", b / t / 1e6 }')" MB/s
  figure parser_wordpress_peak_rss \
    "$(gbench_counter "$json" parse/tree median peak_rss_bytes | awk 'NF { printf "%.1f", $1 / 1048576 }')" MiB
  figure parser_wordpress_model_heap \
    "$(gbench_counter "$json" parse/tree median model_heap_bytes | awk 'NF { printf "%.1f", $1 / 1048576 }')" MiB
  figure parser_ctags_seconds "$ctags" s
  figure parser_ratio_kestrix_to_ctags "$(ratio "$parse" "$ctags")" x
  figure parser_many_globals_seconds "$(gbench_seconds "$json" parse/many_globals median)" s
}

# gbench_field JSON RUN AGGREGATE FIELD: a field (bytes_per_second, a
# counter...) of a Google Benchmark aggregate; empty when it is missing.
gbench_field() {
  [[ -s "$1" ]] || return 0
  jq -r --arg run "$2" --arg agg "$3" --arg field "$4" '
    [.benchmarks[]
     | select((.run_name == $run or (.run_name | startswith($run + "/")))
              and .aggregate_name == $agg and (.error_occurred | not))
     | .[$field]]
    | if length == 0 or .[0] == null then "" else .[0] end' "$1" || true
}

# mb_per_s BYTES_PER_SECOND: in MB/s (1e6 bytes).
mb_per_s() {
  [[ -n "$1" ]] && awk -v b="$1" 'BEGIN { printf "%.3f", b / 1e6 }'
}

# The WordPress tree of wordpress_tree, at its web root.
fetch_wordpress() {
  local tree
  tree=$(wordpress_tree) || return 1
  if [[ -d "$tree/usr/share/wordpress" ]]; then
    echo "$tree/usr/share/wordpress"
  else
    echo "$tree"
  fi
}

# Lexer: core throughput per class on WordPress and generated sources,
# PHP's token_get_all over the same PHP files in the same run, pathological
# inputs, allocations per token; then inside QScintilla the colouring of an
# 8 MB PHP file (ours against QsciLexerHTML) and one keystroke in a
# 100,000-line file.
step_lexer() {
  local corpus json="$results/lexer.json" qjson="$results/lexer-qsci.json"
  corpus=$(fetch_wordpress) || { figure lexer_corpus "" ""; return; }
  "$bench_bin/kx_bench_lexer" --corpus="$corpus" \
    --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json || failed=1
  local php_tga
  php_tga=$(php bench/lexer/token_get_all.php "$corpus") || php_tga=""

  local name html php
  for name in wordpress_php_as_html wordpress_php_as_php wordpress_css wordpress_js \
              generated_css generated_js generated_html; do
    figure "lexer_core_$name" "$(mb_per_s "$(gbench_field "$json" "core/$name" median bytes_per_second)")" MB/s
  done
  html=$(mb_per_s "$(gbench_field "$json" core/wordpress_php_as_html median bytes_per_second)")
  php=$(mb_per_s "$(gbench_field "$json" core/wordpress_php_as_php median bytes_per_second)")
  figure lexer_php_token_get_all "$php_tga" MB/s
  figure lexer_ratio_html_class_to_token_get_all "$(ratio "$html" "$php_tga")" x
  figure lexer_ratio_php_class_to_token_get_all "$(ratio "$php" "$php_tga")" x
  figure lexer_long_line_2mb "$(mb_per_s "$(gbench_field "$json" pathological/long_line_2mb median bytes_per_second)")" MB/s
  figure lexer_heredoc_10000_lines "$(gbench_field "$json" pathological/heredoc_10000_lines median real_time | awk 'NF { printf "%.3f", $1 }')" ms
  figure lexer_largest_hash_bucket "$(mb_per_s "$(gbench_field "$json" pathological/largest_hash_bucket median bytes_per_second)")" MB/s
  local one ten
  one=$(gbench_field "$json" linear/generated_html_1mb median real_time)
  ten=$(gbench_field "$json" linear/generated_html_10mb median real_time)
  figure lexer_linear_10mb_to_1mb "$(ratio "$ten" "$one")" x
  for name in wordpress_php_as_html generated_css generated_js; do
    figure "lexer_allocations_per_token_$name" \
      "$(gbench_field "$json" "allocations/$name" median allocations_per_token)" allocations
  done

  QT_QPA_PLATFORM=offscreen "$bench_bin/kx_bench_lexer_qsci" --corpus="$corpus" \
    --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
    --benchmark_out="$qjson" --benchmark_out_format=json || failed=1
  local ours theirs
  ours=$(gbench_field "$qjson" qsci/full_colour_8mb/weblex median real_time)
  theirs=$(gbench_field "$qjson" qsci/full_colour_8mb/qscintilla_html median real_time)
  figure lexer_qsci_full_colour_8mb_weblex "$(awk -v v="$ours" 'BEGIN { if (v != "") printf "%.3f", v }')" ms
  figure lexer_qsci_full_colour_8mb_qscintilla_html "$(awk -v v="$theirs" 'BEGIN { if (v != "") printf "%.3f", v }')" ms
  figure lexer_qsci_full_colour_ratio_weblex_to_qscintilla_html "$(ratio "$ours" "$theirs")" x
  figure lexer_qsci_keystroke_100000_lines_weblex \
    "$(gbench_field "$qjson" qsci/keystroke_100000_lines/weblex median real_time | awk 'NF { printf "%.3f", $1 }')" ms
  figure lexer_qsci_keystroke_100000_lines_no_lexer \
    "$(gbench_field "$qjson" qsci/keystroke_100000_lines/no_lexer median real_time | awk 'NF { printf "%.3f", $1 }')" ms
  figure lexer_qsci_keystroke_lines_lexed \
    "$(gbench_field "$qjson" qsci/keystroke_100000_lines/weblex median lines_lexed | awk 'NF { printf "%d", $1 }')" lines
}

# A tree with many binary files beside text: the WordPress package and
# Debian's Adwaita icon theme (thousands of PNG files) extracted side by side.
binary_tree() {
  local dir="$results/binary-tree"
  if [[ ! -d "$dir/root/usr/share/icons" ]]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get download wordpress adwaita-icon-theme >/dev/null) || return 1
    local deb
    for deb in "$dir"/*.deb; do dpkg-deb -x "$deb" "$dir/root" || return 1; done
  fi
  echo "$dir/root/usr/share"
}

# search_pair NAME TREE GREP_FLAGS [KESTRIX_FLAGS...] -- TEXT: Find in Files
# with kestrix-find beside grep over the same tree (runs alternating, both
# writing their rows to a file, as grep stops at the first hit of a file
# when its output is /dev/null); ripgrep, when installed, as a third.
# Prints the three medians (seconds).
search_pair() {
  local name="$1" tree="$2" grep_flags="$3" text="$4"; shift 4
  local kxfind="$build_dir/src/documents/kestrix-find"
  local kx_times=() grep_times=() rg_times=() start end i
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$kxfind" "$@" -- "$text" "$tree" >"$results/search-$name-kestrix.txt" 2>/dev/null || true
    end=$(date +%s%N)
    kx_times+=($((end - start)))
    start=$(date +%s%N)
    grep "$grep_flags" -- "$text" "$tree" >"$results/search-$name-grep.txt" || true
    end=$(date +%s%N)
    grep_times+=($((end - start)))
    if command -v rg >/dev/null; then
      start=$(date +%s%N)
      rg --no-config -uuu -i $([[ "$grep_flags" == *F* ]] && echo -F) -n -- "$text" "$tree" \
        >"$results/search-$name-rg.txt" || true
      end=$(date +%s%N)
      rg_times+=($((end - start)))
    fi
  done
  median_seconds() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f", v[int((NR + 1) / 2)] / 1e9 }'; }
  echo "$(median_seconds "${kx_times[@]}") $(median_seconds "${grep_times[@]}") $(median_seconds "${rg_times[@]}")"
}

# Find in Files (case-insensitive, every file, recursive) beside `grep -rni`:
# plain text and a regular expression over WordPress, plain text over the
# tree with many binary files. KX_BENCH_SEARCH_TEXT picks the plain text
# (get_option by default), KX_BENCH_SEARCH_REGEX the expression.
step_search() {
  local tree bintree text="${KX_BENCH_SEARCH_TEXT:-get_option}" regex="${KX_BENCH_SEARCH_REGEX:-function\s+get_\w+\(}"
  local kxfind="$build_dir/src/documents/kestrix-find"
  tree=$(fetch_wordpress) || { figure search_corpus "" ""; return; }
  bintree=$(binary_tree) || { figure search_binary_corpus "" ""; return; }
  local plain regexp binary kx grep_s rg
  read -r kx grep_s rg <<<"$(search_pair plain "$tree" -rniF "$text")"
  plain=$(ratio "$kx" "$grep_s")
  figure search_text "$text" ""
  figure search_kestrix_summary "$(tail -1 "$results/search-plain-kestrix.txt")" ""
  figure search_grep_lines "$(wc -l <"$results/search-plain-grep.txt")" lines
  figure search_kestrix_median "$kx" s
  figure search_grep_median "$grep_s" s
  [[ -n "$rg" ]] && figure search_ripgrep_median "$rg" s
  figure search_kestrix_peak_rss \
    "$(/usr/bin/time -f %M "$kxfind" "$text" "$tree" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')" MiB
  figure search_largest_file \
    "$(find "$tree" -type f -printf '%s\n' | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1048576 }')" MiB

  # grep -P reads the same expression syntax as the program (Perl's).
  read -r kx grep_s rg <<<"$(search_pair regex "$tree" -rniP "$regex" --regex)"
  regexp=$(ratio "$kx" "$grep_s")
  figure search_regex "$regex" ""
  figure search_regex_kestrix_summary "$(tail -1 "$results/search-regex-kestrix.txt")" ""
  figure search_regex_grep_lines "$(wc -l <"$results/search-regex-grep.txt")" lines
  figure search_regex_kestrix_median "$kx" s
  figure search_regex_grep_median "$grep_s" s
  [[ -n "$rg" ]] && figure search_regex_ripgrep_median "$rg" s

  read -r kx grep_s rg <<<"$(search_pair binary "$bintree" -rniF "$text")"
  binary=$(ratio "$kx" "$grep_s")
  figure search_binary_tree_files "$(find "$bintree" -type f | wc -l)" files
  figure search_binary_tree_png_files "$(find "$bintree" -type f -name '*.png' | wc -l)" files
  figure search_binary_tree_kestrix_summary "$(tail -1 "$results/search-binary-kestrix.txt")" ""
  figure search_binary_tree_grep_lines "$(wc -l <"$results/search-binary-grep.txt")" lines
  figure search_binary_tree_kestrix_median "$kx" s
  figure search_binary_tree_grep_median "$grep_s" s
  [[ -n "$rg" ]] && figure search_binary_tree_ripgrep_median "$rg" s
  figure search_regex_ratio_kestrix_to_grep "$regexp" x
  figure search_binary_tree_ratio_kestrix_to_grep "$binary" x
  figure search_ratio_kestrix_to_grep "$plain" x
}

# Large files, Kestrix beside Geany (each with the settings it ships with),
# every run a fresh start with the file on the command line: see
# bench/editor/editor_bench.cpp for what is timed. The files are made from
# the WordPress tree's PHP files in build-bench/bench/results/editor-files.
# Medians of KX_BENCH_EDITOR_RUNS (3) runs, those of the two programs
# interleaved.
editor_bench() {
  local json="$1" filter="$2" corpus
  corpus=$(fetch_wordpress) || return 1
  "$bench_bin/kx_bench_editor" --benchmark_filter="$filter" \
    --benchmark_repetitions="${KX_BENCH_EDITOR_RUNS:-3}" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json \
    --kestrix="$build_dir/bin/kestrix" --geany="$(command -v geany)" \
    --corpus="$corpus" --work="$results/editor-files" \
    --program_log="$results/editor-programs.log" || failed=1
}

# Typing 500 keys, one per 40 ms, in the middle of a 10 MB PHP file.
step_typing() {
  local json="$results/typing.json" ours theirs
  editor_bench "$json" '^typing/' || { figure typing_corpus "" ""; return; }
  local num='NF { printf "%.2f", $1 }'
  ours=$(gbench_counter "$json" typing/kestrix median cpu_per_key_ms | awk "$num")
  theirs=$(gbench_counter "$json" typing/geany median cpu_per_key_ms | awk "$num")
  figure typing_10mb_cpu_per_key_kestrix "$ours" ms
  figure typing_10mb_cpu_per_key_geany "$theirs" ms
  figure typing_10mb_median_latency_ms "$(gbench_counter "$json" typing/kestrix median median_latency_ms | awk "$num")" ms
  figure typing_10mb_p99_latency_ms "$(gbench_counter "$json" typing/kestrix median p99_latency_ms | awk "$num")" ms
  figure typing_10mb_max_stall_ms "$(gbench_counter "$json" typing/kestrix median max_stall_ms | awk "$num")" ms
  figure typing_10mb_max_stall_geany_ms "$(gbench_counter "$json" typing/geany median max_stall_ms | awk "$num")" ms
  figure typing_10mb_cpu_ratio_kestrix_to_geany "$(ratio "$ours" "$theirs")" x
}

# Opening a 10 MB and a 100 MB PHP file and a 10 MB line: from the exec to
# a window that shows the document and answers a key.
step_open() {
  local json="$results/open.json" file ours theirs
  editor_bench "$json" '^open/' || { figure open_corpus "" ""; return; }
  for file in line_10mb php_100mb php_10mb; do
    local name=${file#php_}
    ours=$(gbench_seconds "$json" "open/kestrix/$file" median)
    theirs=$(gbench_seconds "$json" "open/geany/$file" median)
    figure "open_${name}_kestrix" "$ours" s
    figure "open_${name}_kestrix_first_painted" \
      "$(gbench_counter "$json" "open/kestrix/$file" median first_painted_s | awk 'NF { printf "%.3f", $1 }')" s
    figure "open_${name}_geany" "$theirs" s
    figure "open_${name}_ratio_kestrix_to_geany" "$(ratio "$ours" "$theirs")" x
  done
}

# Resident memory once settled after opening 10 MB, 100 MB and 20 ordinary
# PHP files; per MB of file: the growth from the 10 MB to the 100 MB file.
step_memory() {
  local json="$results/memory.json" program file
  editor_bench "$json" '^memory/' || { figure memory_corpus "" ""; return; }
  local mib='NF { printf "%.1f", $1 / 1048576 }'
  declare -A per_mb
  for program in kestrix geany; do
    for file in php_10mb php_100mb twenty_files; do
      figure "memory_${program}_${file}" \
        "$(gbench_counter "$json" "memory/$program/$file" median rss_bytes | awk "$mib")" MiB
    done
    per_mb[$program]=$(awk -v a="$(gbench_counter "$json" "memory/$program/php_10mb" median rss_bytes)" \
      -v b="$(gbench_counter "$json" "memory/$program/php_100mb" median rss_bytes)" \
      -v fa="$(gbench_counter "$json" "memory/$program/php_10mb" median file_bytes)" \
      -v fb="$(gbench_counter "$json" "memory/$program/php_100mb" median file_bytes)" \
      'BEGIN { if (a != "" && b != "" && fb > fa) printf "%.2f", (b - a) / (fb - fa) }')
    figure "memory_${program}_rss_per_mb_of_file" "${per_mb[$program]}" MB/MB
  done
  figure rss_per_mb_ratio_kestrix_to_geany "$(ratio "${per_mb[kestrix]}" "${per_mb[geany]}")" x
}

# FTP: a 200 MB get and put, a 2,000-file folder upload, the delete of a
# 2,000-file tree and its download (lftp's mirror beside ours), through a local pyftpdlib server and then through
# Debian's vsftpd, Kestrix's client beside curl and lftp in the same run
# (runs interleaved). KX_BENCH_FTP_MB and KX_BENCH_FTP_FILES change the sizes.
step_ftp() {
  local server prefix json work what ours theirs
  for server in pyftpdlib vsftpd; do
    prefix=ftp_
    [[ $server == vsftpd ]] && prefix=ftp_vsftpd_
    json="$results/ftp-$server.json" work="$results/ftp-work"
    [[ $server == pyftpdlib ]] && json="$results/ftp.json"
    mkdir -p "$work"
    "$bench_bin/kx_bench_ftp" --server="$server" --size_mb="${KX_BENCH_FTP_MB:-200}" \
      --files="${KX_BENCH_FTP_FILES:-2000}" --work="$work" \
      --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
      --benchmark_display_aggregates_only=true \
      --benchmark_out="$json" --benchmark_out_format=json || failed=1
    for what in get put; do
      ours=$(mb_per_s "$(gbench_field "$json" "$what/kestrix" median bytes_per_second)")
      theirs=$(mb_per_s "$(gbench_field "$json" "$what/curl" median bytes_per_second)")
      figure "${prefix}${what}_kestrix" "$ours" MB/s
      figure "${prefix}${what}_curl" "$theirs" MB/s
      figure "${prefix}${what}_ratio_kestrix_to_curl" "$(ratio "$ours" "$theirs")" x
    done
    ours=$(gbench_seconds "$json" upload_tree/kestrix median)
    theirs=$(gbench_seconds "$json" upload_tree/curl median)
    figure "${prefix}upload_tree_kestrix" "$ours" s
    figure "${prefix}upload_tree_curl" "$theirs" s
    # Throughput ratio: curl's time over ours.
    figure "${prefix}upload_tree_ratio_kestrix_to_curl" "$(ratio "$theirs" "$ours")" x
    ours=$(gbench_seconds "$json" delete_tree/kestrix median)
    theirs=$(gbench_seconds "$json" delete_tree/lftp median)
    figure "${prefix}delete_tree_kestrix" "$ours" s
    figure "${prefix}delete_tree_lftp" "$theirs" s
    # Time ratio: ours over lftp's (lower is better).
    figure "${prefix}delete_tree_ratio_kestrix_to_lftp" "$(ratio "$ours" "$theirs")" x
    ours=$(gbench_seconds "$json" download_tree/kestrix median)
    theirs=$(gbench_seconds "$json" download_tree/lftp median)
    figure "${prefix}small_files_kestrix" "$ours" s
    figure "${prefix}small_files_lftp" "$theirs" s
    # Time ratio: ours over lftp's (lower is better).
    figure "${prefix}small_files_ratio_kestrix_to_lftp" "$(ratio "$ours" "$theirs")" x
  done
}

# Code intelligence: the WordPress tree loaded as a project through the
# real code manager and parser thread, with the event loop running: time
# until every file is parsed (and beside it the same files parsed on one
# thread, the parser step's way), the model's memory, the longest stall of
# the main thread meanwhile, one keystroke in a 5,000-line document until
# its declarations are handed over, a cancelled load until it returns; then
# the PHP completion list at 200 places of the tree (build time and
# shortcut-to-list time).
step_codeintel() {
  local json="$results/codeintel.json" tree
  if ! tree=$(fetch_wordpress); then
    echo "could not fetch the wordpress package" >&2
    figure codeintel_wordpress_parsed_seconds "" s
    return
  fi
  "$bench_bin/kx_bench_codeintel" --tree="$tree" \
    --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json || failed=1
  local mib='NF { printf "%.1f", $1 / 1048576 }' num='NF { printf "%.3f", $1 }'
  figure codeintel_wordpress_files "$(gbench_counter "$json" codeintel/load median files | awk 'NF { printf "%d", $1 }')" files
  figure codeintel_wordpress_parsed_seconds "$(gbench_counter "$json" codeintel/load median parsed_seconds | awk "$num")" s
  figure codeintel_wordpress_one_thread_seconds "$(gbench_counter "$json" codeintel/load median one_thread_seconds | awk "$num")" s
  figure codeintel_ratio_to_one_thread_parse "$(gbench_counter "$json" codeintel/load median ratio_to_one_thread | awk 'NF { printf "%.2f", $1 }')" x
  figure codeintel_model_heap "$(gbench_counter "$json" codeintel/load median model_heap_bytes | awk "$mib")" MiB
  figure codeintel_peak_rss "$(gbench_counter "$json" codeintel/load median peak_rss_bytes | awk "$mib")" MiB
  figure codeintel_longest_main_thread_stall "$(gbench_counter "$json" codeintel/load median longest_stall_ms | awk "$num")" ms
  figure codeintel_keystroke_5000_lines_median "$(gbench_field "$json" codeintel/keystroke median real_time | awk "$num")" ms
  figure codeintel_keystroke_5000_lines_worst "$(gbench_counter "$json" codeintel/keystroke median worst_ms | awk "$num")" ms
  figure codeintel_completion_positions "$(gbench_counter "$json" codeintel/completion median positions | awk 'NF { printf "%d", $1 }')" places
  figure codeintel_completion_build_median "$(gbench_counter "$json" codeintel/completion median build_median_ms | awk "$num")" ms
  figure codeintel_completion_build_p95 "$(gbench_counter "$json" codeintel/completion median build_p95_ms | awk "$num")" ms
  figure codeintel_completion_request_median "$(gbench_counter "$json" codeintel/completion median request_median_ms | awk "$num")" ms
  figure codeintel_completion_request_p95 "$(gbench_counter "$json" codeintel/completion median request_p95_ms | awk "$num")" ms
  figure codeintel_abort_load_median "$(gbench_field "$json" codeintel/abort_load median real_time | awk "$num")" ms
  figure codeintel_abort_load_worst "$(gbench_counter "$json" codeintel/abort_load median worst_ms | awk "$num")" ms
}

# The PHP beautifier over every PHP file of the WordPress tree: throughput
# with the beautifier's own default options (the token check included);
# then, for those defaults and for the defaults of the editor's settings,
# how many files were formatted, refused by the token check (with the
# reasons), left alone as mixed files ending inside PHP, made invalid
# ("php -l" rejects the output but accepts the input) and changed by
# formatting them a second time.
beautifier_count() {
  awk -v k="$2" '$1 == k { print $2 }' "$1/summary.txt"
}

beautifier_figures() {
  local out="$1" suffix="$2" invalid count reason
  invalid=$(tr '\t' '\n' <"$out/pairs.txt" |
    xargs -d '\n' -r -n 2 -P "$jobs" sh -c 'php -l "$0" >/dev/null 2>&1 && ! php -l "$1" >/dev/null 2>&1 && echo "$0"; true' |
    tee "$out/made-invalid.txt" | wc -l)
  figure "beautifier_wordpress_files$suffix" "$(beautifier_count "$out" files)" files
  figure "beautifier_wordpress_formatted$suffix" "$(beautifier_count "$out" formatted)" files
  figure "beautifier_wordpress_refused_by_token_check$suffix" "$(beautifier_count "$out" refused_by_token_check)" files
  figure "beautifier_wordpress_unclosed_php_block$suffix" "$(beautifier_count "$out" unclosed_php_block)" files
  figure "beautifier_wordpress_made_invalid$suffix" "$invalid" files
  figure "beautifier_wordpress_changed_by_second_run$suffix" "$(beautifier_count "$out" changed_by_second_run)" files
  while IFS=$'\t' read -r count reason; do
    echo "beautifier_reason$suffix: $reason: $count files" >>"$figures"
  done <"$out/reasons.txt"
}

step_beautifier() {
  local corpus json="$results/beautifier.json"
  corpus=$(fetch_wordpress) || { figure beautifier_corpus "" ""; return; }
  rm -rf "$results/beautifier" "$results/beautifier-settings"
  "$bench_bin/kx_bench_beautifier" --tree="$corpus" --out="$results/beautifier" \
    --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json || failed=1
  "$bench_bin/kx_bench_beautifier" --tree="$corpus" --out="$results/beautifier-settings" --settings \
    --check-only || failed=1
  figure beautifier_wordpress_mb_per_s \
    "$(mb_per_s "$(gbench_field "$json" format/tree median bytes_per_second)")" MB/s
  beautifier_figures "$results/beautifier" ""
  beautifier_figures "$results/beautifier-settings" _settings
}

# Fault soak: saves of a remote document against a server that cuts the
# control or data connection off at random points; every save must leave
# the old or the new file and every failure a message (KX_BENCH_SOAK_CYCLES,
# 200 by default).
step_ftp_soak() {
  local out="$results/ftp-soak.txt" line
  KX_FTP_SOAK_CYCLES="${KX_BENCH_SOAK_CYCLES:-200}" QT_QPA_PLATFORM=offscreen \
    "$bench_bin/kx_ftp_soak" >"$out" 2>&1 || failed=1
  line=$(grep '^ftp soak:' "$out" || true)
  count() { sed -n "s/.*, \([0-9]*\) $1.*/\1/p" <<<"$line"; }
  figure ftp_soak_saves "$(sed -n 's/^ftp soak: \([0-9]*\) saves.*/\1/p' <<<"$line")" saves
  figure ftp_soak_seconds "$(sed -n 's/.* saves in \([0-9.]*\) s,.*/\1/p' <<<"$line")" s
  figure ftp_soak_failed_with_message "$(count 'failed with a message')" saves
  figure ftp_soak_partial_files "$(count 'partial files')" files
  figure ftp_soak_silent_failures "$(count 'silent failures')" saves
}

# Find All and Replace All in one open document at 1x and 10x the hits
# (KX_BENCH_REPLACE_HITS, 1,000 by default): many lines with a hit, and one
# long minified line; see bench/search/search_bench.cpp. Each ratio is the
# 10x time over the 1x time: about 10 when the work grows with the hits.
step_replace() {
  local json="$results/replace.json" hits="${KX_BENCH_REPLACE_HITS:-1000}" name one ten last=""
  QT_QPA_PLATFORM=offscreen "$bench_bin/kx_bench_search" --hits="$hits" \
    --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json || failed=1
  for name in replace_all/lines undo/lines find_all_marks/lines replace_all/long_line; do
    one=$(gbench_seconds "$json" "$name/$hits" median)
    ten=$(gbench_seconds "$json" "$name/$((hits * 10))" median)
    figure "replace_${name//\//_}_${hits}_hits" "$one" s
    figure "replace_${name//\//_}_$((hits * 10))_hits" "$ten" s
  done
  for name in replace_all/lines undo/lines find_all_marks/lines replace_all/long_line; do
    one=$(gbench_field "$json" "$name/$hits" median real_time)
    ten=$(gbench_field "$json" "$name/$((hits * 10))" median real_time)
    figure "replace_${name//\//_}_ratio_10x_to_1x" "$(ratio "$ten" "$one")" x
  done
}

steps=(startup typing open memory parser lexer ftp beautifier search codeintel ftp-soak replace)

# ---------------------------------------------------------------------------

selected=("$@")
[[ ${#selected[@]} -eq 0 ]] && selected=("${steps[@]}")
start_xvfb
for step in "${selected[@]}"; do
  if ! declare -F "step_${step//-/_}" >/dev/null; then
    echo "unknown benchmark step: $step (known: ${steps[*]})" >&2
    exit 2
  fi
  echo "== $step" >&2
  "step_${step//-/_}"
done

echo
cat "$figures"
exit "$failed"
