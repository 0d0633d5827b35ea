#!/usr/bin/env bash
# Regenerates the ADPCM fixtures: a signal of our own (tones, a sweep and clicks, made by
# signal.py) encoded by sox into Microsoft ADPCM and IMA ADPCM, and sox's own decodes of
# those files back to 16-bit PCM, against which our decoders are compared.
# Needs Debian's sox; the files it writes are committed, so the tests do not need it.
set -euo pipefail
cd "$(dirname "$0")"
python3 signal.py 8000 1 signal-mono.wav
python3 signal.py 11025 2 signal-stereo.wav
for ch in mono stereo; do
  sox signal-$ch.wav -e ms-adpcm ms-$ch.wav
  sox ms-$ch.wav -e signed-integer -b 16 ms-$ch.ref.wav
  sox signal-$ch.wav -e ima-adpcm ima-$ch.wav
  sox ima-$ch.wav -e signed-integer -b 16 ima-$ch.ref.wav
done
rm -f signal-mono.wav signal-stereo.wav
