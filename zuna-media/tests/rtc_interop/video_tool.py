"""Video at test time with PyAV, an encoder and decoder independent of the stack under test.

"encode PATH N": writes N frames of 320x240 VP8 (a keyframe every 10) to the IVF file PATH.
"decode PATH": decodes the IVF file PATH (VP8 or AV1) and prints the number of frames decoded.
"""
import sys

import av


def encode(path, n):
    out = av.open(path, "w", format="ivf")
    s = out.add_stream("libvpx", rate=30)
    s.width, s.height, s.pix_fmt = 320, 240, "yuv420p"
    s.options = {"deadline": "realtime", "cpu-used": "8", "g": "10"}
    for i in range(n):
        f = av.VideoFrame(320, 240, "yuv420p")
        for k, p in enumerate(f.planes):
            p.update(bytes(((x // 7 + i * 5 + k * 50) & 0xFF) for x in range(p.buffer_size)))
        f.pts = i
        for pkt in s.encode(f):
            out.mux(pkt)
    for pkt in s.encode():
        out.mux(pkt)
    out.close()


def decode(path):
    c = av.open(path)
    print(sum(1 for _ in c.decode(video=0)))


if sys.argv[1] == "encode":
    encode(sys.argv[2], int(sys.argv[3]))
else:
    decode(sys.argv[2])
