"""Writes a deterministic test signal as 16-bit PCM WAV: two tones, a rising sweep and a
few hard clicks near full scale, so that both ADPCM kinds meet slow and sudden changes.
Usage: signal.py RATE CHANNELS OUT.wav"""
import math
import struct
import sys

rate, channels, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
frames = rate * 6 // 10
samples = []
for n in range(frames):
    t = n / rate
    left = 0.35 * math.sin(2 * math.pi * 440 * t) + 0.2 * math.sin(2 * math.pi * 1250 * t)
    left += 0.3 * math.sin(2 * math.pi * (200 + 1800 * t) * t)
    if n % 1500 < 3:
        left = 0.99 if (n // 1500) % 2 == 0 else -0.99
    right = 0.5 * math.sin(2 * math.pi * 660 * t + 1.0) * math.exp(-2 * t)
    for c in range(channels):
        v = left if c == 0 else right
        samples.append(max(-32768, min(32767, int(round(v * 32767)))))
data = struct.pack("<%dh" % len(samples), *samples)
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
header += b"data" + struct.pack("<I", len(data))
with open(out, "wb") as f:
    f.write(header + data)
