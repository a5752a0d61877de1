"""Remote peer for the interop test: answers an offer read from stdin and reports on stdout.

Protocol, one JSON object per line: in {"sdp": offer}, then {"quit": true}; out {"sdp": answer},
{"state": connection state} and {"received": frames} once 25 audio frames were decoded.
Only 127.0.0.1 is used and no STUN server is asked.
"""
import asyncio
import json
import sys

import aioice.ice

aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]

from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription  # noqa: E402
from aiortc.mediastreams import AudioStreamTrack, MediaStreamError  # noqa: E402


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def readline():
    line = await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
    return json.loads(line) if line else {"quit": True}


async def main():
    pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    received = 0

    @pc.on("track")
    def on_track(track):
        async def consume():
            nonlocal received
            while True:
                try:
                    await track.recv()
                except MediaStreamError:
                    return
                received += 1
                if received == 25:
                    emit({"received": received})

        asyncio.ensure_future(consume())

    @pc.on("connectionstatechange")
    def on_state():
        emit({"state": pc.connectionState})

    offer = await readline()
    await pc.setRemoteDescription(RTCSessionDescription(offer["sdp"], "offer"))
    pc.addTrack(AudioStreamTrack())
    await pc.setLocalDescription(await pc.createAnswer())
    emit({"sdp": pc.localDescription.sdp})
    while not (await readline()).get("quit"):
        pass
    await pc.close()


asyncio.run(main())
