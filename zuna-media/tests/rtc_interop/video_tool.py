"""Video at test time with PyAV, an encoder and decoder independent of the stack under test.

"encode PATH N [CODEC]": writes N frames of 320x240 VP8, or H.264 constrained baseline in
Annex B (CODEC "h264"), a keyframe every 10, as frames of the IVF file PATH.
"decode PATH [CODEC]": decodes the IVF file PATH (VP8 or AV1, or H.264 access units with
CODEC "h264") and prints the number of frames decoded.
"""
import fractions
import struct
import sys

import av


def write_ivf(path, frames, fourcc):
    with open(path, "wb") as f:
        f.write(b"DKIF" + struct.pack("<HH4sHHIIII", 0, 32, fourcc, 320, 240, 30, 1, len(frames), 0))
        for i, d in enumerate(frames):
            f.write(struct.pack("<IQ", len(d), i) + d)


def read_ivf(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, frames = 32, []
    while pos + 12 <= len(data):
        (n,) = struct.unpack_from("<I", data, pos)
        frames.append(data[pos + 12 : pos + 12 + n])
        pos += 12 + n
    return frames


def encode(path, n, codec):
    if codec == "h264":
        c = av.CodecContext.create("libx264", "w")
        c.options = {"profile": "baseline", "tune": "zerolatency", "preset": "ultrafast", "g": "10", "bf": "0"}
    else:
        c = av.CodecContext.create("libvpx", "w")
        c.options = {"deadline": "realtime", "cpu-used": "8", "g": "10"}
    c.width, c.height, c.pix_fmt, c.time_base = 320, 240, "yuv420p", fractions.Fraction(1, 30)
    frames = []
    for i in range(n + 1):
        f = None
        if i < n:
            f = av.VideoFrame(320, 240, "yuv420p")
            for k, p in enumerate(f.planes):
                p.update(bytes(((x // 7 + i * 5 + k * 50) & 0xFF) for x in range(p.buffer_size)))
            f.pts = i
        frames += [bytes(pkt) for pkt in c.encode(f)]
    write_ivf(path, frames, b"H264" if codec == "h264" else b"VP80")


def decode(path, codec):
    if codec == "h264":
        c = av.CodecContext.create("h264", "r")
        count = 0
        for d in read_ivf(path):
            count += len(c.decode(av.Packet(d)))
        count += len(c.decode(None))
        print(count)
    else:
        print(sum(1 for _ in av.open(path).decode(video=0)))


codec = sys.argv[4] if sys.argv[1] == "encode" and len(sys.argv) > 4 else sys.argv[3] if len(sys.argv) > 3 else "vp8"
if sys.argv[1] == "encode":
    encode(sys.argv[2], int(sys.argv[3]), codec)
else:
    decode(sys.argv[2], codec)
