#!/usr/bin/python3
"""A scripted stand-in for the desktop's screen-cast portal on a private bus.

Usage: fake_portal.py BUS_ADDRESS SCRIPT_JSON RECORD_FILE
Every call is appended to RECORD_FILE as one JSON line. "ready" is printed once the name is owned.
Script keys (all optional):
  no_screencast: true        -> reading the version property fails with InvalidArgs
  <Method>: {"code": n, "response_first": bool, "error": "org...Name", "never": bool,
             "session_handle": "wrong", "streams": [node, ...]}
  pipewire_socket: path      -> OpenPipeWireRemote hands out a socket connected there
"""
import json
import os
import socket
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
address, script, record = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3]
bus = dbus.bus.BusConnection(address)
SC = "org.freedesktop.portal.ScreenCast"


def plain(v):
    if isinstance(v, dbus.Boolean):
        return {"b": bool(v)}
    if isinstance(v, (dbus.UInt32, dbus.Int32)):
        return {"u": int(v)}
    if isinstance(v, dbus.Dictionary):
        return [[str(k), plain(x)] for k, x in v.items()]
    return str(v)


def log(entry):
    with open(record, "a") as f:
        f.write(json.dumps(entry) + "\n")


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        log({"method": "Close", "path": self.__dbus_object_path__})


class Portal(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.sessions = []

    def answer(self, method, sender, options, results):
        how = script.get(method, {})
        log({"method": method, "sender": str(sender), "options": plain(options)})
        if "error" in how:
            raise dbus.exceptions.DBusException(how.get("message", ""), name=how["error"])
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender_part(sender), options["handle_token"])
        req = Request(bus, path)
        if how.get("never"):
            return path
        code = dbus.UInt32(how.get("code", 0))
        results = dbus.Dictionary(results, signature="sv")
        if how.get("response_first"):
            req.Response(code, results)
        else:
            GLib.idle_add(lambda: (req.Response(code, results), False)[1])
        return dbus.ObjectPath(path)

    @dbus.service.method(SC, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        path = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender_part(sender), options["session_handle_token"])
        self.sessions.append(Session(bus, path))
        if script.get("CreateSession", {}).get("session_handle") == "wrong":
            path += "x"
        return self.answer("CreateSession", sender, options, {"session_handle": dbus.String(path)})

    @dbus.service.method(SC, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectSources(self, session, options, sender=None):
        log({"method": "SelectSources.session", "path": str(session)})
        return self.answer("SelectSources", sender, options, {})

    @dbus.service.method(SC, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        log({"method": "Start.args", "path": str(session), "parent": str(parent)})
        streams = dbus.Array(
            [dbus.Struct((dbus.UInt32(n), dbus.Dictionary({"source_type": dbus.UInt32(1)},
                                                          signature="sv")))
             for n in script.get("Start", {}).get("streams", [42])], signature="(ua{sv})")
        return self.answer("Start", sender, options,
                           {"streams": streams, "restore_token": dbus.String("abc")})

    @dbus.service.method(SC, in_signature="oa{sv}", out_signature="h")
    def OpenPipeWireRemote(self, session, options):
        log({"method": "OpenPipeWireRemote", "path": str(session), "options": plain(options)})
        how = script.get("OpenPipeWireRemote", {})
        if "error" in how:
            raise dbus.exceptions.DBusException(how.get("message", ""), name=how["error"])
        if "pipewire_socket" in script:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(script["pipewire_socket"])
            fd = os.dup(s.fileno())
            s.close()
        else:
            fd = os.open("/dev/null", os.O_RDWR)
        return dbus.types.UnixFd(fd)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SC and not script.get("no_screencast"):
            return dbus.UInt32(4)
        raise dbus.exceptions.DBusException("No such interface “%s”" % interface,
                                            name="org.freedesktop.DBus.Error.InvalidArgs")


portal = Portal()
bus.request_name("org.freedesktop.portal.Desktop")
print("ready", flush=True)
GLib.MainLoop().run()
