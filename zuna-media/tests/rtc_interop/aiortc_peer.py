"""Remote peer for the interop test, reporting on stdout one JSON object per line.

"answer" mode (the default): reads {"sdp": offer} from stdin and writes {"sdp": answer}.
"offer" mode: writes {"sdp": offer} and reads {"sdp": answer}.
"video" mode: answers like "answer" with a video track of its own and the pre-negotiated data
channel "zuna" (id 0); writes {"video": n} at 10 video frames decoded, {"text": message} for
each message on the channel, which it answers with "echo:" and the message.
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
from aiortc.mediastreams import AudioStreamTrack, MediaStreamError, VideoStreamTrack  # noqa: E402


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def readline():
    line = await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
    return json.loads(line) if line else {"quit": True}


async def main():
    pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    received = 0
    video = len(sys.argv) > 1 and sys.argv[1] == "video"
    if video:
        channel = pc.createDataChannel("zuna", negotiated=True, id=0)

        @channel.on("message")
        def on_message(message):
            emit({"text": message})
            channel.send("echo:" + message)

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
                if track.kind == "video" and received == 10:
                    emit({"video": received})
                if track.kind == "audio" and received == 25:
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
        pc.addTrack(VideoStreamTrack() if video else AudioStreamTrack())
        await pc.setLocalDescription(await pc.createAnswer())
        emit({"sdp": pc.localDescription.sdp})
    while not (await readline()).get("quit"):
        pass
    await pc.close()


asyncio.run(main())
