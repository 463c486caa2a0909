#!/bin/sh
# Renders LMMS's demo songs into DIR for `beat_bench --real DIR`: one WAV per
# song and DIR/songs.tsv, the list of songs with their tempo. LMMS plays
# every note on its grid, so a song's beats are exact: one every 60/BPM
# seconds from t = 0, BPM from the project's <head bpm=…>.
#
# Left out, and said why: songs whose tempo is automated (their beats are not
# one steady grid), songs too short for the benchmark's section, and songs
# whose time signature does not count quarter notes.
#
# Every third song (by name) is kept aside: tune on the others, then check
# that the figures hold on those.
#
#   bench/render-lmms-demos.sh DIR [NAME...]    (needs Debian's lmms and lmms-common)
#
# With NAMEs, only those songs.
set -eu

out=${1:?usage: $0 DIR [NAME...]}
shift
only=" $* "
demos=${LMMS_DEMOS:-/usr/share/lmms/projects/demos}
# The benchmark scores 45 s from 20 s in.
shortest_seconds=65

command -v lmms >/dev/null || { echo "$0: lmms is not installed (apt-get install lmms lmms-common)" >&2; exit 1; }
[ -d "$demos" ] || { echo "$0: no demo songs in $demos" >&2; exit 1; }
mkdir -p "$out"

# name, bpm, beats per bar, or "-" and why the song is left out.
project_facts() {
    python3 - "$1" <<'PY'
import re, sys, zlib
path = sys.argv[1]
data = open(path, 'rb').read()
# .mmpz is Qt's qCompress: a 4-byte length, then zlib.
text = (zlib.decompress(data[4:]) if path.endswith('.mmpz') else data).decode('utf-8', 'replace')
attributes = re.search(r'<head\b[^>]*>', text).group(0)
bpm = re.search(r'\bbpm="([\d.]+)"', attributes)
numerator = re.search(r'timesig_numerator="(\d+)"', attributes)
denominator = re.search(r'timesig_denominator="(\d+)"', attributes)
if not bpm:
    # A tempo saved as an element of its own carries an id: it is automated.
    print('- its tempo is automated')
elif denominator and denominator.group(1) != '4':
    print('- its time signature counts %s notes, not quarters' % denominator.group(1))
else:
    print(bpm.group(1), numerator.group(1) if numerator else '4')
PY
}

manifest="$out/songs.tsv"
printf '# name\tbpm\tbeats_per_bar\tset\n' > "$manifest"
count=0
for project in $(find "$demos" -name '*.mmp' -o -name '*.mmpz' | sort); do
    name=$(basename "$project"); name=${name%.mmpz}; name=${name%.mmp}
    [ "$only" = "  " ] || case $only in *" $name "*) ;; *) continue ;; esac
    facts=$(project_facts "$project")
    case $facts in -*) echo "left out: $name:${facts#-}"; continue ;; esac
    wav="$out/$name.wav"
    if [ ! -s "$wav" ]; then
        lmms --allowroot -r "$project" -o "$wav" -f wav > "$out/$name.log" 2>&1 \
            || { echo "$0: lmms could not render $name (see $out/$name.log)" >&2; exit 1; }
    fi
    seconds=$(soxi -D "$wav" 2>/dev/null || python3 -c "import wave,sys; w=wave.open(sys.argv[1]); print(w.getnframes()/w.getframerate())" "$wav")
    if python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < $shortest_seconds else 1)" "$seconds"; then
        echo "left out: $name: ${seconds%.*} s long, shorter than $shortest_seconds s"
        continue
    fi
    count=$((count + 1))
    set=tune
    [ $((count % 3)) -eq 0 ] && set=aside
    set -- $facts
    printf '%s\t%s\t%s\t%s\n' "$name" "$1" "$2" "$set" >> "$manifest"
    echo "$name: $1 BPM, $2 beats to the bar ($set)"
done
echo "$count songs in $manifest"
