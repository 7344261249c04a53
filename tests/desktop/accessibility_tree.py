#!/usr/bin/python3
"""What a screen reader and a keyboard-only user get of the real client: starts it (the desktop probe: the
real start-up over a fake panel and tunnel) signed out, on the X display it is given, with the AT-SPI bus
of the D-Bus session it runs in, and reads the accessibility tree with pyatspi.

- Per screen, a table of the nodes a user must find (role and name); a screen fails on a missing one and
  on any focusable or clickable node without a name.
- The journey between the screens that matter is made with the keyboard alone (xdotool key and type, no
  pointer): Tab through the sign-in form and sign in, Ctrl+F, type, arrows and Return to connect, Shift+Tab
  to the connect button and Return to disconnect. The focus is read back over AT-SPI after every step.
- While connecting, the events a screen reader listens to are recorded: the connect button's new name and
  the window's new title must be among them.
- The other screens are opened as a screen-reader user opens them, with the rail's buttons' actions.

Run inside dbus-run-session and xvfb-run:
  accessibility_tree.py PROBE STORE_TOOL
Exits 77 (skipped) where pyatspi, the AT-SPI bus launcher or xdotool is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
RAIL = [("push button", "VPN"), ("push button", "Speed"), ("push button", "Network"),
        ("push button", "Settings"), ("push button", "Minimize")]

# Per screen: (role, name) a user must find; a name ending in "*" matches by its beginning.
SCREENS = {
    "sign-in": [
        ("frame", "Quorvel"),
        ("heading", "Welcome to Quorvel"),
        ("label", "Sign in to connect. Fast, private WireGuard VPN."),
        ("text", "Email"),
        ("push button", "Forgot password?"),
        ("push button", "Sign in"),
        ("push button", "Don't have an account? Create one"),
        ("push button", "Minimize"),
    ],
    "home, not connected": RAIL + [
        ("frame", "Quorvel"),
        ("push button", "Connect"),
        ("label", "Connection time 00:00:00"),
        ("label", "Selected location: *"),
        ("push button", "Your IP address *"),
        ("text", "Search locations"),
        ("label", "Top locations"),
        ("push button", "Frankfurt, Germany"),
        ("push button", "Berlin, Germany"),
        ("push button", "Tokyo, Japan, premium"),
        ("scroll bar", "Scroll bar"),
    ],
    "locations, searched": [
        ("text", "Search locations"),
        ("push button", "Berlin, Germany"),
    ],
    "home, connected": RAIL + [
        ("frame", "Quorvel — Connected"),
        ("push button", "Disconnect"),
        ("label", "Selected location: Berlin*"),
        ("label", "Connection time *"),
    ],
    "speed test": RAIL + [
        ("heading", "Speed test"),
        ("heading", "How fast is your line?"),
        ("label", "DOWNLOAD"),
        ("label", "UPLOAD"),
        ("push button", "Recheck"),
    ],
    "network": RAIL + [
        ("heading", "Network"),
        ("heading", "What the internet sees"),
        ("label", "IP ADDRESS"),
        ("label", "203.0.113.7"),
        ("label", "Example Transit"),
    ],
    "profile": [
        ("heading", "Profile"),
        ("push button", "Back"),
        ("label", "ada@example.test"),
        ("push button", "Edit profile"),
        ("push button", "Change password"),
        ("push button", "My devices"),
    ],
    "paywall": [
        ("heading", "Go Premium"),
        ("heading", "Unlock every server"),
        ("push button", "Back"),
        ("radio button", "Monthly"),
        ("radio button", "Yearly"),
        ("push button", "Have a promo code?"),
    ],
}

# Where the keyboard goes on the sign-in page, in reading order, from the title bar round to it again.
SIGN_IN_TAB_ORDER = ["Minimize", "Email", "Password", "Forgot password?", "Sign in",
                     "Don't have an account? Create one", "Minimize"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: needs python3-pyatspi")
        return SKIP
    launcher = next((path for path in LAUNCHERS if os.path.exists(path)), None)
    if launcher is None:
        print("SKIP: needs at-spi2-core (the AT-SPI bus launcher)")
        return SKIP
    if not shutil.which("xdotool"):
        print("SKIP: needs xdotool for the keyboard journey")
        return SKIP
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: needs an X display and a D-Bus session (run in xvfb-run and dbus-run-session)")
        return SKIP
    probe, store_tool = sys.argv[1:3]

    home = tempfile.TemporaryDirectory()
    runtime = tempfile.TemporaryDirectory()
    env = dict(os.environ, HOME=home.name, XDG_CONFIG_HOME=os.path.join(home.name, ".config"),
               XDG_RUNTIME_DIR=runtime.name, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1")
    env.pop("QT_QUICK_BACKEND", None)
    # The client's log is printed on failure, and why it could not reach the display belongs in it.
    env.pop("QT_LOGGING_RULES", None)
    # Signed out, past the onboarding, the connection disclosure already accepted.
    for key, value in [("onboard", "true"), ("vpnDisclosureAccepted", "true")]:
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

        deadline = time.monotonic() + 30
        while not bus_ready():
            if time.monotonic() > deadline:
                fail("the accessibility bus did not start")
            time.sleep(0.25)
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
        from gi.repository import GLib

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

        def pump(seconds):
            """Waits, letting AT-SPI deliver the events the listeners below record."""
            end = time.monotonic() + seconds
            context = GLib.MainContext.default()
            while time.monotonic() < end:
                while context.pending():
                    context.iteration(False)
                time.sleep(0.05)

        def wait_for(check, seconds, what):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                value = check()
                if value:
                    return value
                pump(0.25)
            fail_with_log("timed out waiting for " + what)

        def descendants(node):
            """The node and everything under it that is shown, depth first."""
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                return
            yield node
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    yield from descendants(child)

        def spoken(node):
            # Qt 6.4 withholds a password field's name from AT-SPI (its label arrives as the description).
            if node.getRoleName() == "password text":
                return node.name or node.description or ""
            return node.name or ""

        def nodes():
            """The shown nodes as (role, name, interactive); empty while the tree changes under the walk
            (a page sliding out removes nodes between two questions), so callers simply ask again."""
            found = []
            try:
                for node in descendants(app):
                    actions = 0
                    try:
                        actions = node.queryAction().nActions
                    except NotImplementedError:
                        pass
                    found.append((node.getRoleName(), spoken(node),
                                  node.getState().contains(pyatspi.STATE_FOCUSABLE) or actions > 0))
            except GLib.GError:
                return []
            return found

        def matches(expected, node):
            role, name = expected
            if node[0] != role:
                return False
            return node[1].startswith(name[:-1]) if name.endswith("*") else node[1] == name

        def check(screen, absent=()):
            table = SCREENS[screen]
            last = []

            def complete():
                # Settled, too: the same nodes twice running, so a page sliding out is not counted.
                nonlocal last
                before, last = last, nodes()
                return last == before and all(any(matches(want, node) for node in last) for want in table) \
                    and not any(matches(unwanted, node) for node in last for unwanted in absent)

            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not complete():
                pump(0.5)
            missing = [want for want in table if not any(matches(want, node) for node in last)]
            present = [unwanted for unwanted in absent if any(matches(unwanted, node) for node in last)]
            unnamed = [node for node in last if node[2] and not node[1].strip()]
            interactive = sum(1 for node in last if node[2])
            print(f"{screen}: {len(last)} nodes shown, {interactive} focusable or clickable, "
                  f"{len(unnamed)} of them unnamed")
            if missing:
                fail_with_log(f"{screen}: missing {missing}")
            if present:
                fail_with_log(f"{screen}: should be gone: {present}")
            if unnamed:
                fail_with_log(f"{screen}: focusable or clickable nodes without a name: {unnamed}")

        def focused():
            """The innermost focused node (the window and the page around it count as focused too)."""
            found = None
            for node in descendants(app):
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    found = node
            return found

        def focused_is(role, name):
            def check_focus():
                node = focused()
                return node is not None and node.getRoleName() == role and spoken(node) == name
            return check_focus

        def key(*keys):
            subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=env, check=True, timeout=30)

        def type_text(text):
            subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "20", text], env=env, check=True,
                           timeout=60)

        def press(role, name):
            """What a screen reader does for a button: its AT-SPI action."""
            for node in descendants(app):
                if node.getRoleName() == role and node.name == name:
                    node.queryAction().doAction(0)
                    return
            fail_with_log(f"no {role} named {name!r} to press")

        def tab_to(role, name, backwards=False, limit=40):
            """Presses Tab (Shift+Tab) until the focus is on the node, as a keyboard user walks."""
            for _ in range(limit):
                if focused_is(role, name)():
                    return
                key("shift+Tab" if backwards else "Tab")
                pump(0.2)
            fail_with_log(f"Tab never reached the {role} {name!r}")

        def dismiss_sheets():
            """A sheet that opens by itself (the upsell after a connect) closes with Escape."""
            if any(node.getRoleName() == "dialog" for node in descendants(app)):
                key("Escape")
                wait_for(lambda: not any(node.getRoleName() == "dialog" for node in descendants(app)), 15,
                         "Escape to close the sheet")

        # Sign-in, read, then walked and signed in with the keyboard alone.
        check("sign-in")
        walked = []
        for _ in SIGN_IN_TAB_ORDER:
            key("Tab")
            pump(0.3)
            node = focused()
            walked.append(spoken(node) if node else "")
        if walked != SIGN_IN_TAB_ORDER:
            fail_with_log(f"sign-in: Tab walked {walked}, expected {SIGN_IN_TAB_ORDER}")
        print("sign-in: Tab walks " + " → ".join(walked))
        tab_to("text", "Email")
        type_text("ada@example.test")
        key("Tab")
        wait_for(focused_is("password text", "Password"), 10, "Tab to the password field")
        type_text("correct horse")
        key("Return")

        check("home, not connected")

        # Ctrl+F, a few letters, Down into the results, Return: what a click on the tile does.
        key("ctrl+f")
        wait_for(focused_is("text", "Search locations"), 15, "Ctrl+F to focus the location search")
        type_text("ber")
        check("locations, searched", absent=[("push button", "Frankfurt, Germany")])
        key("Down")
        wait_for(focused_is("push button", "Berlin, Germany"), 10, "Down to reach the first result")

        heard = []

        def listen(event):
            source = event.source
            if source is not None:
                heard.append((event.type, source.getRoleName(), source.name or "", source.description or ""))

        kinds = ["object:property-change:accessible-name", "object:property-change:accessible-description",
                 "object:state-changed:focused", "window:create"]
        pyatspi.Registry.registerEventListener(listen, *kinds)
        key("Return")
        check("home, connected")
        pump(1.5)
        pyatspi.Registry.deregisterEventListener(listen, *kinds)
        names = [(role, name) for kind, role, name, _ in heard if kind.endswith("accessible-name")]
        print("a screen reader heard, while connecting (each change once, in order):")
        told = []
        for event in heard:
            if event not in told:
                told.append(event)
                kind, role, name, description = event
                print(f"  {kind.split(':')[-1]}: {role} {name!r}" + (f" ({description!r})" if description else ""))
        if ("push button", "Disconnect") not in names:
            fail("no name change to 'Disconnect' reached AT-SPI while connecting")
        if ("frame", "Quorvel — Connected") not in names:
            fail("no title change to 'Quorvel — Connected' reached AT-SPI while connecting")

        dismiss_sheets()
        tab_to("push button", "Disconnect", backwards=True)
        key("Return")
        wait_for(lambda: any(matches(("push button", "Connect"), node) for node in nodes()), 30,
                 "Return on the connect button to disconnect")
        print("keyboard journey: signed in, searched, connected to Berlin and disconnected")

        # The other screens, opened with the rail's buttons.
        for rail, screen in [("Speed", "speed test"), ("Network", "network"), ("Settings", "profile")]:
            press("push button", rail)
            check(screen)
        tab_to("push button", "Delete account")
        print("profile: Tab reaches 'Delete account' at the end of the page")
        press("push button", "Back")
        check("network")
        press("push button", "VPN")
        check("home, not connected")

        # The paywall (a locked location's tile opens it): its plans are one Tab stop walked with arrows.
        press("push button", "Tokyo, Japan, premium")
        check("paywall")
        tab_to("radio button", "Yearly")
        key("Up")
        wait_for(focused_is("radio button", "Monthly"), 10, "Up to move to the monthly plan")
        monthly = focused()
        if not monthly.getState().contains(pyatspi.STATE_CHECKED):
            fail("Up focused the monthly plan without selecting it")
        key("Tab")
        wait_for(focused_is("push button", "Have a promo code?"), 10, "Tab to leave the plans in one step")
        print("paywall: the plans are one Tab stop; Up selects the plan above")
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
