#!/usr/bin/env bash
# The conversion benchmark: generates realistic pictures of 1 and 10 MB (and
# 100 MB with --large), and prints side by side the time and peak memory of
# framing alone (the lower bound), interpretation (ImportFile into a
# capture), and each output format, and beside PNG Cairo drawing the same
# primitives directly ("cairo": the PNG player's Cairo calls recorded once,
# then only replayed onto the image and written); then a batch of small
# pictures in each format with one job against several; the last lines are
# the ratios. The metafile's own lines follow each picture and a picture of
# 100 dot shadings over the whole page: its size, the time to a pipe against
# the time to a file, and the peak memory of a host handed it by the filter.
#
#   scripts/benchmark.sh [--large] [--smoke] [--formats "F ..."] [--no-batch] [BUILD_DIR]
#
# --smoke: 1 MB, PNG at 480 px and a batch of 50 only, to show that it runs.
# --formats: only these of trace, emf, svg, pdf, png (and cairo with png);
# --no-batch: without the batch of small pictures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sizes="1 10"
batch=1000
pngWidth=2000
build=""
formats="trace emf svg pdf png"
withBatch=1
while (( $# > 0 )); do
    case "$1" in
    --large) sizes="1 10 100" ;;
    --smoke) sizes="1"; batch=50; pngWidth=480 ;;
    --formats) formats=$2; shift ;;
    --no-batch) withBatch=0 ;;
    *) build=$1 ;;
    esac
    shift
done
if [[ -z "$build" ]]; then
    build=$root/build-bench
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZARED_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j6 --target gdfconv gdfbench >/dev/null
fi
bench=$build/gdfbench
conv=$build/gdfconv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cores=$(nproc)
jobs=$(( cores < 8 ? cores : 8 ))
declare -A secs rss
# Drawn directly by Cairo beside PNG only.
paths="$formats"
[[ " $formats " == *" png "* ]] && paths+=" cairo"
declare -A emfBytes

# measure KEY CMD...: wall seconds and peak KiB of the command, in a child.
measure() {
    local key=$1; shift
    local out
    out=$("$bench" measure "$@" 2>/dev/null | tail -n 1) || true
    secs[$key]=${out%% *}
    rss[$key]=${out##* }
}

printf '%-8s %6s | %-10s %10s %9s %9s\n' size MB path seconds "MB/s" "peak MB"
for size in $sizes; do
    input=$work/picture-$size.gdf
    "$bench" generate "$size" "$input"
    bytes=$(stat -c %s "$input")
    measure "frame,$size" "$bench" frame "$input"
    measure "import,$size" "$bench" import "$input"
    for format in $formats; do
        extra=()
        [[ $format == png ]] && extra=(-w "$pngWidth")
        measure "$format,$size" "$conv" -q "${extra[@]}" -f "$format" "$input" -o "$work/out.$format"
        rm -f "$work/out.$format"
    done
    if [[ $paths == *cairo* ]]; then
        out=$("$bench" cairo "$input" "$pngWidth" "$work/direct.png" 2>/dev/null | tail -n 1) || true
        secs[cairo,$size]=${out%% *}
        out=${out#* }
        rss[cairo,$size]=${out%% *}
        rm -f "$work/direct.png"
    fi
    for path in frame import $paths; do
        key="$path,$size"
        awk -v s="$size" -v p="$path" -v t="${secs[$key]}" -v r="${rss[$key]}" -v b="$bytes" 'BEGIN {
            printf "%-8s %6.1f | %-10s %10.3f %9.1f %9.1f\n", s " MB", b / 1048576, p, t, b / 1048576 / t, r / 1024 }'
    done
done

# The metafile: to a file, to a pipe (which cannot seek back to the header),
# and handed to a host by the filter (peak memory against its size).
metafile() {
    local key=$1 input=$2 bytes
    bytes=$(stat -c %s "$input")
    measure "emf-file,$key" "$conv" -q -f emf "$input" -o "$work/out.emf"
    emfBytes[$key]=$(stat -c %s "$work/out.emf" 2>/dev/null || echo 0)
    rm -f "$work/out.emf"
    measure "emf-pipe,$key" /bin/sh -c '"$0" -q -f emf "$1" -o - | cat > /dev/null' "$conv" "$input"
    local out
    out=$("$bench" measure "$bench" host "$input" 2>/dev/null) || true
    local hostLine=${out%%$'\n'*} child=${out##*$'\n'}
    secs[host,$key]=${child%% *}
    rss[host,$key]=${child##* }
    read -r _ _ hostResult hostBytes <<< "$hostLine"
    awk -v k="$key" -v b="$bytes" -v e="${emfBytes[$key]}" -v tf="${secs[emf-file,$key]}" -v tp="${secs[emf-pipe,$key]}" \
        -v th="${secs[host,$key]}" -v rh="${rss[host,$key]}" -v hb="${hostBytes:-0}" -v hr="${hostResult:-?}" 'BEGIN {
        printf "metafile %-10s input %9.3f MB -> EMF %9.1f MB (%.1fx); to a file %.3f s, to a pipe %.3f s (%.2fx); host: %.3f s, result %s, metafile %.1f MB, peak %.1f MB (metafile + %.1f MB)\n",
            k, b / 1048576, e / 1048576, e / b, tf, tp, tp / tf, th, hr, hb / 1048576, rh / 1024, rh / 1024 - hb / 1048576 }'
}
if [[ " $formats " == *" emf "* ]]; then
    "$bench" shadings 100 "$work/shadings.gdf"
    metafile shadings "$work/shadings.gdf"
    for size in $sizes; do metafile "$size MB" "$work/picture-$size.gdf"; done
fi

# The batch: each format with one job and with several (1, 2, 4 up to
# min(cores, 8)); what scales badly here is a fixed cost or a lock.
batchFormats=""
for format in trace emf svg png; do
    [[ $withBatch == 1 && " $formats " == *" $format "* ]] && batchFormats+=" $format"
done
batchJobs="1"
for n in 2 4 8; do (( n <= jobs )) && batchJobs+=" $n"; done
(( jobs > 1 && jobs != 2 && jobs != 4 && jobs != 8 )) && batchJobs+=" $jobs"
mkdir -p "$work/small"
[[ -n $batchFormats ]] && "$bench" small "$batch" "$work/small"
for format in $batchFormats; do
    line="batch of $batch small pictures, $format:"
    for n in $batchJobs; do
        rm -rf "$work/batch-out" && mkdir "$work/batch-out"
        measure "batch,$format,$n" "$conv" -q -f "$format" -j "$n" --output-dir "$work/batch-out" "$work"/small/*.gdf
        line+=" -j $n $(awk -v t="${secs[batch,$format,$n]}" -v r="${rss[batch,$format,$n]}" \
            'BEGIN{printf "%.3f s (%.0f MB)", t, r / 1024}')"
    done
    echo "$line"
done
rm -rf "$work/batch-out"

echo "ratios:"
for size in $sizes; do
    bytes=$(stat -c %s "$work/picture-$size.gdf")
    line="  $size MB: import/frame $(awk -v a="${secs[import,$size]}" -v b="${secs[frame,$size]}" 'BEGIN{printf "%.1f", a/b}')"
    for format in $formats; do
        line+=", $format/import $(awk -v a="${secs[$format,$size]}" -v b="${secs[import,$size]}" 'BEGIN{printf "%.2f", a/b}')"
    done
    [[ $paths == *cairo* ]] && line+=", png/cairo $(awk -v a="${secs[png,$size]}" -v b="${secs[cairo,$size]}" 'BEGIN{printf "%.2f", a/b}')"
    echo "$line"
    line="  $size MB: peak memory / input:"
    for path in import $formats; do
        line+=" $path $(awk -v r="${rss[$path,$size]}" -v b="$bytes" 'BEGIN{printf "%.1f", r*1024/b}')"
    done
    echo "$line"
done
if [[ $sizes != 1 ]]; then
    line="  seconds per MB (1 MB -> largest):"
    for path in import $formats; do
        line+=" $path"
        for size in $sizes; do
            bytes=$(stat -c %s "$work/picture-$size.gdf")
            line+=" $(awk -v t="${secs[$path,$size]}" -v b="$bytes" 'BEGIN{printf "%.3f", t/(b/1048576)}')"
        done
        line+=";"
    done
    echo "$line"
fi
for format in $batchFormats; do
    line="  batch speed-up, $format:"
    for n in $batchJobs; do
        [[ $n == 1 ]] && continue
        line+=" $(awk -v a="${secs[batch,$format,1]}" -v b="${secs[batch,$format,$n]}" -v j="$n" \
            'BEGIN { printf "-j %d %.2f (%.2f x jobs)", j, a/b, a/b/j }')"
    done
    echo "$line"
done
