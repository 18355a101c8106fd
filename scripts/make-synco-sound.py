#!/usr/bin/env python3
"""Synthesises the quotation skin's short button sound (two soft plucked notes, off the beat)
as a 16-bit mono AIFF file. Usage: make-synco-sound.py OUTPUT.aiff"""
import math, struct, sys

RATE = 22050

def extended(value):
    # 80-bit IEEE extended, as AIFF stores its sample rate.
    exponent = 16383 + int(math.floor(math.log2(value)))
    mantissa = int(value * (1 << 63) / (1 << (exponent - 16383)))
    return struct.pack('>HQ', exponent, mantissa)

def pluck(freq, start, length, samples):
    for i in range(int(length * RATE)):
        t = i / RATE
        env = math.exp(-t * 18) * min(1.0, t * 400)
        v = env * (math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(4 * math.pi * freq * t))
        samples[int(start * RATE) + i] += v

samples = [0.0] * int(0.34 * RATE)
pluck(784.0, 0.0, 0.16, samples)     # G5
pluck(1046.5, 0.11, 0.22, samples)   # C6, early: the off-beat
peak = max(abs(s) for s in samples)
frames = b''.join(struct.pack('>h', int(s / peak * 0.6 * 32767)) for s in samples)
comm = struct.pack('>hIh', 1, len(samples), 16) + extended(RATE)
ssnd = struct.pack('>II', 0, 0) + frames
body = b'AIFF' + b'COMM' + struct.pack('>I', len(comm)) + comm + b'SSND' + struct.pack('>I', len(ssnd)) + ssnd
with open(sys.argv[1], 'wb') as out:
    out.write(b'FORM' + struct.pack('>I', len(body)) + body)
