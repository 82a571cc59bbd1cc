#!/usr/bin/env bash
# Throughput of the download engine (CvPaxkitFetra.dll) on a 1 GiB file over
# loopback HTTPS from nginx, next to curl (one connection) and aria2c -x8 on
# the same file in the same run; and the engine's MD5 verification of a file
# on disk (its local check) next to md5sum.
#
# Usage: bench/downloader/run.sh [BUILD_DIR] [SIZE_MIB]
#   BUILD_DIR  a build with the targets cv_paxkit_fetra and fetra_engine_driver
#              (default: build-downloader beside this repository's sources)
#   SIZE_MIB   file size in MiB (default 1024)
set -euo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$src/build-downloader}"
size_mib="${2:-1024}"
driver_src="$build/tests/fetra_engine_driver"
[[ -x "$driver_src" ]] || { echo "build fetra_engine_driver first" >&2; exit 1; }

work="$(mktemp -d /tmp/bench_downloader.XXXXXX)"
nginx_pid=""
cleanup() {
  if [[ -n "$nginx_pid" ]]; then kill "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$src/tests/support/make_ca.sh" "$work/ca"
mkdir -p "$work/www" "$work/app" "$work/out" "$work/nginx"
chmod 755 "$work" "$work/www"  # nginx workers may run as another user.
cp "$driver_src" "$work/app/driver"
printf '[common]\nca_file=%s\n' "$work/ca/ca.pem" > "$work/app/settings.ini"

echo "making a ${size_mib} MiB file..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/www/big.bin"
bytes=$(stat -c %s "$work/www/big.bin")
md5=$(md5sum "$work/www/big.bin" | cut -d' ' -f1)

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  sendfile on;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/ca/server.pem;
    ssl_certificate_key $work/ca/server.key;
    root $work/www;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s --cacert "$work/ca/ca.pem" -o /dev/null "https://127.0.0.1:$port/" && break
  sleep 0.1
done
url="https://127.0.0.1:$port/big.bin"

now() { date +%s.%N; }
# calc EXPR [FORMAT]: floating-point arithmetic.
calc() { awk "BEGIN { printf \"${2:-%.6f}\", $1 }"; }
# seconds VAR command...: runs the command $repeat times (each after
# `fresh`, when that is set) and stores its best wall time.
repeat="${BENCH_REPEAT:-3}"
before=""
seconds() {
  local var=$1; shift
  local t0 t1 t best=""
  for ((r = 0; r < repeat; r++)); do
    if [[ -n "$before" ]]; then $before; fi
    t0=$(now); "$@"; t1=$(now)
    t=$(calc "$t1 - $t0")
    if [[ -z "$best" ]] || [[ $(calc "$t < $best" %d) == 1 ]]; then best=$t; fi
  done
  printf -v "$var" '%s' "$best"
}
mibs() { calc "$bytes / 1048576 / $1" %.1f; }

# request OUT_DIR PARTS: the request the worker would compose.
request() {
  local dir=$1 parts=$2
  printf '{\n      "methodId":"download",\n      "projectid":"qv2",\n      "downloadid":"1",\n      "logopen":"false",\n      "threadnum":"%s",\n      "type":"patch",\n      "rootpath":"%s",\n      "rooturl":"https://127.0.0.1:%s/",\n      "chf":"md5",\n      "downfile":[\n       ' \
    "$((parts > 4 ? parts : 4))" "$dir" "$port"
  if [[ "$parts" == 1 ]]; then
    printf '{"targeturl":"big.bin", "filepath":"big.bin", "size":%s, "hash":"%s"}' "$bytes" "$md5"
  else
    local step=$(( (bytes + parts - 1) / parts )) i first last sep=""
    for ((i = 0; i < parts; i++)); do
      first=$((i * step)); last=$(( (i + 1) * step < bytes ? (i + 1) * step : bytes ))
      part_md5=$(python3 -c 'import hashlib, sys
with open(sys.argv[1], "rb") as f:
    f.seek(int(sys.argv[2])); left = int(sys.argv[3]); h = hashlib.md5()
    while left > 0:
        b = f.read(min(left, 1 << 20)); h.update(b); left -= len(b)
print(h.hexdigest())' "$work/www/big.bin" "$first" "$((last - first))")
      printf '%s{"targeturl":"big.bin", "filepath":"big.bin.%s", "first":%s, "last":%s, "hash":"%s"}' \
        "$sep" "$i" "$first" "$last" "$part_md5"
      sep=","
    done
  fi
  printf '] }'
}

engine() {  # engine OUT_DIR PARTS
  request "$1" "$2" > "$work/request.json"
  "$work/app/driver" "$work/request.json" "$work/reports.txt"
  if ! tail -n 1 "$work/reports.txt" | grep -q '"finished":true'; then
    echo "engine download failed:" >&2; tail -n 3 "$work/reports.txt" >&2; exit 1
  fi
}

fresh() { rm -rf "$work/out"; mkdir -p "$work/out"; }

# Warm the page cache of the served file.
cat "$work/www/big.bin" > /dev/null

before=fresh
seconds t_curl curl -sf --cacert "$work/ca/ca.pem" -o "$work/out/big.bin" "$url"
seconds t_engine1 engine "$work/out" 1
seconds t_aria aria2c -q -x8 -s8 -k1M --ca-certificate="$work/ca/ca.pem" \
  --file-allocation=none --allow-overwrite=true -d "$work/out" -o big.bin "$url"
request "$work/out" 8 > "$work/request8.json"  # Part hashes made untimed.
engine8() {
  "$work/app/driver" "$work/request8.json" "$work/reports.txt"
  tail -n 1 "$work/reports.txt" | grep -q '"finished":true' ||
    { echo "8-part download failed" >&2; exit 1; }
}
seconds t_engine8 engine8

# MD5 verification: the engine's local check of a complete file on disk.
before=""
fresh; cp "$work/www/big.bin" "$work/out/big.bin"; cat "$work/out/big.bin" > /dev/null
request "$work/out" 1 > "$work/request.json"
check() {
  "$work/app/driver" "$work/request.json" "$work/reports.txt"
  grep -q '"via":"disk"' "$work/reports.txt" ||
    { echo "local check did not verify" >&2; exit 1; }
}
seconds t_check check
seconds t_md5sum md5sum "$work/out/big.bin" > /dev/null
t_curl_md5=$(calc "$t_curl + $t_md5sum")

printf '\n%-34s %8s %10s\n' "best of $repeat (${size_mib} MiB, HTTPS)" "seconds" "MiB/s"
printf '%-34s %8.2f %10s\n' "curl, one connection" "$t_curl" "$(mibs "$t_curl")"
printf '%-34s %8.2f %10s\n' "curl + md5sum (the same work)" "$t_curl_md5" "$(mibs "$t_curl_md5")"
printf '%-34s %8.2f %10s\n' "engine, one entry (+MD5)" "$t_engine1" "$(mibs "$t_engine1")"
printf '%-34s %8.2f %10s\n' "aria2c -x8" "$t_aria" "$(mibs "$t_aria")"
printf '%-34s %8.2f %10s\n' "engine, 8 parts (+MD5)" "$t_engine8" "$(mibs "$t_engine8")"
printf '%-34s %8.2f %10s\n' "md5sum" "$t_md5sum" "$(mibs "$t_md5sum")"
printf '%-34s %8.2f %10s\n' "engine local check (MD5)" "$t_check" "$(mibs "$t_check")"
echo
echo "ratio engine/curl (one entry):   $(calc "$t_curl / $t_engine1" %.2f)"
echo "ratio engine/(curl + md5sum):    $(calc "$t_curl_md5 / $t_engine1" %.2f)"
echo "ratio engine/aria2c (8 parts):   $(calc "$t_aria / $t_engine8" %.2f)"
echo "ratio engine/md5sum (MD5 check): $(calc "$t_md5sum / $t_check" %.2f)"
