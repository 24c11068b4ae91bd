#!/usr/bin/python3
"""Sets the one monitor of a GNOME Shell session (tests/support/
gnome_session.sh) to an output scale, as GNOME's display settings do:
org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig with the current mode
at SCALE, kept until the session ends. Fails, saying why, where mutter does
not offer that scale for the mode (a fractional one needs the experimental
feature scale-monitor-framebuffer) or does not show it afterwards.

  gnome_scale.py SCALE
"""
import sys
import time

import dbus

METHOD_TEMPORARY = 1


def main():
    scale = float(sys.argv[1])
    bus = dbus.SessionBus()
    config = dbus.Interface(bus.get_object("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
                            "org.gnome.Mutter.DisplayConfig")
    serial, monitors, _, _ = config.GetCurrentState()
    connector = str(monitors[0][0][0])
    current = [mode for mode in monitors[0][1] if mode[6].get("is-current")]
    if not current:
        sys.exit(f"gnome_scale: {connector} has no current mode")
    mode, supported = str(current[0][0]), [float(s) for s in current[0][5]]
    # mutter offers scales that divide the mode into whole logical pixels,
    # 1.5 among them on 1920 x 1080.
    near = [s for s in supported if abs(s - scale) < 0.01]
    if not near:
        sys.exit(f"gnome_scale: mutter offers {supported} for {connector}'s {mode}, not {scale}")
    config.ApplyMonitorsConfig(serial, METHOD_TEMPORARY,
                               [(0, 0, dbus.Double(near[0]), dbus.UInt32(0), True, [(connector, mode, {})])], {})
    for _ in range(100):
        logical = config.GetCurrentState()[2]
        if logical and abs(float(logical[0][2]) - scale) < 0.01:
            print(f"{connector} {mode} at scale {float(logical[0][2])}")
            return
        time.sleep(0.1)
    sys.exit(f"gnome_scale: {connector} is not at scale {scale} after the change")


main()
