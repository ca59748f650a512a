#!/usr/bin/python3
"""The window clock as a screen reader finds it over AT-SPI.

    accessibility_test.py CLOCK AT-SPI-BUS-LAUNCHER

Run on a display of its own and a session bus of its own (xvfb-run,
dbus-run-session). Starts the accessibility bus and the program, then reads
the program's tree: the numerals by their numbers, the hands as graphics, the
digital readout by the time it shows, each field of the settings panel and
each arrow of its up-downs by a name of its own, the fields read-only rather
than editable, and the menu items without their shortcuts."""

import datetime
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

CLOCK = sys.argv[1]
LAUNCHER = sys.argv[2]


def nodes(root):
    """Every accessible below root, depth first."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        for i in range(node.childCount - 1, -1, -1):
            child = node.getChildAtIndex(i)
            if child is not None:
                stack.append(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def wait_for(what, condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError("waited %d s for %s" % (seconds, what))


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runtime = tempfile.TemporaryDirectory()
        os.chmod(cls.runtime.name, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=cls.runtime.name, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C",
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent")
        cls.bus = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        # Without the right to set the clock, should anything here try.
        command = [CLOCK]
        if subprocess.run(["setpriv", "--bounding-set=-sys_time", "true"],
                          stderr=subprocess.DEVNULL).returncode == 0:
            command = ["setpriv", "--bounding-set=-sys_time", "--inh-caps=-sys_time", CLOCK]
        cls.clock = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "clock":
                    return app
            return None

        cls.app = wait_for("the clock on the accessibility bus", application)
        wait_for("the numerals", lambda: len(cls.named("label", re.compile(r"^\d+$"))) >= 12)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.clock, cls.bus):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        cls.runtime.cleanup()

    @classmethod
    def named(cls, role, pattern):
        return [n for n in nodes(cls.app) if n.getRoleName() == role and pattern.search(n.name or "")]

    @classmethod
    def menu_item(cls, name):
        items = [n for n in nodes(cls.app) if n.getRoleName() == "menu item" and n.name == name]
        assert items, "no menu item %r" % name
        return items[0]

    def test_the_numerals_read_as_their_numbers_and_the_hands_as_graphics(self):
        numerals = sorted(int(n.name) for n in self.named("label", re.compile(r"^\d+$")))
        self.assertEqual(numerals, list(range(1, 13)))
        hands = [n for n in nodes(self.app) if n.getRoleName() == "image"]
        self.assertGreaterEqual(len(hands), 11)
        self.assertTrue(all(not h.name for h in hands))

    def test_the_menu_items_are_named_without_their_shortcuts(self):
        names = {n.name for n in nodes(self.app) if n.getRoleName() == "menu item"}
        self.assertEqual(names, {"Settings", "Style", "Elegent", "Normal", "Mode", "Analog",
                                 "Digital", "Alarm", "About"})

    def test_each_field_and_arrow_of_the_panel_has_a_name_of_its_own(self):
        fields = {"Time hour", "Time minute", "Time second", "Time AM/PM",
                  "Alarm hour", "Alarm minute", "Alarm second", "Alarm AM/PM"}
        # The panel's fields are there once it is opened, as a user opens it.
        self.menu_item("Alarm").queryAction().doAction(0)

        def shown_fields():
            found = [n for n in nodes(self.app) if n.getRoleName() == "text" and n.name in fields
                     and "showing" in states(n)]
            return found if len(found) == len(fields) else None

        texts = wait_for("the panel's fields", shown_fields, 10)
        self.assertEqual(sorted(t.name for t in texts), sorted(fields))
        for text in texts:
            self.assertIn("read only", states(text), text.name)
            self.assertNotIn("editable", states(text), text.name)
        arrows = sorted(n.name for n in nodes(self.app) if n.getRoleName() == "push button"
                        and n.name.endswith((" up", " down")))
        self.assertEqual(arrows, ["Alarm field down", "Alarm field up", "Time field down",
                                  "Time field up"])
        labels = {n.name for n in nodes(self.app) if n.getRoleName() == "label"}
        self.assertTrue({"Time", "Alaram"} <= labels, labels)
        cancel = [n for n in nodes(self.app) if n.getRoleName() == "push button" and n.name == "Cancel"]
        self.assertEqual(len(cancel), 1)
        cancel[0].queryAction().doAction(0)
        wait_for("the panel closed", lambda: not [n for n in nodes(self.app) if n.getRoleName() == "text"
                                                  and n.name in fields and "showing" in states(n)], 10)

    def test_zz_the_digital_readout_reads_as_the_time_shown(self):
        digital = self.menu_item("Digital")
        digital.queryAction().doAction(0)
        pattern = re.compile(r"^(\d\d):(\d\d):(\d\d) (AM|PM)$")

        def readout():
            shown = [n for n in self.named("label", pattern) if "showing" in states(n)]
            return shown[0] if shown else None

        label = wait_for("a readout showing the time", readout, 10)
        hour, minute, second, half = pattern.match(label.name).groups()
        hour = int(hour) % 12 + (12 if half == "PM" else 0)
        now = datetime.datetime.now()
        shown = now.replace(hour=hour, minute=int(minute), second=int(second), microsecond=0)
        gap = abs((now - shown).total_seconds())
        self.assertLess(min(gap, 86400 - gap), 3, label.name)
        # It follows the clock.
        first = label.name
        wait_for("the readout's next second", lambda: label.name != first, 5)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
