#!/usr/bin/python3
"""Plays the game through AT-SPI, as a screen reader does: reads the main
window's tree in mid-game, pairs each x with its y through the table
interface, records what is announced during one question's life, answers
from what the table says, and reads the ranking window row by row.

usage: reader.py PID NAME
PID is the game's process, NAME the name to type into the ranking window
(through xdotool, as keys). Prints what it saw; exits 1 on the first
mismatch."""

import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid, typedname = int(sys.argv[1]), sys.argv[2]
heard = []  # (role, name) of every notification shown, in order


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Runs the event loop for a while, so that the game's events arrive."""
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def until(seconds, probe, what):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail(what)
        pump(0.1)


def app():
    for a in pyatspi.Registry.getDesktop(0):
        try:
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            pass
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is not None:
            yield from walk(c)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def frame(title):
    a = app()
    if a is None:
        return None
    for i in range(a.childCount):
        f = a.getChildAtIndex(i)
        if f is not None and f.name == title and showing(f):
            return f
    return None


def find(root, role, name=None, pattern=None):
    for n in walk(root):
        if n.getRole() != role or not showing(n):
            continue
        if name is not None and n.name != name:
            continue
        if pattern is not None and not re.fullmatch(pattern, n.name):
            continue
        return n
    return None


def need(root, role, name=None, pattern=None):
    n = find(root, role, name, pattern)
    if n is None:
        names = [(x.getRoleName(), x.name) for x in walk(root) if showing(x)]
        fail("no %s named %s; the reader sees: %s" % (pyatspi.Role(role).value_nick if hasattr(role, "value_nick") else role,
                                                      name or pattern, names))
    return n


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def onevent(event):
    try:
        if event.source.getRole() == pyatspi.ROLE_NOTIFICATION and event.detail1 == 1:
            # the message is the text of the notification's one line
            source = event.source
            heard.append(source[0].name if source.childCount == 1 else source.name)
    except Exception:
        pass


def table(main):
    t = need(main, pyatspi.ROLE_TABLE)
    ti = t.queryTable()
    if (ti.nRows, ti.nColumns) != (2, 5):
        fail("the table has %d rows and %d columns, not 2 and 5" % (ti.nRows, ti.nColumns))
    headers = [ti.getRowHeader(r).name if ti.getRowHeader(r) else None for r in range(2)]
    if headers != ["エックス", "ワイ"]:
        fail("row headers %s, not エックス and ワイ" % headers)
    pairs = []
    for c in range(5):
        x, y = ti.getAccessibleAt(0, c), ti.getAccessibleAt(1, c)
        xe = x.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        ye = y.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        # The pair the reader hears is the pair the pupil sees: the same
        # column of the screen, the y under the x.
        if abs(xe.x - ye.x) > 1 or ye.y <= xe.y:
            fail("column %d: x at %s and y at %s do not stand one above the other" % (c, (xe.x, xe.y), (ye.x, ye.y)))
        if c > 0 and xe.x <= pairs[-1][2]:
            fail("column %d is not right of column %d" % (c, c - 1))
        pairs.append((x.name, y.name, xe.x))
    return [(a, b) for a, b, _ in pairs]


def value(name, header):
    """A cell's value from its name: the row's letter, then the value in
    words ("マイナス2", "1てん5"), or "なし" where there is no y."""
    m = re.fullmatch(header + r" (なし|(マイナス)?(\d+)(?:てん(\d+))?)", name)
    if not m:
        fail("cell %r is not %s followed by a value" % (name, header))
    if m.group(1) == "なし":
        return None
    v = float(m.group(3) + ("." + m.group(4) if m.group(4) else ""))
    return -v if m.group(2) else v


def answerfor(pairs):
    """The right answer, worked out from the table as read: 0 y = ax, 1 y = a/x, 4 neither."""
    xs = [value(x, "エックス") for x, _ in pairs]
    ys = [value(y, "ワイ") for _, y in pairs]
    if all(y is not None for y in ys) and all((y == 0) == (x == 0) for x, y in zip(xs, ys)):
        ratios = {round(y / x, 6) for x, y in zip(xs, ys) if x != 0}
        if len(ratios) == 1:
            return 0
    products = {round(x * y, 6) for x, y in zip(xs, ys) if y is not None}
    if len(products) == 1 and all((y is None) == (x == 0) for x, y in zip(xs, ys)):
        return 1
    return 4


def answerbuttons(main):
    group = need(main, pyatspi.ROLE_PANEL, "エックスと ワイの かんけいは")
    return {0: need(group, pyatspi.ROLE_PUSH_BUTTON, "1 ひれい"),
            1: need(group, pyatspi.ROLE_PUSH_BUTTON, "2 はんぴれい"),
            4: need(group, pyatspi.ROLE_PUSH_BUTTON, "3 どちらでもない")}


def question(main, n):
    """Waits for question n; returns its table as (x name, y name) pairs."""
    until(5, lambda: find(main, pyatspi.ROLE_LABEL, "だい%dもん" % n), "question %d did not open" % n)
    pairs = table(main)
    xs = [x for x, _ in pairs]
    want = ["エックス マイナス2", "エックス マイナス1", "エックス 0", "エックス 1", "エックス 2"]
    if xs != want:
        fail("the x row reads %s, not %s" % (xs, want))
    print("question %d: %s" % (n, " / ".join("%s, %s" % p for p in pairs)))
    return pairs


main = until(20, lambda: frame("1ねん ソミルタ"), "no main window in the accessibility tree")
print("the reader found the main window")
pyatspi.Registry.registerEventListener(onevent, "object:state-changed:showing")
pump(0.5)

for i in range(5):
    need(main, pyatspi.ROLE_LABEL, "%dもんめ まだ" % (i + 1))
press(need(main, pyatspi.ROLE_PUSH_BUTTON, "スタート"))
pairs = question(main, 1)
need(main, pyatspi.ROLE_LABEL, pattern="てんすう (10|9)")
need(main, pyatspi.ROLE_PUSH_BUTTON, "とくてん 0")
need(main, pyatspi.ROLE_PUSH_BUTTON, "エックスの はんい マイナス2から2")
buttons = answerbuttons(main)

# Question 1: wait for the points to fall once, then answer right.
until(5, lambda: find(main, pyatspi.ROLE_LABEL, "てんすう 9"), "the points did not fall to 9")
pump(0.3)
press(buttons[answerfor(pairs)])
question(main, 2)
until(5, lambda: find(main, pyatspi.ROLE_LABEL, "1もんめ せいかい"), "the first mark does not read 1もんめ せいかい")
score = until(5, lambda: find(main, pyatspi.ROLE_PUSH_BUTTON, pattern=r"とくてん [1-9]\d*"), "the score button does not read とくてん and the points won")
print("after question 1:", score.name)

# Question 2 runs out: eleven falls of the points, then the miss.
pairs2 = table(main)
until(30, lambda: find(main, pyatspi.ROLE_LABEL, "だい3もん"), "question 2 never ran out")
pump(0.5)
need(main, pyatspi.ROLE_LABEL, "2もんめ ふせいかい")
print("heard:", heard)


def ysaid(pairs):
    """The y row as the announcements say it: the cells' words."""
    return "ワイ " + " ".join(y.split(" ", 1)[1] for _, y in pairs)


# One message a question, its table as the table interface reads it: the x
# row (-2 to 2) by its ends for the first question, and not again for the
# next ones on the same range; the points only at 5 (unless the question's
# message may still be spoken then) and 1; each ends in an ideographic
# space, which keeps a reader from adding a full stop it would read out.
want = ["だい1もん エックス マイナス2から 2 " + ysaid(pairs) + "\u3000",
        "せいかい だい2もん " + ysaid(pairs2) + "\u3000",
        "のこり 5てん\u3000", "のこり 1てん\u3000"]
got = [h for h in heard if h != want[2]]
if heard[:2] != want[:2] or got[2:3] != want[3:] or len(got) != 4 \
        or not re.fullmatch("じかんぎれ だい3もん ワイ .*\u3000", got[3]):
    fail("announcements %s, not %s and the time-out with question 3" % (heard, want))

# The other three questions, answered right from the table.
for n in (3, 4, 5):
    pairs = question(main, n)
    press(answerbuttons(main)[answerfor(pairs)])
    if n < 5:
        until(5, lambda: find(main, pyatspi.ROLE_LABEL, "だい%dもん" % (n + 1)), "question %d did not open" % (n + 1))

ranking = until(15, lambda: frame("せいせき いちらん"), "no ranking window after the fifth answer")
pump(0.5)
rows = [n.name for n in walk(ranking) if showing(n) and re.fullmatch(r"[1-5]い.*", n.name)]
print("ranking rows:", rows)
if len(rows) != 8:
    fail("the reader finds %d rows (five of the list, three of this run), not 8" % len(rows))
if rows[0] != "1い たろう 45てん":
    fail("the first row reads %r, not 1い たろう 45てん" % rows[0])
if not re.fullmatch(r"2い ここです (3\d|4[0-5])てん", rows[1]):
    fail("the row being entered reads %r, not 2い ここです and the score" % rows[1])
# The name box is read by its prompt, with the score and its place.
box = need(ranking, pyatspi.ROLE_TEXT, pattern=r"とくてん (3\d|4[0-5])てん 2ばんです なまえを いれて .*")
if not box.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the name box does not have the focus")
need(ranking, pyatspi.ROLE_LABEL, pattern=r"こんかいの きろく (3\d|4[0-5])てん")

subprocess.run(["xdotool", "type", "--delay", "30", typedname], check=True)
until(5, lambda: find(ranking, pyatspi.ROLE_LABEL, pattern="2い " + typedname + r" \d+てん"),
      "the row does not read the typed name")
print("the row being entered reads the typed name")
subprocess.run(["xdotool", "key", "Return"], check=True)
until(10, lambda: frame("せいせき いちらん") is None, "the ranking window did not close")
print("the reader played a whole game")
