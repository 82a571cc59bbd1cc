#!/usr/bin/env bash
# Publishes the demo's web pages and pictures into the document root DIR:
# the pages of the official site (officialHost: the notice strip under
# /client/2020/), of the maker's site (makerHost: the famous players, the
# notice board and the code-page advice under /h5/qv3/), setup's online
# agreement (eulaHost: /qv_eula2024-7.html) and the launcher's background
# pictures (imageHost, at the root). Their paths do not collide, so one
# server may stand for all four hosts. The pictures are drawn here
# with ImageMagick.
#   publish.sh DIR
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$1"
mkdir -p "$out"
cp -r "$src/official/." "$src/maker/." "$src/eula/." "$out/"
cp "$src/common.js" "$out/client/2020/common.js"
cp "$src/common.js" "$out/h5/qv3/common/common.js"

# The launcher's background at both scales, and the famous players' banner.
picture() {  # size colour-from colour-to text point-size file
  convert -size "$1" "gradient:$2-$3" -font DejaVu-Sans -gravity north -fill '#ffffffb0' \
    -pointsize "$5" -annotate +0+"$(( $5 * 2 ))" "$4" "PNG32:$6"
}
picture 1280x768 '#27406b' '#0b1424' 'Veldra 3' 96 \
  "$out/qv_launcher_main_bkg_new.png"
picture 2560x1536 '#27406b' '#0b1424' 'Veldra 3' 192 \
  "$out/qv_launcher_main_bkg_new2.png"
picture 1069x180 '#6b4a1e' '#1d1a24' 'Hall of Fame' 48 \
  "$out/h5/qv3/mb/hof/qv3/banner.png"
picture 2138x360 '#6b4a1e' '#1d1a24' 'Hall of Fame' 96 \
  "$out/h5/qv3/mb/hof/qv3/banner2.png"
