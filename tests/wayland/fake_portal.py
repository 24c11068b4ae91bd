#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's Screenshot, on the session bus of
DBUS_STARTER_ADDRESS when the bus started it, else DBUS_SESSION_BUS_ADDRESS,
that answers as told:

  fake_portal.py LOG picture PNG        code 0 with a fresh copy of PNG
  fake_portal.py LOG picture-early PNG  the same, the answer sent before the
                                        call returns
  fake_portal.py LOG uri URI            code 0 with URI as it is
  fake_portal.py LOG reply-elsewhere PNG
                                        another connection on the bus sends
                                        the call's reply, and leaves; the
                                        portal answers with a copy of PNG
                                        (the bus must let a connection send
                                        a reply it was not asked for)
  fake_portal.py LOG impostor URI [PNG] another connection on the bus
                                        answers code 0 with URI before the
                                        call returns; the portal itself
                                        answers with a copy of PNG if given
  fake_portal.py LOG code N [denied]    code N, no results; "denied": the
                                        permission store on the bus too,
                                        holding GNOME's Deny of screenshots
  fake_portal.py LOG late MS PNG        code 0 with a fresh copy of PNG, MS ms
                                        after the call
  fake_portal.py LOG vanish MS          leaves the bus MS ms after the call,
                                        never answering
  fake_portal.py LOG replaced MS        another connection takes the
                                        portal's name MS ms after the call;
                                        nobody answers
  fake_portal.py LOG silent             never answers
  fake_portal.py LOG stall              the call itself never returns
  fake_portal.py LOG no-screenshot      the portal without a Screenshot

Each call and each Request.Close appends a line to LOG:
  call PARENT_WINDOW INTERACTIVE HANDLE_TOKEN REQUEST_PATH
  answered CODE URI
  impostor SENDER URI
  replied SENDER                        (the other connection's name)
  close REQUEST_PATH
"""
import os
import shutil
import sys
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
SCREENSHOT = "org.freedesktop.portal.Screenshot"
REQUEST = "org.freedesktop.portal.Request"


def log(line):
    with open(sys.argv[1], "a") as f:
        f.write(line + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        log(f"close {self.__dbus_object_path__}")
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, mode, arg, picture):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus, self.mode, self.arg, self.picture = bus, mode, arg, picture
        self.requests = []

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender", message_keyword="message",
                         async_callbacks=("reply", "error"))
    def Screenshot(self, parent, options, sender, message, reply, error):
        token = str(options.get("handle_token", "t"))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        log(f"call '{parent}' {bool(options.get('interactive', True))} {token} {path}")
        if self.mode == "stall":
            return
        request = Request(self.bus, path)
        self.requests.append(request)

        def answer():
            if self.mode in ("picture", "picture-early", "reply-elsewhere") or (
                    self.mode == "impostor" and self.picture):
                fd, copy = tempfile.mkstemp(suffix=".png", prefix="fake-portal-")
                with open(fd, "wb") as out, open(self.picture or self.arg, "rb") as src:
                    shutil.copyfileobj(src, out)
                code, uri = 0, "file://" + copy
            elif self.mode == "uri":
                code, uri = 0, self.arg
            elif self.mode == "late":
                fd, copy = tempfile.mkstemp(suffix=".png", prefix="fake-portal-")
                with open(fd, "wb") as out, open(self.picture, "rb") as src:
                    shutil.copyfileobj(src, out)
                code, uri = 0, "file://" + copy
            elif self.mode == "code":
                code, uri = int(self.arg), ""
            else:
                return False
            results = {"uri": dbus.String(uri)} if uri else dbus.Dictionary({}, signature="sv")
            log(f"answered {code} {uri}")
            request.Response(dbus.UInt32(code), results)
            return False

        if self.mode == "picture-early":
            answer()
            reply(dbus.ObjectPath(path))
        elif self.mode == "impostor":
            other = dbus.bus.BusConnection(bus_address())
            fake = Request(other, path)
            self.requests.append((other, fake))
            log(f"impostor {other.get_unique_name()} {self.arg}")
            fake.Response(dbus.UInt32(0), {"uri": dbus.String(self.arg)})
            other.flush()
            reply(dbus.ObjectPath(path))
            GLib.timeout_add(200, answer)
        elif self.mode == "reply-elsewhere":
            other = dbus.bus.BusConnection(bus_address())
            log(f"replied {other.get_unique_name()}")
            returned = dbus.lowlevel.MethodReturnMessage(message)
            returned.append(dbus.ObjectPath(path))
            other.send_message(returned)
            other.flush()
            other.close()
            GLib.timeout_add(200, answer)
        elif self.mode in ("late", "vanish", "replaced"):
            reply(dbus.ObjectPath(path))
            then = {"late": answer, "vanish": self.leave, "replaced": self.replace}[self.mode]
            GLib.timeout_add(int(self.arg), then)
        else:
            reply(dbus.ObjectPath(path))
            GLib.timeout_add(20, answer)

    def leave(self):
        log("leaving")
        os._exit(0)

    def replace(self):
        other = dbus.bus.BusConnection(bus_address())
        self.requests.append(other)
        log(f"replaced by {other.get_unique_name()}")
        other.request_name(PORTAL, dbus.bus.NAME_FLAG_REPLACE_EXISTING)
        return False


class PermissionStore(dbus.service.Object):
    """GNOME's answer to its screenshot dialog: Deny, for every program
    outside a sandbox."""

    @dbus.service.method("org.freedesktop.impl.portal.PermissionStore", in_signature="ss",
                         out_signature="a{sas}v")
    def Lookup(self, table, id_):
        if (table, id_) != ("screenshot", "screenshot"):
            raise dbus.DBusException("no such entry", name="org.freedesktop.portal.Error.NotFound")
        return dbus.Dictionary({"": ["no"]}, signature="sas"), dbus.Byte(0)


class Bare(dbus.service.Object):
    """The portal's object with none of Screenshot."""

    @dbus.service.method("org.freedesktop.portal.Settings", in_signature="", out_signature="u")
    def Version(self):
        return 1


def bus_address():
    return os.environ.get("DBUS_STARTER_ADDRESS") or os.environ["DBUS_SESSION_BUS_ADDRESS"]


def main():
    mode = sys.argv[2]
    arg = sys.argv[3] if len(sys.argv) > 3 else ""
    picture = sys.argv[4] if len(sys.argv) > 4 else ""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(bus_address())
    if mode == "no-screenshot":
        keep = Bare(bus, "/org/freedesktop/portal/desktop")
    else:
        keep = Portal(bus, mode, arg, picture)
    if mode == "code" and sys.argv[4:5] == ["denied"]:
        store = PermissionStore(bus, "/org/freedesktop/impl/portal/PermissionStore")
        store_name = dbus.service.BusName("org.freedesktop.impl.portal.PermissionStore", bus)
    name = dbus.service.BusName(PORTAL, bus, allow_replacement=mode == "replaced")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del keep, name


if __name__ == "__main__":
    main()
