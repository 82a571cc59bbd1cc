#!/usr/bin/env bash
# The download engine (CvPaxkitFetra.dll) next to the tools a player would
# pick, over loopback HTTPS from nginx, every peer in the same rounds:
#
#   big      a SIZE_MIB file: curl (one connection) and the engine with one
#            whole-file entry (the request the worker composes; fetched in
#            ranges over up to 4 connections) and with the same entry and
#            threadnum 1 (one connection); aria2c -x8 -s8 and the engine with
#            the file as 8 parts
#   limited  a LIMITED_MIB file from a location that limits each connection
#            to 20 MB/s (nginx limit_rate): aria2c -x8 -s8 and the engine
#            with one whole-file entry (threadnum 8)
#   small    SMALL_COUNT files of 1 KiB: curl --parallel --parallel-max 4
#            and the engine with threadnum 4 (MD5 of every file checked)
#   md5      the engine's check of a complete file on disk and md5sum
#
# Usage: bench/downloader/run.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   BUILD_DIR  a build with the targets cv_paxkit_fetra and fetra_engine_driver
#              (default: build beside this repository's sources)
#   SIZE_MIB   big file size in MiB (default 1024)
#   ROUNDS     rounds (default 3); min and median are printed
# Environment: LIMITED_MIB (default 512), SMALL_COUNT (default 20000).
# Lines starting with "RESULT|" are read by bench/run_all.sh.
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
size_mib="${2:-1024}"
rounds="${3:-3}"
limited_mib="${LIMITED_MIB:-512}"
small_count="${SMALL_COUNT:-20000}"
driver_src="$build/tests/fetra_engine_driver"
[[ -x "$driver_src" ]] || { echo "build fetra_engine_driver first" >&2; exit 1; }

work="$(mktemp -d /tmp/bench_downloader.XXXXXX)"
nginx_pid=""
cleanup() {
  if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$src/tests/support/make_ca.sh" "$work/ca" > /dev/null
mkdir -p "$work/www/small" "$work/app" "$work/out" "$work/nginx"
chmod 755 "$work" "$work/www"  # nginx workers may run as another user.
cp "$driver_src" "$work/app/driver"
printf '[common]\nca_file=%s\n' "$work/ca/ca.pem" > "$work/app/settings.ini"

echo "making the files (load: $(cut -d' ' -f1-3 /proc/loadavg))..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/www/big.bin"
head -c "$((limited_mib * 1024 * 1024))" /dev/urandom > "$work/www/limited.bin"
python3 - "$work/www/small" "$small_count" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    sub = os.path.join(d, "d%03d" % (i // 1000))
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, "f%05d.bin" % i), "wb") as f:
        f.write(os.urandom(1024))
PY
chmod -R a+rX "$work/www"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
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
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/ca/server.pem;
    ssl_certificate_key $work/ca/server.key;
    root $work/www;
    location /limited/ {
      alias $work/www/;
      limit_rate 20m;
    }
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s --cacert "$work/ca/ca.pem" -o /dev/null "https://127.0.0.1:$port/" && break
  sleep 0.1
done
base="https://127.0.0.1:$port"
ca=(--cacert "$work/ca/ca.pem")

md5_of() { md5sum "$1" | cut -d' ' -f1; }
calc() { awk "BEGIN { printf \"${2:-%.6f}\", $1 }"; }

# The requests the worker would compose. python3 writes them: the part
# hashes and the small-file list would be slow in shell.
python3 - "$work" "$base" <<'PY'
import hashlib, json, os, sys
work, base = sys.argv[1], sys.argv[2]
out = os.path.join(work, "out")
def request(files, threadnum, rooturl=base + "/"):
    return {"methodId": "download", "projectid": "qv2", "downloadid": "1",
            "logopen": "false", "threadnum": str(threadnum), "type": "patch",
            "rootpath": out, "rooturl": rooturl, "chf": "md5", "downfile": files}
def md5(path, first=0, length=None):
    h = hashlib.md5()
    with open(path, "rb") as f:
        f.seek(first)
        left = os.path.getsize(path) - first if length is None else length
        while left > 0:
            b = f.read(min(left, 1 << 20)); h.update(b); left -= len(b)
    return h.hexdigest()
big = os.path.join(work, "www", "big.bin")
size = os.path.getsize(big)
one = [{"targeturl": "big.bin", "filepath": "big.bin", "size": size, "hash": md5(big)}]
json.dump(request(one, 4), open(os.path.join(work, "big1.json"), "w"))
json.dump(request(one, 1), open(os.path.join(work, "big1t1.json"), "w"))
step = (size + 7) // 8
parts = []
for i in range(8):
    first, last = i * step, min((i + 1) * step, size)
    parts.append({"targeturl": "big.bin", "filepath": "big.bin.%d" % i,
                  "first": first, "last": last, "hash": md5(big, first, last - first)})
json.dump(request(parts, 8), open(os.path.join(work, "big8.json"), "w"))
lim = os.path.join(work, "www", "limited.bin")
limited = [{"targeturl": "limited.bin", "filepath": "limited.bin",
            "size": os.path.getsize(lim), "hash": md5(lim)}]
json.dump(request(limited, 8, base + "/limited/"), open(os.path.join(work, "limited.json"), "w"))
small, cfg = [], []
root = os.path.join(work, "www", "small")
for d in sorted(os.listdir(root)):
    for name in sorted(os.listdir(os.path.join(root, d))):
        rel = "small/%s/%s" % (d, name)
        small.append({"targeturl": rel, "filepath": rel, "size": 1024,
                      "hash": md5(os.path.join(work, "www", rel))})
        cfg.append('url = "%s/%s"\noutput = "%s/%s"\n' % (base, rel, out, rel))
json.dump(request(small, 4), open(os.path.join(work, "small.json"), "w"))
open(os.path.join(work, "small.curl"), "w").write("".join(cfg))
PY

fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; }
# engine REQUEST: runs the driver and checks its end report (a script, so
# /usr/bin/time can run it).
cat > "$work/engine" <<SH
#!/usr/bin/env bash
"$work/app/driver" "\$1" "$work/reports.txt" --timeout=900
tail -n 1 "$work/reports.txt" | grep -q '"finished":true' ||
  { echo "engine download failed:" >&2; tail -n 3 "$work/reports.txt" >&2; exit 1; }
if grep -q '"error":"[^"]' "$work/reports.txt"; then
  echo "engine reported an error:" >&2; grep '"error":"[^"]' "$work/reports.txt" | head -3 >&2; exit 1
fi
SH
chmod +x "$work/engine"
engine="$work/engine"
check_small() {
  local n; n=$(find "$work/out/small" -type f -size 1024c | wc -l)
  [[ "$n" == "$small_count" ]] || { echo "small files: $n of $small_count" >&2; exit 1; }
}

declare -A T RSS
LABELS=()
# timed LABEL command...: one run after `fresh`, wall seconds and peak RSS.
timed() {
  local label=$1; shift
  [[ -v "T[$label]" ]] || LABELS+=("$label")
  fresh
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss.txt" "$@"
  t1=$(date +%s.%N)
  T[$label]+="$(calc "$t1 - $t0") "
  local rss; rss=$(tail -n 1 "$work/rss.txt")
  (( rss > ${RSS[$label]:-0} )) && RSS[$label]=$rss
  return 0
}
local_check() {
  cp "$work/www/big.bin" "$work/out/big.bin"; cat "$work/out/big.bin" > /dev/null
  local t0 t1
  t0=$(date +%s.%N); "$work/app/driver" "$work/big1.json" "$work/reports.txt" --timeout=900; t1=$(date +%s.%N)
  grep -q '"via":"disk"' "$work/reports.txt" || { echo "local check did not verify" >&2; exit 1; }
  [[ -v "T[engine local check (MD5)]" ]] || LABELS+=("engine local check (MD5)")
  T["engine local check (MD5)"]+="$(calc "$t1 - $t0") "
  t0=$(date +%s.%N); md5sum "$work/out/big.bin" > /dev/null; t1=$(date +%s.%N)
  [[ -v "T[md5sum]" ]] || LABELS+=("md5sum")
  T["md5sum"]+="$(calc "$t1 - $t0") "
}

cat "$work/www/big.bin" "$work/www/limited.bin" > /dev/null
loads=""
for ((r = 1; r <= rounds; r++)); do
  loads+="$(cut -d' ' -f1 /proc/loadavg) "
  echo "round $r of $rounds (load $(cut -d' ' -f1-3 /proc/loadavg))"
  timed "curl, one connection" curl -sf "${ca[@]}" -o "$work/out/big.bin" "$base/big.bin"
  timed "engine, one entry" "$engine" "$work/big1.json"
  timed "engine, one entry, threadnum 1" "$engine" "$work/big1t1.json"
  timed "aria2c -x8 -s8" aria2c -q -x8 -s8 -k1M --ca-certificate="$work/ca/ca.pem" \
    --file-allocation=none --allow-overwrite=true -d "$work/out" -o big.bin "$base/big.bin"
  timed "engine, 8 parts" "$engine" "$work/big8.json"
  timed "limited: aria2c -x8 -s8" aria2c -q -x8 -s8 -k1M --ca-certificate="$work/ca/ca.pem" \
    --file-allocation=none --allow-overwrite=true -d "$work/out" -o limited.bin "$base/limited/limited.bin"
  timed "limited: engine, one entry" "$engine" "$work/limited.json"
  timed "small: curl --parallel-max 4" curl -sf --no-progress-meter "${ca[@]}" --parallel --parallel-max 4 \
    --create-dirs -K "$work/small.curl"
  check_small
  timed "small: engine, threadnum 4" "$engine" "$work/small.json"
  check_small
  fresh; local_check
done

stat_of() {  # stat_of min|median <times...>
  local what=$1; shift
  printf '%s\n' "$@" | sort -g | awk -v w="$what" '{ v[NR] = $1 }
    END { if (w == "min") print v[1]; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
printf '\n%-30s %8s %8s %10s\n' "$rounds rounds, load: $loads" "min s" "median s" "peak KiB"
for l in "${LABELS[@]}"; do
  # shellcheck disable=SC2086
  printf '%-30s %8.2f %8.2f %10s\n' "$l" "$(stat_of min ${T[$l]})" "$(stat_of median ${T[$l]})" "${RSS[$l]:--}"
done
# ratio NAME PEER ENGINE: peer time / engine time (above 1: the engine wins).
ratio() {
  # shellcheck disable=SC2086
  echo "RESULT|downloader|$1|$2 time / engine time|$(calc "$(stat_of min ${T[$2]}) / $(stat_of min ${T[$3]})" %.2f)|$(calc "$(stat_of median ${T[$2]}) / $(stat_of median ${T[$3]})" %.2f)"
}
echo
ratio "one ${size_mib} MiB entry" "curl, one connection" "engine, one entry"
ratio "one ${size_mib} MiB entry, in ranges or not" "engine, one entry, threadnum 1" "engine, one entry"
ratio "${size_mib} MiB as 8 parts" "aria2c -x8 -s8" "engine, 8 parts"
ratio "${limited_mib} MiB at 20 MB/s per connection" "limited: aria2c -x8 -s8" "limited: engine, one entry"
ratio "${small_count} files of 1 KiB" "small: curl --parallel-max 4" "small: engine, threadnum 4"
ratio "MD5 of ${size_mib} MiB on disk" "md5sum" "engine local check (MD5)"
