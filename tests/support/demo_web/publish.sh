#!/usr/bin/env bash
# Publishes the demo's web pages and pictures under DIR, one folder per host
# setting: DIR/official (officialHost), DIR/maker (makerHost) and DIR/image
# (imageHost). The pictures are drawn here with ImageMagick.
#   publish.sh DIR
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$1"
mkdir -p "$out/official" "$out/maker" "$out/image"
cp -r "$src/official/." "$out/official/"
cp -r "$src/maker/." "$out/maker/"
cp "$src/common.js" "$out/official/client/2020/common.js"
cp "$src/common.js" "$out/maker/h5/qv3/common/common.js"

# The launcher's background at both scales, and the famous players' banner.
picture() {  # size colour-from colour-to text point-size file
  convert -size "$1" "gradient:$2-$3" -font DejaVu-Sans -gravity north -fill '#ffffffb0' \
    -pointsize "$5" -annotate +0+"$(( $5 * 2 ))" "$4" "PNG32:$6"
}
picture 1280x768 '#27406b' '#0b1424' 'Veldra 3' 96 \
  "$out/image/qv_launcher_main_bkg_new.png"
picture 2560x1536 '#27406b' '#0b1424' 'Veldra 3' 192 \
  "$out/image/qv_launcher_main_bkg_new2.png"
picture 1069x180 '#6b4a1e' '#1d1a24' 'Hall of Fame' 48 \
  "$out/maker/h5/qv3/mb/hof/qv3/banner.png"
picture 2138x360 '#6b4a1e' '#1d1a24' 'Hall of Fame' 96 \
  "$out/maker/h5/qv3/mb/hof/qv3/banner2.png"
