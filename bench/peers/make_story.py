#!/usr/bin/env python3
"""Writes the same story of PAGES pages, two lines each, for Velmira and for ONScripter.

Usage: make_story.py OUT_FOLDER PAGES FONT_FILE
OUT_FOLDER/velmira is a Velmira game that turns command skip on, shows every page in a message
box and exits; OUT_FOLDER/onscripter is the same story as an ONScripter game (0.txt in
Shift_JIS) that turns skipping on through `systemcall skip` and ends. Both draw their text
with FONT_FILE copied into the game as default.ttf, as ONScripter expects it.
"""
import os
import shutil
import sys


def lines_of(page):
    return ("第%d頁。春の風が窓から入ってきて、机の上の手紙を揺らした。" % (page + 1),
            "彼女はそれを拾い上げ、しばらく黙って読んでいた。")


def velmira(folder, pages, font):
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(font, os.path.join(folder, "default.ttf"))
    with open(os.path.join(folder, "system.ini"), "w", encoding="utf-8") as f:
        f.write("[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n")
    with open(os.path.join(folder, "main.iet"), "w", encoding="utf-8") as f:
        f.write('[chgmsg id="message0"]\n')
        f.write('[font face="default.ttf" left="20" top="340" width="600" height="120" '
                'size="24"]\n')
        f.write('[exec command="skip"]\n')
        for page in range(pages):
            first, second = lines_of(page)
            f.write("%s[rt]\n%s@\n[rp]\n" % (first, second))
        f.write("[exit]\n")


def onscripter(folder, pages, font):
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(font, os.path.join(folder, "default.ttf"))
    text = ["*define", "game", "*start", "systemcall skip"]
    for page in range(pages):
        first, second = lines_of(page)
        text.append(first + "@")
        text.append(second + "\\")
    text.append("end")
    with open(os.path.join(folder, "0.txt"), "wb") as f:
        f.write(("\r\n".join(text) + "\r\n").encode("shift_jis"))


def main():
    out, pages, font = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    velmira(os.path.join(out, "velmira"), pages, font)
    onscripter(os.path.join(out, "onscripter"), pages, font)


if __name__ == "__main__":
    main()
