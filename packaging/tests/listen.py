#!/usr/bin/python3
"""A blind pupil who plays the game by ear, from what the screen reader
says: voice.py's record of every utterance, each heard to its end.

usage: listen.py SPOKEN RANKING FACTOR LEAST [runout|help|silence] [GAMES]
Plays GAMES whole games (1 unless given), answering each question with the
key 1, 2 or 3 (proportional, inversely proportional, neither, as the start
notice says) from the numbers of the table it heard; an x row said by its
ends ("マイナス2から 2") holds the whole numbers between, and a table said
without its x row has the last one's. Every question must be answered in time and
right, and each game must score at least LEAST; its score and its place must
be said as the name is asked for, and the name typed confirmed. With "help",
it first opens the help window from the menu (F10) and must hear its texts
begin as it opens. With "silence", it answers only once the reader has
fallen silent after the table, as a pupil who listens to everything.
No utterance may hold a letter the voice reads as "Chinese letter" (checked
with espeak-ng's own reading).
With "runout" (the default), it then starts a second game, pressing Enter
while the focused スタート is still being read (the table must begin within
2.5 s, behind the key's echo only), and lets its first question run out, asking for the table again while it runs: each points
announcement must be heard at its moment (none waiting behind another, and
none still being spoken when the next starts), and the time-out within 1 s.
Prints what it heard; exits 1 on the first fault."""

import json
import re
import struct
import subprocess
import sys
import time

spokenlog, rankingfile, factor, least = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
mode = sys.argv[5] if len(sys.argv) > 5 else "runout"
games = int(sys.argv[6]) if len(sys.argv) > 6 else 1
STEP, MISSED = 2 * factor, 22 * factor  # seconds: one point less, the question missed


def unsayable():
    """The utterances the voice reads a letter of as "Chinese letter", or by
    its code (espeak-ng's phonemes for them, with -x)."""
    bad = []
    for u in heard():
        out = subprocess.run(["espeak-ng", "-v", "ja", "-q", "-x", u["text"]], capture_output=True, text=True).stdout
        if "tS'aIni:z" in out or "l'et@" in out:
            bad.append(u["text"])
    return bad


def transcript(to):
    print("heard:", file=to)
    for u in heard():
        print("  %8.2f %5.2f s  %s" % (u["start"] - began, u["length"], u["text"]), file=to)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    transcript(sys.stderr)
    sys.exit(1)


def heard():
    """Every utterance so far, in order."""
    try:
        with open(spokenlog, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []
    for u in lines:
        u["text"] = u["text"].strip()
    return lines


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)
    return time.time()


def listen(pattern, after, seconds, needed=True, whole=True):
    """Waits for an utterance matching pattern that starts after the moment
    after, and (when whole) until it has been spoken to its end, or cut by
    the next.
    Returns None when none came in time and it was not needed."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        said = heard()
        for i, u in enumerate(said):
            if u["start"] > after and re.search(pattern, u["text"]):
                end = u["start"] + u["length"]
                if i + 1 < len(said):
                    end = min(end, said[i + 1]["start"])
                while whole and time.time() < end:
                    time.sleep(0.02)
                return u
        time.sleep(0.05)
    if needed:
        fail("heard nothing like %r in %d s" % (pattern, seconds))
    return None


def number(word):
    """A value as heard: "マイナス2", "1てん5", "なし" (no y for this x)."""
    if word == "なし":
        return None
    m = re.fullmatch(r"(マイナス)?(\d+)(?:てん(\d+))?", word)
    if not m:
        fail("a table value that is no number: %r" % word)
    v = float(m.group(2) + ("." + m.group(3) if m.group(3) else ""))
    return -v if m.group(1) else v


lastx = None


def table(text):
    """The x and y rows heard; an x row left out is the last question's."""
    global lastx
    m = re.search(r"(?:エックス (?:((?:\S+ ){4}\S+)|(\S+)から (\S+)) )?ワイ ((?:\S+ ){4}\S+)$", text)
    if not m:
        fail("no table of five y values in %r" % text)
    if m.group(1):
        lastx = [number(w) for w in m.group(1).split()]
    elif m.group(2):
        # an x row of whole numbers one apart, said by its ends
        first, last = int(number(m.group(2))), int(number(m.group(3)))
        if last - first != 4:
            fail("an x row said by its ends that is not five values: %r" % text)
        lastx = [float(v) for v in range(first, last + 1)]
    elif lastx is None:
        fail("a table without its x row, and none heard before: %r" % text)
    ys = [number(w) for w in m.group(4).split()]
    return lastx, ys


def silence(after, quiet=0.4, seconds=30):
    """Waits until nothing has been spoken for quiet seconds after the
    moment after."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        said = [u for u in heard() if u["start"] + u["length"] > after]
        end = max([u["start"] + u["length"] for u in said], default=after)
        if time.time() > end + quiet:
            return
        time.sleep(0.05)


def answer(xs, ys):
    """The key for the relation the table shows: 1 y = ax, 2 y = a/x, 3 neither."""
    if all(y is not None for y in ys) and all((y == 0) == (x == 0) for x, y in zip(xs, ys)):
        if len({round(y / x, 6) for x, y in zip(xs, ys) if x != 0}) == 1:
            return "1"
    if all((y is None) == (x == 0) for x, y in zip(xs, ys)) and \
            len({round(x * y, 6) for x, y in zip(xs, ys) if y is not None}) == 1:
        return "2"
    return "3"


began = time.time()
# The start notice, then the main window with スタート focused.
listen(r"スタート", 0, 40)
time.sleep(0.3)
press = key("Return")
u = listen(r"スタート プッシュボタン", press, 15)
if mode == "help":
    # F10 opens ゲーム; to its left, round the bar, ヘルプ with 説明, which
    # opens the help window.
    for k, said in (("F10", r"ゲーム"), ("Down", r"スタート"), ("Left", r"せつめい"), ("Return", r"ダイアログ")):
        time.sleep(1)
        press = key(k)
        if k != "Return":
            listen(said, press, 10)
    # Its first piece (a reader hands a long text to the voice in pieces)
    # is enough: the pupil cuts the rest short with 戻る.
    h = listen(r"ダイアログ", press, 10, whole=False)
    if "ゲームかんかくの がくしゅう ソフト" not in h["text"]:
        fail("the help window opened without its texts: %r" % h["text"])
    print("the help window read as it opened: %s" % h["text"][:60])
    time.sleep(0.3)
    press = key("Return")  # 戻る
    listen(r"スタート", press, 15)
    time.sleep(0.3)
    press = key("Return")
    listen(r"スタート プッシュボタン", press, 15)
opened = key("Return")
keys = listen(r"1 ひれい 2 はんぴれい 3 どちらでもない", 0, 1, needed=False, whole=False)
if keys is None:
    fail("the keys' meanings were not heard")
print("the keys heard: %s" % keys["text"])

scores = []
for g in range(1, games + 1):
    if g > 1:
        # The notices after a game, then スタート again.
        t = listen(r"スタート", opened, 20)
        time.sleep(0.3)
        key("Return")
        t = listen(r"さいスタート", t["start"], 15)
        time.sleep(0.3)
        press = key("Return")
        listen(r"スタート プッシュボタン", press, 15)
        opened = key("Return")
    # One game, every question answered from the table as heard; a game in
    # the range of the one before says no x row, the pupil keeps the last.
    points, missed = [], []
    for n in range(1, 6):
        # A question whose table is not heard before its time is up is lost:
        # the game opens the next one by itself.
        u = listen(r"だい%dもん" % n, opened - 0.5, opened + MISSED - time.time(), needed=False)
        if u is None:
            print("question %d: no table heard in %.0f s" % (n, MISSED))
            missed.append(n)
            points.append(0)
            opened += MISSED
            continue
        if n > 1 and points[-1] and not u["text"].startswith("せいかい"):
            fail("question %d: the answer to question %d was not heard as right: %r" % (n, n - 1, u["text"]))
        xs, ys = table(u["text"])
        k = answer(xs, ys)
        if mode == "silence":
            silence(u["start"])
        pressed = key(k)
        took = pressed - opened
        if took >= MISSED:
            fail("question %d answered after %.1f s, too late" % (n, took))
        points.append(max(10 - int(took // STEP), 0))
        print("game %d question %d heard in %.1f s: %s -> key %s at %.1f s (%d points)" % (
            g, n, u["start"] + u["length"] - opened, u["text"], k, took, points[-1]))
        opened = pressed

    if missed:
        fail("questions %s not answered in time: %d points at time factor %g" % (missed, sum(points), factor))
    # The ranking window asks for a name with the score and its place (the
    # list was empty before the first game).
    total = sum(points)
    p = listen(r"なまえ", opened, 20)
    m = re.search(r"とくてん (\d+)てん (\d)ばんです", p["text"])
    if not m or abs(int(m.group(1)) - total) > 1:
        fail("the score %d and its place were not heard with the prompt: %r" % (total, p["text"]))
    place = int(m.group(2))
    print("the name asked for: %s" % p["text"])
    name = "Mimi" if g == 1 else "Mimi%d" % g
    subprocess.run(["xdotool", "type", "--delay", "40", name], check=True)
    saved = key("Return")
    deadline = time.time() + 10
    while time.time() < deadline:
        data = open(rankingfile, "rb").read()[(place - 1) * 12:place * 12]
        if data[:10] == name.ljust(10).encode():
            break
        time.sleep(0.1)
    else:
        fail("the name was not stored at place %d" % place)
    score = struct.unpack("<h", data[10:12])[0]
    print("game %d: score %d at time factor %g (points as pressed: %s)" % (g, score, factor, points))
    c = listen(r"%s で とうろく しました" % name, saved, 15, whole=False)
    if "ひれい" in c["text"]:
        fail("the notice after a game says the keys again: %r" % c["text"])
    print("the save heard: %s" % c["text"])
    if score < least:
        fail("game %d scored %d, less than %d" % (g, score, least))
    scores.append(score)

print("scores %s at time factor %g" % (scores, factor))
bad = unsayable()
if bad:
    fail("the voice could not say %r" % bad)

if mode != "runout":
    transcript(sys.stdout)
    print("the pupil played by ear")
    sys.exit(0)
# The notices after the game, then a question left to run out.
t = listen(r"スタート", opened, 20)
time.sleep(0.3)
key("Return")
listen(r"さいスタート", t["start"], 15)
time.sleep(0.3)
press = key("Return")
focused = listen(r"スタート プッシュボタン", press, 15, whole=False)
# Enter while Orca still reads the focused スタート: the table must begin at
# once, behind nothing but Orca's echo of the key ("return", 1.9 s).
while time.time() < focused["start"] + 0.5:
    time.sleep(0.02)
opened = key("Return")
first = listen(r"だい1もん", opened - 0.5, 20, whole=False)
print("Enter during the reading of スタート: the table began %.2f s after it" % (first["start"] - opened))
if first["start"] - opened > 2.5:
    fail("the table began %.1f s after Enter, behind what was still said of スタート" % (first["start"] - opened))
listen(r"だい1もん", opened - 0.5, 20)
# Asked again at 7 s, the table is spoken past half the time's moment: the
# announcement of those points must not come late, after it.
while time.time() < opened + 3.5 * STEP:
    time.sleep(0.05)
asked = key("t")
out = listen(r"じかんぎれ だい2もん", asked, MISSED + 5)
late = out["start"] - (opened + MISSED)
print("the time-out heard %.2f s after it" % late)
if late > 1:
    fail("the time-out was heard %.1f s late" % late)
said = [u for u in heard() if opened < u["start"] < out["start"]]
for i, u in enumerate(said):
    m = re.fullmatch(r"のこり (\d+)てん", u["text"])
    if not m:
        continue
    moment = opened + (10 - int(m.group(1))) * STEP
    print("points %s heard %.2f s after they fell" % (m.group(1), u["start"] - moment))
    if not 0 <= u["start"] - moment <= 1:
        fail("%r heard %.1f s after the points fell" % (u["text"], u["start"] - moment))
    nxt = said[i + 1] if i + 1 < len(said) else out
    if u["start"] + u["length"] > nxt["start"] + 0.05:
        fail("%r still being spoken when %r started" % (u["text"], nxt["text"]))
    if i > 0 and said[i - 1]["start"] + said[i - 1]["length"] > u["start"] + 0.05:
        fail("%r started while %r was still being spoken" % (u["text"], said[i - 1]["text"]))
if not any(re.fullmatch(r"のこり 1てん", u["text"]) for u in said):
    fail("the last point was not announced")
bad = unsayable()
if bad:
    fail("the voice could not say %r" % bad)
transcript(sys.stdout)
print("the pupil played by ear")
