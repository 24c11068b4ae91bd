#!/usr/bin/python3
"""A screenshot through the desktop portal, for tests in a session whose
compositor lets no test tool read the screen (KWin grants its screenshots
only to the portal's backend):

  portal_shot.py OUT.png [OUT.png ...]

One non-interactive request per file; the portal's own file is moved to
OUT, so that nothing of the test stays in the Pictures folder. Exits 1 when
a request fails or takes more than 30 s.
"""
import os
import random
import shutil
import sys
from urllib.parse import unquote, urlparse

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
    sender = bus.get_unique_name()[1:].replace(".", "_")
    for out in sys.argv[1:]:
        token = f"shot{random.randrange(1 << 30)}"
        path = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"
        loop = GLib.MainLoop()
        answer = {}

        def response(code, results):
            answer["code"], answer["uri"] = int(code), str(results.get("uri", ""))
            loop.quit()

        match = bus.add_signal_receiver(response, "Response", "org.freedesktop.portal.Request", None, path)
        portal.Screenshot("", {"handle_token": token, "interactive": False},
                          dbus_interface="org.freedesktop.portal.Screenshot")
        GLib.timeout_add_seconds(30, loop.quit)
        loop.run()
        match.remove()
        if answer.get("code") != 0 or not answer["uri"].startswith("file://"):
            sys.exit(f"portal_shot: no screenshot for {out}: {answer or 'no answer within 30 s'}")
        shutil.move(unquote(urlparse(answer["uri"]).path), out)
        os.chmod(out, 0o644)


if __name__ == "__main__":
    main()
