#!/bin/sh
# Writes the small fixture documents of this folder. Run it here; the files are committed.
set -eu
cd "$(dirname "$0")"

# Line ends: the same page with CR LF, LF, lone CR, a mix of all three, and no final one.
printf '<html>\r\n<body bgcolor="#ffffff">\r\n<p>text</p>\r\n</body>\r\n</html>\r\n' > roundtrip_crlf.html
printf '<html>\n<body bgcolor="#ffffff">\n<p>text</p>\n</body>\n</html>\n' > roundtrip_lf.html
printf '<html>\r<body bgcolor="#ffffff">\r<p>text</p>\r</body>\r</html>\r' > roundtrip_cr.html
printf '<html>\r\n<body bgcolor="#ffffff">\n<p>text</p>\r</body>\n\r</html>\r\n' > roundtrip_mixed.html
printf '<html>\n<body bgcolor="#ffffff">\n</body>\n</html>' > roundtrip_no_final_eol.html

# Japanese text: one UTF-8 source, converted to CP932 and EUC-JP.
printf '<html>\r\n<!-- 日本語のコメント：色を変える ｶﾀｶﾅ① -->\r\n<body bgcolor="#ff0000">\r\n<p>赤い背景と<font color=blue>青い文字</font></p>\r\n</body>\r\n</html>\r\n' > roundtrip_cp932.utf8.txt
iconv -f UTF-8 -t CP932 roundtrip_cp932.utf8.txt > roundtrip_cp932.html
# EUC-JP has no circled digits.
sed 's/①/○/' roundtrip_cp932.utf8.txt > roundtrip_eucjp.utf8.txt
iconv -f UTF-8 -t EUC-JP roundtrip_eucjp.utf8.txt > roundtrip_eucjp.html
cp roundtrip_cp932.utf8.txt roundtrip_utf8.html
{ printf '\357\273\277'; cat roundtrip_cp932.utf8.txt; } > roundtrip_utf8_bom.html

# Bytes that do not decode: broken UTF-8, and CP932 with a cut character, a byte that has no
# character and a character that two byte pairs share (ED 40 and FA 5C).
printf '<p color=#00ff00>\200\301\377 \343\201 \355\240\200 \300\257</p>\n' > roundtrip_invalid_utf8.html
printf '<p>\202\240\202\n\240 \375 \355\100 \372\134</p>\n\202' > roundtrip_invalid_cp932.html

# The list and replace commands.
printf '<html>\r\n<body bgcolor="#ff0000" text=White>\r\n<p>日本語<font color=ff0000>赤</font>\n<font color="RED">x</font>\r<td bgcolor=#00FF00>\r\n</body></html>' > cli_colours.html
printf '<body bgcolor=#ff0000>\r\n<!-- 赤い色 -->\r\n<font color="#FF0000">日本語</font>\r\n</body>\r\n' > cli_utf8_for_cp932.txt
iconv -f UTF-8 -t CP932 cli_utf8_for_cp932.txt > cli_cp932.html
rm cli_utf8_for_cp932.txt
