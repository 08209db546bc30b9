#!/usr/bin/python3
"""The folder-size column in the real file manager.

Installs the built module into the file manager's extension folder, opens a
fixture folder in list view with the column shown (Xvfb, a private D-Bus
session, settings of a temporary home), reads the column's header and cells
through the accessibility tree and takes a screenshot. Then opens a folder of
1,000 subfolders and times how fast the file manager answers while the column
fills.

Exit status 77 (skipped) only when the file manager cannot run here at all.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Generous bounds: a loaded CI machine renders without a GPU.
START_SECONDS = 120
FILL_SECONDS = 120

MIB = 1 << 20
# Fixture: name -> (files below it, bytes each) and the text the column shows.
FIXTURE = [
    ("Photos 2023", [("a.jpg", 3 * MIB), ("b.jpg", 2 * MIB + MIB // 2)], "5.5 MB"),
    ("Projects", [("plan.odt", 51 * 1024)], "< 0.1 MB"),
    ("Empty folder", [], "0.0 MB"),
]
FILES = [("notes.txt", 3 * MIB // 2, "1.5 MB")]
MANY_FOLDERS = 1000


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def write_file(path, size):
    with open(path, "wb") as f:
        f.write(b"k" * size)


def make_home(root):
    home = os.path.join(root, "home")
    config = os.path.join(home, ".config")
    runtime = os.path.join(root, "runtime")
    os.makedirs(os.path.join(config, "glib-2.0", "settings"))
    os.makedirs(os.path.join(config, "Brask Software"))
    os.makedirs(runtime, mode=0o700)
    # The file manager's own settings: list view, the column shown.
    with open(os.path.join(config, "glib-2.0", "settings", "keyfile"), "w") as f:
        f.write("[org/gnome/nautilus/preferences]\ndefault-folder-viewer='list-view'\n\n"
                "[org/gnome/nautilus/list-view]\n"
                "default-visible-columns=['name', 'size', 'kelvane_size']\n"
                "default-column-order=['name', 'size', 'kelvane_size', 'date_modified']\n")
    # The program's settings, as it writes them.
    with open(os.path.join(config, "Brask Software", "Kelvane Professional.conf"), "w") as f:
        f.write("[Shell%20Column]\nEnabled=true\nDecimals=1\nUnit=2\n")
    return home, config, runtime


def make_fixtures(root):
    shown = os.path.join(root, "Documents")
    os.makedirs(shown)
    for folder, files, _ in FIXTURE:
        os.makedirs(os.path.join(shown, folder))
        for name, size in files:
            write_file(os.path.join(shown, folder, name), size)
    for name, size, _ in FILES:
        write_file(os.path.join(shown, name), size)
    many = os.path.join(root, "Many")
    for i in range(MANY_FOLDERS):
        folder = os.path.join(many, "folder %04d" % i)
        os.makedirs(folder)
        for j in range(10):
            write_file(os.path.join(folder, "f%d" % j), i)
    return shown, many


class InstalledModule:
    """Puts the module into the extension folder; puts back what was there."""

    def __init__(self, module, folder):
        self.target = os.path.join(folder, os.path.basename(module))
        self.module = module
        self.backup = None

    def __enter__(self):
        if os.path.exists(self.target):
            self.backup = self.target + ".before-test"
            os.replace(self.target, self.backup)
        shutil.copyfile(self.module, self.target)
        return self

    def __exit__(self, *args):
        os.remove(self.target)
        if self.backup:
            os.replace(self.backup, self.target)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1000x560x24", "-nolisten", "tcp"],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        xvfb.kill()
        skip("Xvfb does not start")
    return xvfb, ":" + display


def outer(args):
    for program in ("nautilus", "Xvfb", "dbus-run-session", "import"):
        if not shutil.which(program):
            skip(program + " is not installed")
    try:
        import pyatspi  # noqa: F401  (checked here, used by the inner run)
    except ImportError:
        skip("python3-pyatspi is not installed")
    folder = subprocess.run(["pkg-config", "--variable=extensiondir", "libnautilus-extension-4"],
                            capture_output=True, text=True).stdout.strip()
    if not folder or not os.access(folder, os.W_OK):
        skip("the extension folder %r cannot be written (run as root)" % folder)
    root = tempfile.mkdtemp(prefix="pelmark-nautilus-")
    xvfb = None
    try:
        home, config, runtime = make_home(root)
        # In the home folder: the path bar shows "Home / Documents".
        shown, many = make_fixtures(home)
        xvfb, display = start_xvfb()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime, DISPLAY=display,
                   GSETTINGS_BACKEND="keyfile", GIO_USE_VFS="local", GSK_RENDERER="cairo",
                   NO_AT_BRIDGE="0", LC_ALL="C.UTF-8", LANG="C.UTF-8")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        log = os.path.join(root, "session.log")
        with InstalledModule(args.module, folder), open(log, "w") as session:
            # The session's services write to the log; the test's lines stay on standard output.
            inner = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
                                    "--shown", shown, "--many", many, "--screenshot", args.screenshot, "--log", log],
                                   env=env, stderr=session, timeout=START_SECONDS + 2 * FILL_SECONDS + 60)
        if inner.returncode != 0:
            with open(log, errors="replace") as output:
                print("--- the session's output ---\n" + output.read()[-4000:])
        return inner.returncode
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


# ---- Inside the D-Bus session ---------------------------------------------

def wait_for(what, seconds, probe):
    """Polls probe until it gives a value; fails with what after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.2)


def children(node):
    result = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            result.append(child)
    return result


def find_all(node, predicate, depth=0):
    found = [node] if predicate(node) else []
    if depth < 40:
        for child in children(node):
            found.extend(find_all(child, predicate, depth + 1))
    return found


def application():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == "org.gnome.Nautilus":
            return app
    return None


def frame_named(name):
    app = application()
    if not app:
        return None
    for frame in children(app):
        if frame.getRoleName() == "frame" and frame.name == name:
            return frame
    return None


def find_first(node, predicate, depth=0):
    """The first node, breadth first, for which predicate holds."""
    level = [node]
    for _ in range(40):
        for candidate in level:
            if predicate(candidate):
                return candidate
        level = [child for parent in level for child in children(parent)]
    return None


def row_texts(row):
    """The texts of a row's cells: the first label inside each cell."""
    texts = []
    for cell in children(row) if row is not None else []:
        if cell.getRoleName() == "table cell":
            label = find_first(cell, lambda n: n.getRoleName() == "label")
            texts.append(label.name if label else "")
    return texts


def titles_of(table):
    titles = []
    for title in find_all(table.getChildAtIndex(0), lambda n: n.name == "GtkColumnViewTitle"):
        label = find_first(title, lambda n: n.getRoleName() == "label")
        titles.append(label.name if label else "")
    return titles


def kelvane_index(frame):
    table = find_first(frame, lambda n: n.getRoleName() == "tree table")
    titles = titles_of(table) if table else []
    return titles.index("Kelvane") if "Kelvane" in titles else None


def column_table(frame):
    """Header titles and, per row, the texts of its cells, by the item's name."""
    table = find_first(frame, lambda n: n.getRoleName() == "tree table")
    if not table:
        return None, None
    rows = {}
    for row in find_all(table, lambda n: n.getRoleName() == "table row" and n.name != "GtkListItemWidget"):
        texts = row_texts(row)
        if texts:
            rows[texts[0]] = texts
    return titles_of(table), rows


def filled(frame, expected):
    """The rows when every expected item shows its expected text in the column."""
    titles, rows = column_table(frame)
    if not titles or "Kelvane" not in titles:
        return None
    index = titles.index("Kelvane")
    for name, text in expected.items():
        row = rows.get(name)
        if not row or len(row) <= index or row[index] != text:
            return None
    return titles, rows


def screenshot(frame, path):
    import pyatspi
    x, y, width, height = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, max(x, 0), max(y, 0)),
                    "+repage", path], check=True)


class ManagerExited(Exception):
    pass


def open_window(path, log, extra_env=None):
    """Starts the file manager on path and waits for its window."""
    manager = subprocess.Popen(["nautilus", "--new-window", path], stdout=log, stderr=subprocess.STDOUT,
                               env=dict(os.environ, **(extra_env or {})))

    def window():
        if manager.poll() is not None:
            raise ManagerExited("exit status %d" % manager.returncode)
        return frame_named(os.path.basename(path))

    try:
        return manager, wait_for("the window of " + path, START_SECONDS, window)
    except BaseException:
        stop(manager)
        raise


def stop(manager):
    manager.terminate()
    try:
        manager.wait(10)
    except subprocess.TimeoutExpired:
        manager.kill()


def start_manager(path, log):
    """The file manager with its window on path. When it ends before showing
    it twice, it runs once more without extensions: if it shows its window
    then, the column's module is at fault; if not, it cannot run here."""
    for attempt in range(2):
        try:
            return open_window(path, log)
        except ManagerExited as exited:
            print("the file manager ended before its window showed (%s)" % exited)
    try:
        manager, _ = open_window(path, log, {"NAUTILUS_DISABLE_PLUGINS": "TRUE"})
    except ManagerExited as exited:
        skip("the file manager cannot start here (%s)" % exited)
    stop(manager)
    raise AssertionError("the file manager starts only without its extensions")


def inner(args):
    log = open(args.log, "a")
    manager, frame = start_manager(args.shown, log)
    try:
        expected = {name: text for name, _, text in FIXTURE}
        expected.update({name: text for name, _, text in FILES})
        titles, rows = wait_for("the column's values", FILL_SECONDS, lambda: filled(frame, expected))
        print("columns:", titles)
        for name in sorted(expected):
            print("  %-14s %s" % (name, rows[name][titles.index("Kelvane")]))
        screenshot(frame, args.screenshot)
        print("screenshot:", args.screenshot)

        # A folder of 1,000 subfolders: the file manager keeps answering
        # while the column fills.
        opened = time.monotonic()
        subprocess.run(["nautilus", "--new-window", args.many], stdout=log, stderr=subprocess.STDOUT, check=True)
        many = wait_for("the window of 1,000 folders", START_SECONDS, lambda: frame_named(os.path.basename(args.many)))
        table = wait_for("the list of 1,000 folders", START_SECONDS,
                         lambda: find_first(many, lambda n: n.name == "GtkColumnListView"))
        index = wait_for("the column's header", START_SECONDS, lambda: kelvane_index(many))
        first = ["0.0 MB", "< 0.1 MB", "< 0.1 MB"]
        longest = 0.0

        def first_rows():
            nonlocal longest
            asked = time.monotonic()
            many.name  # one round trip to the file manager's thread
            longest = max(longest, time.monotonic() - asked)
            rows = [row_texts(table.getChildAtIndex(i)) for i in range(len(first))]
            return [texts[index] if len(texts) > index else None for texts in rows] == first

        wait_for("the column's values of the first folders", FILL_SECONDS, first_rows)
        print("1,000 folders: first rows filled after %.1f s; slowest answer of the file manager %.3f s" %
              (time.monotonic() - opened, longest))
        print("1 passed, 0 failed")
        return 0
    finally:
        stop(manager)
        log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module")
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--inner", action="store_true")
    parser.add_argument("--shown")
    parser.add_argument("--many")
    parser.add_argument("--log")
    args = parser.parse_args()
    return inner(args) if args.inner else outer(args)


if __name__ == "__main__":
    sys.exit(main())
