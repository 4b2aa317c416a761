#!/bin/sh
# Draws the demo skin's pictures (PNG with alpha) with ImageMagick. Run from anywhere; writes into the
# folder of this script. Needs ImageMagick 6 and the Noto CJK fonts (fonts-noto-cjk).
set -eu
cd "$(dirname "$0")"
FONT=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
BOLD=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
[ -f "$BOLD" ] || BOLD=$FONT
W=867
H=461

# Background panel: a deep blue gradient on a rounded shape with a soft shadow edge, a header band, a
# gold rule, and the darker wells where the server tree and the notice page sit.
convert -size ${W}x${H} xc:none \
    \( -size $((W - 16))x$((H - 16)) gradient:'#233a63-#0d1526' \) -geometry +8+8 -compose over -composite \
    \( -size ${W}x${H} xc:none -fill white -draw "roundrectangle 8,8 $((W - 9)),$((H - 9)) 22,22" \) \
    -compose DstIn -composite \
    \( -size ${W}x${H} xc:none -fill 'rgba(255,255,255,0.07)' -draw "roundrectangle 8,8 $((W - 9)),60 22,22" \
       -fill 'rgba(232,190,96,0.85)' -draw "rectangle 24,60 $((W - 25)),61" \
       -fill 'rgba(4,8,18,0.55)' -draw "roundrectangle 24,74 254,372 10,10" \
       -fill 'rgba(4,8,18,0.55)' -draw "roundrectangle 270,74 842,312 10,10" \
       -fill 'rgba(4,8,18,0.45)' -draw "roundrectangle 24,384 630,442 10,10" \
       -stroke 'rgba(232,190,96,0.35)' -fill none -draw "roundrectangle 24,74 254,372 10,10" \
       -draw "roundrectangle 270,74 842,312 10,10" \) -compose over -composite \
    \( -size ${W}x${H} xc:none -stroke 'rgba(160,190,255,0.35)' -strokewidth 1.5 -fill none \
       -draw "roundrectangle 9,9 $((W - 10)),$((H - 10)) 21,21" \) -compose over -composite \
    -font "$FONT" -pointsize 13 -fill '#e8be60' -annotate +40+95 '服务器列表' \
    \( +clone -background black -shadow 60x6+0+3 \) +swap -background none -layers merge +repage \
    -gravity center -extent ${W}x${H} PNG32:bg-raw.png
convert bg-raw.png -crop ${W}x${H}+0+0 +repage PNG32:background.png
rm -f bg-raw.png

# Logo: the game's name with a glow.
convert -size 320x48 xc:none -font "$BOLD" -pointsize 28 -fill '#f5d27a' -annotate +12+36 'ALDRA' \
    -font "$FONT" -pointsize 15 -fill '#c9d6f2' -annotate +132+34 '传奇之境 · 演示服' \
    \( +clone -background '#f0b040' -shadow 70x3+0+0 \) +swap -background none -layers merge +repage PNG32:logo.png

# A button in four states: normal, hot (lighter), down (darker, shifted), disabled (grey).
button() { # name width height text pointsize top bottom
    name=$1 w=$2 h=$3 text=$4 size=$5 top=$6 bottom=$7
    for state in normal hot down disabled; do
        case $state in
            normal) t=$top b=$bottom fg='#ffffff' dy=0 ;;
            hot) t=$(convert xc:"$top" -modulate 120 -format '#%[hex:u.p]' info:) \
                 b=$(convert xc:"$bottom" -modulate 125 -format '#%[hex:u.p]' info:) fg='#ffffff' dy=0 ;;
            down) t=$bottom b=$top fg='#e6e6e6' dy=1 ;;
            disabled) t='#5d6370' b='#41454e' fg='#9a9ea8' dy=0 ;;
        esac
        convert -size ${w}x${h} xc:none \
            \( -size $((w - 2))x$((h - 2)) gradient:"$t-$b" \) -geometry +1+1 -compose over -composite \
            \( -size ${w}x${h} xc:none -fill white -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 7,7" \) \
            -compose DstIn -composite \
            -compose over -fill none -stroke 'rgba(255,255,255,0.35)' -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 7,7" \
            -stroke none -fill 'rgba(255,255,255,0.12)' -draw "roundrectangle 3,2 $((w - 4)),$((h / 2)) 6,6" \
            -font "$FONT" -pointsize "$size" -fill "$fg" -gravity center -annotate +0+$dy "$text" \
            "PNG32:${name}-${state}.png"
    done
}

button start 186 52 '开始游戏' 21 '#f3b54a' '#b8611c'
for entry in 'register:注册账号' 'changepw:修改密码' 'getback:找回密码' 'settings:游戏设置' 'repair:修复客户端'; do
    button "${entry%%:*}" 106 32 "${entry#*:}" 13 '#3d6fb8' '#1f3e73'
done
for entry in 'home:官方网站' 'pay:账号充值' 'contact:联系客服'; do
    button "${entry%%:*}" 80 26 "${entry#*:}" 12 '#34507f' '#1c2c4a'
done
button minimise 28 24 '–' 16 '#34507f' '#1c2c4a'
button close 28 24 '×' 16 '#c0493d' '#7a2219'
