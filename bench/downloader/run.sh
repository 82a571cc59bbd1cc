#!/usr/bin/env bash
# The download worker QVFetra.exe (with its engine CvPaxkitFetra.dll) next to
# the tools a player would pick, over loopback HTTPS from nginx. The worker
# is driven by build/bench/fetra_bench_launcher with the requests the
# launcher really sends, and composes its requests from the version lists
# as it does for the player:
#
#   big      the full package (type 5: one SIZE_MIB file, MD5 checked):
#            aria2c -x8 -s8, curl (one connection) and the worker
#   limited  the same road to a server that limits each connection to
#            20 MB/s (nginx limit_rate), a LIMITED_MIB file: aria2c -x8 -s8
#            and the worker
#   small    a patch (type 2) whose list holds SMALL_COUNT files of 1 KiB in
#            folders of 1,000: curl --parallel --parallel-max 4 and the
#            worker (MD5 of every file checked)
#   md5      the worker's check of the complete package on disk and md5sum
#
# Each round runs every pair, the order of the peers turned round by round;
# the ratios are of the min and the median over the rounds.
#
# Usage: bench/downloader/run.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   BUILD_DIR  a build with QVFetra.exe, CvPaxkitFetra.dll and
#              bench/fetra_bench_launcher (default: build beside the sources)
#   SIZE_MIB   package size in MiB (default 1024)
#   ROUNDS     rounds (default 3)
# Environment: LIMITED_MIB (default 1024), SMALL_COUNT (default 20000).
# Needs nginx, curl and aria2c (Debian: apt-get install nginx curl aria2).
# Lines starting with "RESULT|" are read by bench/run_all.sh.
set -euo pipefail
# A failed run stops the benchmark; the worker's log says why.

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
size_mib="${2:-1024}"
rounds="${3:-3}"
limited_mib="${LIMITED_MIB:-1024}"
small_count="${SMALL_COUNT:-20000}"
launcher="$build/bench/fetra_bench_launcher"
[[ -x "$launcher" && -x "$build/bin/QVFetra.exe" ]] ||
  { echo "build fetra_bench_launcher first" >&2; exit 1; }
for tool in nginx curl aria2c; do
  command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 1; }
done
echo "command: $0 $* (LIMITED_MIB=$limited_mib SMALL_COUNT=$small_count)"

work="$(mktemp -d /tmp/bench_downloader.XXXXXX)"
nginx_pid=""
cleanup() {
  if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$src/tests/support/make_ca.sh" "$work/ca" > /dev/null
mkdir -p "$work/www/pc" "$work/www/lim" "$work/www/game_notice" \
  "$work/www/slorn" "$work/www/cdn/small" "$work/out" "$work/nginx"
chmod 755 "$work" "$work/www"  # nginx workers may run as another user.

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
port_limited=$(free_port)
host="127.0.0.1:$port"
base="https://$host"

echo "making the files (load: $(cut -d' ' -f1-3 /proc/loadavg))..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/www/pc/qvmini-2.0.7.7z"
head -c "$((limited_mib * 1024 * 1024))" /dev/urandom > "$work/www/lim/qvmini-2.0.7.7z"
python3 - "$work/www" "$small_count" "$host" <<'PY'
import gzip, hashlib, os, sys
www, n, host = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def md5(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for b in iter(lambda: f.read(1 << 20), b""):
            h.update(b)
    return h.hexdigest()
for road in ("pc", "lim"):
    path = os.path.join(www, road, "qvmini-2.0.7.7z")
    os.makedirs(os.path.join(www, "game_notice", road), exist_ok=True)
    with open(os.path.join(www, "game_notice", road, "minipkg_version"), "w") as f:
        f.write("2.0.7 pc/qvmini-2.0.7.7z %d %s x\n" % (os.path.getsize(path), md5(path)))
files = []
for i in range(n):
    rel = "small/d%03d/f%05d.bin" % (i // 1000, i)
    path = os.path.join(www, "cdn", rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = os.urandom(1024)
    with open(path, "wb") as f:
        f.write(data)
    files.append('<File name="%s" size="1024" md5="%s"/>' % (rel, hashlib.md5(data).hexdigest()))
with open(os.path.join(www, "slorn", "patch1.0.1.rz2.data"), "w") as f:
    f.write('<List><Server><Http url="http://%s/cdn/"/></Server>'
            '<Exist><File name="/1.0.1.slorn.list"/></Exist></List>' % host)
with open(os.path.join(www, "slorn", "1.0.1.slorn.list"), "wb") as f:
    f.write(gzip.compress(("<R><Exist>%s</Exist></R>" % "".join(files)).encode()))
with open(os.path.join(os.path.dirname(www), "small.curl"), "w") as f:
    for i in range(n):
        rel = "small/d%03d/f%05d.bin" % (i // 1000, i)
        f.write('url = "https://%s/cdn/%s"\noutput = "%s/out/%s"\n'
                % (host, rel, os.path.dirname(www), rel))
PY
chmod -R a+rX "$work/www"

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  sendfile on;
  keepalive_requests 100000;
  ssl_certificate $work/ca/server.pem;
  ssl_certificate_key $work/ca/server.key;
  server {
    listen 127.0.0.1:$port ssl;
    root $work/www;
    location /game_notice/ { alias $work/www/game_notice/pc/; }
  }
  # The package road of a server that limits each connection.
  server {
    listen 127.0.0.1:$port_limited ssl;
    root $work/www;
    location /game_notice/ { alias $work/www/game_notice/lim/; }
    location /pc/ { alias $work/www/lim/; limit_rate 20m; }
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s --cacert "$work/ca/ca.pem" -o /dev/null "$base/" && break
  sleep 0.1
done
ca=(--cacert "$work/ca/ca.pem")

# A launcher folder whose settings point every host at HOST.
lay_out() {
  local dir=$1 h=$2
  mkdir -p "$dir"
  for f in "$build"/bin/*; do [[ -f "$f" ]] && ln -f "$f" "$dir/" 2>/dev/null || cp "$f" "$dir/"; done
  {
    printf '[common]\nca_file=%s\n[fetra]\n' "$work/ca/ca.pem"
    for key in listHost downloadHost setupDataHost patchHost miniVersionHost miniDownloadHost; do
      printf '%s=%s\n' "$key" "$h"
    done
  } > "$dir/settings.ini"
  # The same worker under a name of its own: tests of other programs on a
  # shared machine end leftover workers by their name.
  ln -f "$dir/QVFetra.exe" "$dir/fetra-bench-worker"
}
lay_out "$work/app" "$host"
lay_out "$work/app_limited" "127.0.0.1:$port_limited"

calc() { awk "BEGIN { printf \"${2:-%.6f}\", $1 }"; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; }
check_small() {
  local n; n=$(find "$work/out/small" -type f -size 1024c | wc -l)
  [[ "$n" == "$small_count" ]] || { echo "small files: $n of $small_count" >&2; exit 1; }
}

declare -A T
LABELS=()
# timed LABEL command...: one run after `fresh`, wall seconds.
timed() {
  local label=$1; shift
  [[ -v "T[$label]" ]] || LABELS+=("$label")
  local t0 t1
  t0=$(date +%s.%N)
  "$@"
  t1=$(date +%s.%N)
  T[$label]+="$(calc "$t1 - $t0") "
}
# pair ROUND A B: the runs A and B (functions), A first in odd rounds.
pair() {
  if (( $1 % 2 )); then fresh; "$2"; fresh; "$3"; else fresh; "$3"; fresh; "$2"; fi
}

# The worker's own output (a line per file) goes to a log, as the launcher's
# does.
fetra() {
  "$launcher" --worker=fetra-bench-worker "$@" >> "$work/worker.log" 2>&1 ||
    { echo "worker run failed:" >&2; tail -n 5 "$work/worker.log" >&2; return 1; }
}
worker_big() { timed "big: worker" fetra "$work/app" "$work/out" 5; }
aria_big() {
  timed "big: aria2c -x8 -s8" aria2c -q -x8 -s8 -k1M --ca-certificate="$work/ca/ca.pem" \
    --file-allocation=none --allow-overwrite=true -d "$work/out" -o big.bin "$base/pc/qvmini-2.0.7.7z"
}
curl_big() { timed "big: curl" curl -sf "${ca[@]}" -o "$work/out/big.bin" "$base/pc/qvmini-2.0.7.7z"; }
worker_limited() { timed "limited: worker" fetra "$work/app_limited" "$work/out" 5; }
aria_limited() {
  timed "limited: aria2c -x8 -s8" aria2c -q -x8 -s8 -k1M --ca-certificate="$work/ca/ca.pem" \
    --file-allocation=none --allow-overwrite=true -d "$work/out" -o big.bin \
    "https://127.0.0.1:$port_limited/pc/qvmini-2.0.7.7z"
}
worker_small() { timed "small: worker" fetra "$work/app" "$work/out" 2 1.0.1; check_small; }
curl_small() {
  timed "small: curl --parallel-max 4" curl -sf --no-progress-meter "${ca[@]}" --parallel \
    --parallel-max 4 --create-dirs -K "$work/small.curl"
  check_small
}
worker_check() {
  mkdir -p "$work/out/pc"
  cp "$work/www/pc/qvmini-2.0.7.7z" "$work/out/pc/"
  cat "$work/out/pc/qvmini-2.0.7.7z" > /dev/null
  timed "md5: worker local check" fetra "$work/app" "$work/out" 5
}
md5sum_check() {
  cp "$work/www/pc/qvmini-2.0.7.7z" "$work/out/big.bin"
  cat "$work/out/big.bin" > /dev/null
  timed "md5: md5sum" md5sum "$work/out/big.bin" > /dev/null
}

cat "$work/www/pc/qvmini-2.0.7.7z" "$work/www/lim/qvmini-2.0.7.7z" > /dev/null
loads=""
for ((r = 1; r <= rounds; r++)); do
  loads+="$(uptime | sed 's/.*load average: //') | "
  echo "round $r of $rounds ($(uptime | sed 's/.*load/load/'))"
  pair "$r" aria_big worker_big
  pair "$r" worker_big curl_big
  pair "$r" aria_limited worker_limited
  pair "$r" curl_small worker_small
  pair "$r" md5sum_check worker_check
done

stat_of() {  # stat_of min|median <times...>
  local what=$1; shift
  printf '%s\n' "$@" | sort -g | awk -v w="$what" '{ v[NR] = $1 }
    END { if (w == "min") print v[1]; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
echo
echo "load (1, 5, 15 min) at each round: $loads"
printf '%-30s %8s %8s   %s\n' "$rounds rounds" "min s" "median s" "all"
for l in "${LABELS[@]}"; do
  # shellcheck disable=SC2086
  printf '%-30s %8.2f %8.2f   %s\n' "$l" "$(stat_of min ${T[$l]})" "$(stat_of median ${T[$l]})" "${T[$l]}"
done
# ratio NAME PEER WORKER: peer time / worker time (above 1: the worker wins).
ratio() {
  # shellcheck disable=SC2086
  echo "RESULT|downloader|$1|$2 time / worker time|$(calc "$(stat_of min ${T[$2]}) / $(stat_of min ${T[$3]})" %.2f)|$(calc "$(stat_of median ${T[$2]}) / $(stat_of median ${T[$3]})" %.2f)"
}
echo
ratio "package (type 5), ${size_mib} MiB" "big: aria2c -x8 -s8" "big: worker"
ratio "package (type 5), ${size_mib} MiB" "big: curl" "big: worker"
ratio "package (type 5), ${limited_mib} MiB at 20 MB/s per connection" "limited: aria2c -x8 -s8" "limited: worker"
ratio "patch list (type 2), ${small_count} files of 1 KiB" "small: curl --parallel-max 4" "small: worker"
ratio "check of ${size_mib} MiB on disk" "md5: md5sum" "md5: worker local check"
