#!/usr/bin/python3
"""A speech command for speech-dispatcher's generic module: the text on
standard input is synthesized by espeak-ng's Japanese voice and played, for
as long as the sound lasts, into no device. Each utterance is recorded as
one line of JSON in LOG: the moment it started, its length in seconds and
its text as the voice received it.

usage: voice.py LOG
speech-dispatcher ends the command when the utterance is cut (a key
pressed); the next line's start then tells where."""

import json
import os
import subprocess
import sys
import time

log = sys.argv[1]
text = sys.stdin.read()
start = time.time()
# espeak-ng writes a WAV of 16-bit mono samples at 22,050 Hz; on a pipe its
# header cannot give the length, so the bytes after it are counted.
wav = subprocess.run(["espeak-ng", "-v", "ja", "--stdout", text], capture_output=True).stdout
length = max(len(wav) - 44, 0) / (2 * 22050)
line = json.dumps({"start": start, "length": round(length, 3), "text": text}, ensure_ascii=False) + "\n"
fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, line.encode())  # one write: lines of utterances cut at once stay whole
os.close(fd)
left = start + length - time.time()
if left > 0:
    time.sleep(left)
