#!/usr/bin/python3
"""What a screen reader gets of the real client: starts it (the desktop probe: the real start-up over a fake
panel and tunnel, signed in) on the X display it is given, with the AT-SPI bus of the D-Bus session it runs
in, and walks the accessibility tree with pyatspi on each screen. Per screen, a table of the nodes a user
must find (role and name); it fails on a missing one and on any focusable or clickable node without a name.

Run inside dbus-run-session and xvfb-run:
  accessibility_tree.py PROBE QUORVEL STORE_TOOL
Exits 77 (skipped) where pyatspi or the AT-SPI bus launcher is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]

# Per screen: (role, name) a user must find; a name ending in "*" matches by its beginning.
SCREENS = {
    "home, not connected": [
        ("frame", "Quorvel"),
        ("push button", "Connect"),
        ("push button", "Frankfurt, Germany"),
        ("push button", "Berlin, Germany"),
        ("push button", "Tokyo, Japan, premium"),
        ("text", "Search locations"),
        ("label", "Selected location: *"),
        ("label", "Connection time 00:00:00"),
        ("push button", "VPN"),
        ("push button", "Speed"),
        ("push button", "Network"),
        ("push button", "Settings"),
        ("push button", "Minimize"),
    ],
    "home, connected": [
        ("frame", "Quorvel — Connected"),
        ("push button", "Disconnect"),
        ("label", "Selected location: Berlin*"),
        ("label", "Connection time *"),
    ],
}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(check, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.25)
    fail("timed out waiting for " + what)


def main():
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: needs python3-pyatspi")
        return SKIP
    launcher = next((path for path in LAUNCHERS if os.path.exists(path)), None)
    if launcher is None:
        print("SKIP: needs at-spi2-core (the AT-SPI bus launcher)")
        return SKIP
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: needs an X display and a D-Bus session (run in xvfb-run and dbus-run-session)")
        return SKIP
    probe, quorvel, store_tool = sys.argv[1:4]

    home = tempfile.TemporaryDirectory()
    runtime = tempfile.TemporaryDirectory()
    env = dict(os.environ, HOME=home.name, XDG_CONFIG_HOME=os.path.join(home.name, ".config"),
               XDG_RUNTIME_DIR=runtime.name, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1")
    env.pop("QT_QUICK_BACKEND", None)
    for key, value in [("onboard", "true"), ("apiToken", '"a11y-session"'), ("deviceId", '"device-1"'),
                       ("vpnDisclosureAccepted", "true"),
                       ("authUser", '"{\\"id\\":7,\\"email\\":\\"ada@example.test\\",\\"emailVerified\\":true}"')]:
        subprocess.run([store_tool, "--dir", home.name, "put", key, value], check=True, env=env,
                       stdout=subprocess.DEVNULL, timeout=30)

    bus = subprocess.Popen([launcher, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    client = None
    try:
        # pyatspi finds the accessibility bus once, when first used: only after the launcher serves it.
        def bus_ready():
            return subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                                   "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

        wait_for(bus_ready, 30, "the accessibility bus")
        log = open(os.path.join(home.name, "client.log"), "w")
        client = subprocess.Popen([probe], env=env, stdout=log, stderr=subprocess.STDOUT)

        def fail_with_log(message):
            log.flush()
            with open(log.name) as written:
                print(written.read()[-3000:])
            fail(message)

        # pyatspi reads the desktop's applications once and keeps them: a fresh process asks each time
        # until the client is there, and only then does this one look.
        ask = ("import pyatspi, sys; d = pyatspi.Registry.getDesktop(0); "
               "sys.exit(0 if any(d.getChildAtIndex(i) is not None and d.getChildAtIndex(i).name == 'Quorvel' "
               "for i in range(d.childCount)) else 1)")
        deadline = time.monotonic() + 90
        while client.poll() is None and time.monotonic() < deadline:
            if subprocess.run([sys.executable, "-c", ask], env=env, timeout=30).returncode == 0:
                break
            time.sleep(0.5)
        else:
            fail_with_log(f"the client is not on the AT-SPI bus (exit status {client.poll()})")

        import pyatspi

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "Quorvel":
                    return child
            return None

        app = application()
        if app is None:
            fail_with_log("the client left the AT-SPI bus")

        def descendants(node):
            """The node and everything under it that is shown, depth first."""
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                return
            yield node
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    yield from descendants(child)

        def nodes():
            found = []
            for node in descendants(app):
                actions = 0
                try:
                    actions = node.queryAction().nActions
                except NotImplementedError:
                    pass
                found.append((node.getRoleName(), node.name or "",
                              node.getState().contains(pyatspi.STATE_FOCUSABLE) or actions > 0))
            return found

        def named_nodes(role, name):
            return [node for node in descendants(app) if node.getRoleName() == role and node.name == name]

        def matches(expected, node):
            role, name = expected
            if node[0] != role:
                return False
            return node[1].startswith(name[:-1]) if name.endswith("*") else node[1] == name

        def check(screen):
            table = SCREENS[screen]
            last = []

            def complete():
                nonlocal last
                last = nodes()
                return all(any(matches(want, node) for node in last) for want in table)

            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not complete():
                time.sleep(0.5)
            missing = [want for want in table if not any(matches(want, node) for node in last)]
            unnamed = [node for node in last if node[2] and not node[1].strip()]
            interactive = sum(1 for node in last if node[2])
            print(f"{screen}: {len(last)} nodes shown, {interactive} focusable or clickable, "
                  f"{len(unnamed)} of them unnamed")
            if missing:
                fail(f"{screen}: missing {missing}")
            if unnamed:
                fail(f"{screen}: focusable or clickable nodes without a name: {unnamed}")

        check("home, not connected")

        # The keyboard's way to the search: Ctrl+F gives the field the focus.
        if shutil.which("xdotool"):
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+f"], env=env, check=True, timeout=30)

            def search_focused():
                for node in named_nodes("text", "Search locations"):
                    if node.getState().contains(pyatspi.STATE_FOCUSED):
                        return True
                return False

            wait_for(search_focused, 15, "Ctrl+F to focus the location search")
            print("Ctrl+F: the location search has the focus")
        else:
            print("note: xdotool is not installed; Ctrl+F was not tried")
        result = subprocess.run([quorvel, "connect", "berlin"], env=env, capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0:
            fail("quorvel connect berlin: " + result.stdout + result.stderr)
        check("home, connected")
        print("PASS")
        return 0
    finally:
        for process in (client, bus):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


if __name__ == "__main__":
    sys.exit(main())
