"""Remote peer for the interop test, reporting on stdout one JSON object per line.

"answer" mode (the default): reads {"sdp": offer} from stdin and writes {"sdp": answer}.
"offer" mode: writes {"sdp": offer} and reads {"sdp": answer}.
Then it writes {"state": connection state} on changes and {"received": 25} once 25 audio frames
were decoded, until stdin gives {"quit": true} or ends. Only 127.0.0.1 is used and no STUN
server is asked.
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

    if len(sys.argv) > 1 and sys.argv[1] == "offer":
        pc.addTrack(AudioStreamTrack())
        await pc.setLocalDescription(await pc.createOffer())
        emit({"sdp": pc.localDescription.sdp})
        answer = await readline()
        await pc.setRemoteDescription(RTCSessionDescription(answer["sdp"], "answer"))
    else:
        offer = await readline()
        await pc.setRemoteDescription(RTCSessionDescription(offer["sdp"], "offer"))
        pc.addTrack(AudioStreamTrack())
        await pc.setLocalDescription(await pc.createAnswer())
        emit({"sdp": pc.localDescription.sdp})
    while not (await readline()).get("quit"):
        pass
    await pc.close()


asyncio.run(main())
