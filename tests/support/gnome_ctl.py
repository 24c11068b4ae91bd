#!/usr/bin/python3
"""Pointer, keys and screenshots in a headless GNOME Shell session
(tests/support/gnome_session.sh), which has no input device of its own.

  gnome_ctl.py COMMANDS ACKS

Holds a Mutter remote-desktop session, tied to a screen-cast stream of the
monitor (absolute pointer motion needs one), and owns org.gnome.Screenshot,
one of the few names the shell lets take screenshots. COMMANDS is a file
(a FIFO) read line by line, the commands of tests/support/virtual_pointer.c
and a few more:
  move X Y        the pointer jumps to (X, Y), logical pixels
  click X Y       moves there and clicks the left button
  key NAME        presses and releases a key (Escape, Return, Tab, space)
  shot PATH       the screen into PATH (PNG), without the pointer
  sleep MS        waits before the next command
  sync TOKEN      once the shell has taken everything so far, appends TOKEN
                  and a newline to the file ACKS
Prints "ready" once the remote-desktop session runs.
"""
import os
import sys
import time

import dbus

RD = "org.gnome.Mutter.RemoteDesktop"
SC = "org.gnome.Mutter.ScreenCast"
PROPS = "org.freedesktop.DBus.Properties"
BTN_LEFT = 0x110
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Tab": 0xFF09, "space": 0x20}


def main():
    commands_path, acks_path = sys.argv[1], sys.argv[2]
    bus = dbus.SessionBus()
    bus.request_name("org.gnome.Screenshot", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    shell_shot = dbus.Interface(bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot"),
                                "org.gnome.Shell.Screenshot")
    config = bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")
    state = config.GetCurrentState(dbus_interface="org.gnome.Mutter.DisplayConfig")
    connector = str(state[1][0][0][0])
    desktop = bus.get_object(RD, bus.get_object(RD, "/org/gnome/Mutter/RemoteDesktop").CreateSession(
        dbus_interface=RD))
    session_id = desktop.Get(RD + ".Session", "SessionId", dbus_interface=PROPS)
    cast = bus.get_object(SC, bus.get_object(SC, "/org/gnome/Mutter/ScreenCast").CreateSession(
        {"remote-desktop-session-id": session_id}, dbus_interface=SC))
    stream = cast.RecordMonitor(connector, {"cursor-mode": dbus.UInt32(1)}, dbus_interface=SC + ".Session")
    desktop.Start(dbus_interface=RD + ".Session")
    remote = dbus.Interface(desktop, RD + ".Session")
    print("ready", connector, flush=True)

    # Opened for reading and writing, so that a writer closing the FIFO is
    # no end of input.
    with os.fdopen(os.open(commands_path, os.O_RDWR), "r") as commands:
        for line in commands:
            words = line.split()
            try:
                if words[0] == "move" and len(words) == 3:
                    remote.NotifyPointerMotionAbsolute(stream, float(words[1]), float(words[2]))
                elif words[0] == "click" and len(words) == 3:
                    remote.NotifyPointerMotionAbsolute(stream, float(words[1]), float(words[2]))
                    time.sleep(0.05)
                    remote.NotifyPointerButton(BTN_LEFT, True)
                    time.sleep(0.05)
                    remote.NotifyPointerButton(BTN_LEFT, False)
                elif words[0] == "key" and len(words) == 2 and words[1] in KEYSYMS:
                    remote.NotifyKeyboardKeysym(dbus.UInt32(KEYSYMS[words[1]]), True)
                    time.sleep(0.03)
                    remote.NotifyKeyboardKeysym(dbus.UInt32(KEYSYMS[words[1]]), False)
                elif words[0] == "shot" and len(words) == 2:
                    ok, _ = shell_shot.Screenshot(False, False, words[1])
                    if not ok:
                        print(f"gnome_ctl: no screenshot into {words[1]}", file=sys.stderr, flush=True)
                elif words[0] == "sleep" and len(words) == 2:
                    time.sleep(int(words[1]) / 1000)
                elif words[0] == "sync" and len(words) == 2:
                    # Each call above returns once the shell has taken it:
                    # a round trip to the bus is all that is left.
                    bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetId(
                        dbus_interface="org.freedesktop.DBus")
                    with open(acks_path, "a") as acks:
                        acks.write(words[1] + "\n")
                else:
                    print(f"gnome_ctl: unknown command: {line.strip()}", file=sys.stderr, flush=True)
            except dbus.DBusException as error:
                print(f"gnome_ctl: {line.strip()}: {error}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
