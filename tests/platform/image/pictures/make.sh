#!/bin/sh
# Remakes the picture fixtures from the netpbm sources beside them (needs
# ImageMagick's convert). The tests expect the sources' pixels.
#   six.ppm   3 x 2: red, green, blue / grey 128, white, black
#   six2.ppm  another 3 x 2 (the second frame of animated.gif)
#   rows.ppm  2 x 9, one colour per row (for interlaced GIF rows)
#   grey.pgm  3 x 2 greys; mono.pbm 3 x 2 black and white
#   quad.ppm, quadgrey.pgm  16 x 16 in four flat 8 x 8 quarters (JPEG blocks)
set -eu
cd "$(dirname "$0")"
convert six.ppm PNG24:rgb.png
convert six.ppm -type Palette PNG8:palette.png
convert six.ppm -depth 16 PNG48:rgb16.png
convert grey.pgm -depth 16 -define png:color-type=0 -define png:bit-depth=16 PNG:grey16.png
convert six.ppm -interlace PNG PNG24:interlaced.png
convert six.ppm -alpha set -channel A -fx '(i==0&&j==0)?0.5:1' +channel PNG32:alpha.png
convert six.ppm GIF:six.gif
convert rows.ppm -interlace GIF GIF:interlaced.gif
convert -delay 10 six.ppm six2.ppm GIF:animated.gif
convert six.ppm -transparent white GIF:transparent.gif
# Background index 1 (red), and the transparent entry 5 made white, so that
# a decoder showing the background differs from one showing the entry.
python3 - <<'PY'
b = bytearray(open('transparent.gif', 'rb').read())
b[11] = 1
b[13 + 15:13 + 18] = b'\xff\xff\xff'
open('transparent.gif', 'wb').write(b)
PY
convert six.ppm -type Palette BMP3:pal4.bmp
convert six.ppm -type TrueColor BMP3:rgb24.bmp
convert six.ppm -define bmp:subtype=RGB565 BMP:rgb565.bmp
convert six.ppm -alpha on -type TrueColorAlpha BMP:rgba32.bmp
convert mono.pbm -type Bilevel BMP3:mono.bmp
convert quad.ppm -quality 100 -sampling-factor 1x1 JPEG:quad.jpg
convert quad.ppm -quality 100 -sampling-factor 1x1 -interlace JPEG JPEG:progressive.jpg
convert quadgrey.pgm -quality 100 JPEG:grey.jpg
