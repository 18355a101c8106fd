#!/bin/sh
# Builds the sanitized tree (ASan + UBSan, clang) with its libFuzzer targets, runs the tests that
# feed hostile numbers and files to the readers under the same sanitizers, then runs every fuzz
# target for the given number of seconds (default 300), each seeded from the suite's own files.
#   scripts/fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=build-fuzz
command -v clang++ >/dev/null || apt-get install -y clang
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=0
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -R 'Hostile|Damage|PropertyList|InterfaceFile|MenuDescription')

seed() { # target, then seed files
    target=$1; shift
    mkdir -p "$build/corpus/$target"
    for file in "$@"; do
        [ -f "$file" ] && cp "$file" "$build/corpus/$target/" || true
    done
}
seed property_list_fuzz calculator/Resources/*.plist
seed table_fuzz calculator/Resources/Constants.plist calculator/Resources/Conversions.plist
seed dock_archive_fuzz tests/dock/data/*.kldock
seed dock_document_fuzz tests/dock/data/*.kldock
seed button_template_fuzz tests/dock/data/*.klitem
seed interface_file_fuzz docklings/carbon/*/Resources/*.ui docklings/carbon/*/*/*.ui
# Disk images made by the suite's own tool: zlib, zero-fill and raw chunks.
tool="$build/products/Diskwright.app/Contents/PlugIns/diskimage"
if [ -x "$tool" ]; then
    work=$(mktemp -d)
    { yes "a disk image seed" | head -c 1048576; head -c 1048576 /dev/zero; head -c 4096 /dev/urandom; } >"$work/raw.img"
    yes "a small one" | head -c 4096 >"$work/small.img"
    (cd "$work" && "$tool" convert -format UDCO raw.img -o packed && "$tool" convert -format UDRW small.img -o open) >/dev/null || true
    seed udif_reader_fuzz "$work/packed.dmg" "$work/open.dmg"
    rm -rf "$work"
fi
failed=0
for target in property_list_fuzz resource_fork_fuzz table_fuzz interface_file_fuzz volume_skin_fuzz \
              menu_description_fuzz dock_archive_fuzz button_template_fuzz dock_document_fuzz quotes_file_fuzz \
              cddb_reply_fuzz table_of_contents_fuzz udif_reader_fuzz; do
    [ -x "$build/bin/$target" ] || continue
    mkdir -p "$build/corpus/$target" "$build/crashes/$target"
    echo "== $target for ${seconds}s"
    status=0
    "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target/" "$build/corpus/$target" >"$build/$target.log" 2>&1 || status=$?
    grep -E 'stat::number_of_executed_units|DONE|ERROR|SUMMARY' "$build/$target.log" || true
    [ "$status" -eq 0 ] || { echo "$target failed: see $build/$target.log"; failed=1; }
done
exit $failed
