"""The Windows installer (packaging/TheKorvexPellory.nsi) under Wine: a silent install puts
the saver into the 64-bit system folder with its preset-file association, Start-menu
folder and uninstall entry; a preset file opened the way the shell opens it is imported;
installing over an older build keeps the user's settings and presets, and the silent
uninstall takes away everything the installer added and nothing else; a running saver
stops the install; a damaged download ends with the installer's own message."""
import os
import re
import shutil
import struct
import subprocess

import pytest

import kpwine
import saverkit as sk

# One worker runs the whole module: the installers and the 32-bit prefix are made once for the module's tests.
pytestmark = pytest.mark.xdist_group("installer")

NSI = os.path.join(kpwine.ROOT, "packaging", "TheKorvexPellory.nsi")
with open(os.path.join(kpwine.ROOT, "VERSION")) as _f:
    VERSION = _f.readline().strip()
OLDER = "0.50"
OUT = os.path.join(kpwine.WORK, "installer")

DRIVE_C = os.path.join(kpwine.PREFIX, "drive_c")
INSTALLED = os.path.join(DRIVE_C, "windows", "system32", "TheKorvexPellory.scr")
WOW64_COPY = os.path.join(DRIVE_C, "windows", "syswow64", "TheKorvexPellory.scr")
PROGRAM_DIR = os.path.join(DRIVE_C, "Program Files", "The Korvex Pellory")
START_MENU = os.path.join(DRIVE_C, "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "The Korvex Pellory")
WIN_SCR = r"C:\windows\system32\TheKorvexPellory.scr"
WIN_UNINSTALLER = r"C:\Program Files\The Korvex Pellory\uninstall.exe"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TheKorvexPellory"
WOW64_UNINSTALL_KEY = r"HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\TheKorvexPellory"
CLASSES = r"HKLM\Software\Classes"
PROGID = "TheKorvexPellory.Preset"
NAME_DIALOG = "The Korvex Pellory Screensaver: Save preset"
MAGIC = b"The Korvex Pellory Screensaver Preset\0"
EXIT_RUNNING = 4

# Wine's menu builder would turn the shortcuts and the association into desktop files in the
# home folder of whoever runs the tests.
NO_MENUS = "mscoree,mshtml=;winemenubuilder.exe=d"


def build_installer(version, saver_bytes, name):
    """makensis over a folder holding the given saver, the README and the licence."""
    makensis = shutil.which("makensis")
    assert makensis, "makensis is missing: scripts/setup package installs NSIS"
    stage = os.path.join(OUT, name)
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    with open(os.path.join(stage, "TheKorvexPellory.scr"), "wb") as f:
        f.write(saver_bytes)
    for doc in ("README.md", "LICENSE"):
        shutil.copy(os.path.join(kpwine.ROOT, doc), stage)
    out = os.path.join(OUT, f"TheKorvexPellory-{version}-setup.exe")
    r = subprocess.run([makensis, "-V2", "-WX", f"-DVERSION={version}", f"-DSTAGE={stage}",
                        f"-DOUTFILE={out}", NSI], capture_output=True, timeout=300)
    assert r.returncode == 0, (r.stdout + r.stderr).decode(errors="replace")
    return out


@pytest.fixture(scope="session")
def installers():
    """(current installer, older installer, the saver the current one carries). The older
    build's saver differs in its bytes, so a replaced file shows."""
    with open(kpwine.SAVER, "rb") as f:
        saver = f.read()
    current = build_installer(VERSION, saver, "current")
    older = build_installer(OLDER, saver + b"\0an older build\0", "older")
    return current, older, saver


def remove_installation(wine):
    """Takes away whatever an install may have left, without the uninstaller under test."""
    for path in (INSTALLED, WOW64_COPY):
        if os.path.exists(path):
            os.unlink(path)
    shutil.rmtree(PROGRAM_DIR, ignore_errors=True)
    shutil.rmtree(START_MENU, ignore_errors=True)
    for key in (UNINSTALL_KEY, WOW64_UNINSTALL_KEY, CLASSES + r"\.kvp", CLASSES + "\\" + PROGID):
        wine.reg_delete(key)


@pytest.fixture
def iwine(wine):
    wine.env["WINEDLLOVERRIDES"] = NO_MENUS
    remove_installation(wine)
    yield wine
    wine.close()
    remove_installation(wine)


def run_installer(wine, exe, *args, env=None, timeout=120):
    rc, _, err = wine.run(exe, *args, env=env, timeout=timeout)
    return rc


def installer_copy(tmp_path, installer, name=None):
    dst = os.path.join(str(tmp_path), name or os.path.basename(installer))
    shutil.copyfile(installer, dst)
    return dst


def version_string(path, name):
    """A StringFileInfo value (UTF-16) of a PE file's version resource."""
    with open(path, "rb") as f:
        data = f.read()
    key = (name + "\0").encode("utf-16-le")
    at = data.find(key)
    assert at >= 0, f"{os.path.basename(path)} has no {name}"
    at += len(key)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
    end = data.find(b"\0\0", at)
    while (end - at) % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16-le")


def link_target(path):
    """The texts a shortcut holds (target, arguments) as one string, for 'in' checks."""
    with open(path, "rb") as f:
        data = f.read()
    # Texts in a shortcut are 8-bit or UTF-16 at any byte offset.
    return "\n".join([data.decode("latin-1"), data.decode("utf-16-le", errors="replace"),
                      data[1:].decode("utf-16-le", errors="replace")])


def registry_entries(wine):
    """Every key and every value name of the prefix's machine and user registry, once every
    Wine program has ended and the files are written. Values' data are left out: Wine
    refreshes some (device dates, window positions) on every start."""
    wine.wait_server_idle()
    entries = set()
    for name in ("system.reg", "user.reg"):
        key = None
        with open(os.path.join(kpwine.PREFIX, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^\[(.*)\](?: \d+)?$", line.rstrip("\n"))
                if m:
                    key = f"{name}:{m.group(1)}"
                    entries.add(key)
                    continue
                m = re.match(r'^("(?:[^"\\]|\\.)*"|@)=', line)
                if m and key:
                    entries.add(key + " " + m.group(1))
    return entries


PENDING = r'system.reg:System\\CurrentControlSet\\Control\\Session Manager "PendingFileRenameOperations"'


def pending_renames():
    """The files the system is asked to delete or move at its next start (the REG_MULTI_SZ
    PendingFileRenameOperations), read from the registry file like registry_entries; Wine
    writes it as str(7):"...", NULs as \\0."""
    with open(os.path.join(kpwine.PREFIX, "system.reg"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    m = re.search(r'^"PendingFileRenameOperations"=str\(7\):"((?:[^"\\]|\\.)*)"', text, re.M)
    if not m:
        return []
    value = re.sub(r"\\(.)", lambda e: "\0" if e.group(1) == "0" else e.group(1), m.group(1))
    return [n for n in value.split("\0") if n]


def drive_files():
    """Every file and folder on drive C: but the temporary folders, which the uninstaller
    uses to run a copy of itself that the system removes later."""
    found = set()
    for top, dirs, files in os.walk(DRIVE_C):
        rel = os.path.relpath(top, DRIVE_C)
        dirs[:] = [d for d in dirs if d.lower() != "temp"]
        for n in dirs + files:
            found.add(os.path.join(rel, n))
    return found


def preset_file(path, body):
    with open(path, "wb") as f:
        f.write(MAGIC + struct.pack("<fIII", float(VERSION), len(body), 0, 0) + body)
    return path


def answer(wine, tmp_path, title, button, timeout_ms=30000, env=None, mode="--answer-box"):
    """Answers the next dialog with that title through the test host; returns its log."""
    log = os.path.join(str(tmp_path), "box.log")
    if os.path.exists(log):
        os.unlink(log)
    rc, _, _ = wine.run(sk.TESTHOST, mode, sk.win_path(log), title, str(timeout_ms),
                        str(button), timeout=timeout_ms // 1000 + 30, env=env)
    text = open(log, "rb").read().decode("cp1250") if os.path.exists(log) else ""
    assert rc == 0, f"no dialog {title!r}: {text}"
    return text


def shell_open(wine, path):
    """Opens a file the way Explorer does on a double-click (ShellExecute, default verb),
    through Wine's start; with /wait its exit code is the opened program's."""
    wine.use_server()
    p = subprocess.Popen(["wine64", "start", "/wait", "/unix", path], env=wine.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    wine.started.append(p)
    return p


def test_silent_install_puts_the_saver_into_system32_with_its_entries(iwine, installers, tmp_path):
    current, _, saver = installers
    assert run_installer(iwine, current, "/S") == 0

    # The 32-bit installer must not land in the folder a 32-bit program sees as System32.
    with open(INSTALLED, "rb") as f:
        assert f.read() == saver
    assert not os.path.exists(WOW64_COPY)
    assert version_string(INSTALLED, "ProductVersion") == VERSION
    assert version_string(INSTALLED, "FileVersion") == VERSION
    assert version_string(current, "ProductVersion") == VERSION

    expected = [
        (CLASSES + r"\.kvp", None, PROGID),
        (CLASSES + "\\" + PROGID, None, "The Korvex Pellory preset"),
        (CLASSES + "\\" + PROGID + r"\DefaultIcon", None, WIN_SCR + ",0"),
        (CLASSES + "\\" + PROGID + r"\shell\open\command", None, f'"{WIN_SCR}" /i:"%1"'),
        (UNINSTALL_KEY, "DisplayName", "The Korvex Pellory"),
        (UNINSTALL_KEY, "DisplayVersion", VERSION),
        (UNINSTALL_KEY, "Publisher", "Halvek"),
        (UNINSTALL_KEY, "DisplayIcon", WIN_SCR + ",0"),
        (UNINSTALL_KEY, "UninstallString", f'"{WIN_UNINSTALLER}"'),
        (UNINSTALL_KEY, "QuietUninstallString", f'"{WIN_UNINSTALLER}" /S'),
    ]
    for key, name, value in expected:
        got = iwine.reg_query(key, name)
        assert got is not None and got[1] == value, (key, name, got)
    size = iwine.reg_query(UNINSTALL_KEY, "EstimatedSize")
    assert size[0] == "REG_DWORD" and int(size[1], 16) >= len(saver) // 1024
    # Apps and features of a 64-bit Windows reads the 64-bit view; an entry only in the
    # 32-bit one would be listed twice after an older 32-bit-view install, or not at all.
    assert iwine.reg_query(WOW64_UNINSTALL_KEY, "DisplayName") is None

    links = sorted(os.listdir(START_MENU))
    assert links == ["The Korvex Pellory settings.lnk", "Uninstall The Korvex Pellory.lnk"]
    assert "/c" in link_target(os.path.join(START_MENU, links[0]))
    assert WIN_UNINSTALLER in link_target(os.path.join(START_MENU, links[1]))
    assert os.path.exists(os.path.join(PROGRAM_DIR, "uninstall.exe"))

    # The settings shortcut, opened as the Start menu does, starts the installed saver's setup.
    trace = sk.Trace(str(tmp_path))
    iwine.env.update(trace.env())
    shell_open(iwine, os.path.join(START_MENU, links[0]))
    trace.wait_for(r"^start mode=setup")
    setup = iwine.wait_window(sk.SETUP_TITLE, 30)
    iwine.key(setup, "Escape")
    trace.wait_for(r"^setup saved")


def test_opening_a_preset_file_through_its_association_imports_it(iwine, installers, tmp_path):
    current, _, _ = installers
    assert run_installer(iwine, current, "/S") == 0
    sk.fresh_settings(iwine)
    body = sk.default_config(iwine)
    body[0] ^= 1  # any difference from the defaults shows the stored body is the file's
    folder = os.path.join(str(tmp_path), "shared presets")
    os.makedirs(folder)
    path = preset_file(os.path.join(folder, "My Night.kvp"), bytes(body))

    p = shell_open(iwine, path)
    log = answer(iwine, tmp_path, NAME_DIALOG, 1)
    assert "box-edit=My Night" in log, log  # the name comes from the whole quoted path
    assert iwine.wait(p, 30) == 0
    assert iwine.reg_query_binary(kpwine.KP_KEY, "My Night") == bytes(body)
    sk.fresh_settings(iwine)


def test_upgrade_keeps_settings_and_uninstall_takes_away_only_what_it_added(iwine, installers):
    current, older, saver = installers
    sk.fresh_settings(iwine, show_fps=1, volume=200)
    config = sk.default_config(iwine)
    sk.store_config(iwine, config, columns=150)
    iwine.reg_set_binary(kpwine.KP_KEY, "Kept", bytes(config))
    kept = [(kpwine.KP_KEY, None), (kpwine.KP_KEY, "Kept"), (sk.GLOBAL_KEY, None)]
    stored = [iwine.reg_query_binary(key, name) for key, name in kept]
    assert all(stored)
    files_before, registry_before = drive_files(), registry_entries(iwine)

    assert run_installer(iwine, older, "/S") == 0
    assert iwine.reg_query(UNINSTALL_KEY, "DisplayVersion")[1] == OLDER
    assert run_installer(iwine, current, "/S") == 0
    assert iwine.reg_query(UNINSTALL_KEY, "DisplayVersion")[1] == VERSION
    with open(INSTALLED, "rb") as f:
        assert f.read() == saver
    assert len(os.listdir(START_MENU)) == 2
    assert [iwine.reg_query_binary(key, name) for key, name in kept] == stored

    # The uninstall entry's own quiet command, as an administrator's tool runs it.
    quiet = iwine.reg_query(UNINSTALL_KEY, "QuietUninstallString")[1]
    exe, args = re.fullmatch(r'"([^"]+)"\s*(.*)', quiet).groups()
    assert args == "/S"
    assert exe == WIN_UNINSTALLER
    assert run_installer(iwine, os.path.join(PROGRAM_DIR, "uninstall.exe"), "/S") == 0
    # The uninstaller runs a copy of itself from the temporary folder and returns at once.
    iwine.wait_server_idle()
    files_after, registry_after = drive_files(), registry_entries(iwine)

    assert sorted(files_after ^ files_before) == []
    # Only the uninstaller's copy of itself may wait for the next system start.
    pending = pending_renames()
    assert (PENDING in registry_after) == bool(pending)
    assert all(re.search(r"\\temp\\~nsu[^\\]*(\\|$)", n, re.I) for n in pending), pending
    assert sorted((registry_after ^ registry_before) - {PENDING}) == []
    assert [iwine.reg_query_binary(key, name) for key, name in kept] == stored
    sk.fresh_settings(iwine)


def test_the_uninstaller_removes_settings_only_when_the_box_is_ticked(iwine, installers, tmp_path):
    # The quiet uninstall above leaves them; here the user ticks the box on the page.
    current, _, _ = installers
    sk.fresh_settings(iwine, show_fps=1)
    iwine.reg_set_binary(kpwine.KP_KEY, "Kept", bytes(sk.default_config(iwine)))
    assert run_installer(iwine, current, "/S") == 0
    p = iwine.start(os.path.join(PROGRAM_DIR, "uninstall.exe"))
    title = "The Korvex Pellory Uninstall "  # the wizard's pages add a blank subcaption

    def press(button):
        """The wizard's texts (its page header among them); presses a button (0: none)."""
        return answer(iwine, tmp_path, title, button, mode="--answer-window")

    def page(header, button):
        """Waits for the page with that header, then presses the button."""
        kpwine.poll(lambda: header in press(0), 30, f"page {header!r}")
        if button:
            press(button)

    page("Uninstall The Korvex Pellory", 1)  # Next
    page("Choose Components", 0)
    window = iwine.wait_window(title)
    iwine.key(window, "Down")   # the settings box, below the program's (always on)
    iwine.key(window, "space")
    press(1)  # Uninstall
    page("Uninstallation Complete", 1)  # Close
    iwine.wait(p, 30)
    iwine.wait_server_idle()
    assert not os.path.exists(INSTALLED)
    assert iwine.reg_values(kpwine.KP_KEY) is None
    assert iwine.reg_values(r"HKCU\Software\Halvek") is None


@pytest.mark.parametrize("mode,window", [("/s", sk.CAPTION), ("/c", sk.SETUP_TITLE)])
def test_a_running_saver_or_setup_stops_a_silent_install(iwine, installers, mode, window):
    current, _, _ = installers
    sk.fresh_settings(iwine)
    running = iwine.start(kpwine.SAVER, mode)
    iwine.wait_window(window, 30)
    assert run_installer(iwine, current, "/S") == EXIT_RUNNING
    assert not os.path.exists(INSTALLED)
    assert iwine.reg_query(UNINSTALL_KEY, "DisplayName") is None
    iwine.kill(running)


@pytest.mark.parametrize("lang,title,text", [
    ("en", "The Korvex Pellory Setup", "The Korvex Pellory is running"),
    ("cs", "Instalace The Korvex Pellory", "The Korvex Pellory právě běží"),
])
def test_the_running_question_comes_in_the_system_language(iwine, installers, tmp_path,
                                                           lang, title, text):
    current, _, _ = installers
    env = {"LANG": "cs_CZ.UTF-8", "LC_ALL": "cs_CZ.UTF-8"} if lang == "cs" else None
    running = iwine.start(kpwine.SAVER, "/c")
    iwine.wait_window(sk.SETUP_TITLE, 30)
    p = iwine.start(current, env=env)
    log = answer(iwine, tmp_path, title, 2, env=env)  # Cancel
    assert text in log, log
    assert iwine.wait(p, 30) == EXIT_RUNNING
    assert not os.path.exists(INSTALLED)
    iwine.kill(running)


TESTHOST32 = os.path.join(kpwine.BUILD, "win32", "kp-testhost.exe")
PREFIX32 = os.path.join(OUT, "wineprefix32")


@pytest.fixture(scope="session")
def wine32_prefix():
    """A Wine prefix that is a 32-bit Windows (made once, about 15 s); its own wineserver
    is ended afterwards."""
    env = dict(kpwine.wine_env(os.environ.get("DISPLAY", ":0")), WINEPREFIX=PREFIX32,
               WINEARCH="win32", WINEDLLOVERRIDES=NO_MENUS)
    ready = os.path.join(PREFIX32, ".kp-ready")
    if not os.path.exists(ready):
        shutil.rmtree(PREFIX32, ignore_errors=True)
        subprocess.run(["wine", "wineboot", "-i"], env=dict(env, DISPLAY=""), timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        assert os.path.exists(os.path.join(PREFIX32, "system.reg")), "no 32-bit Wine prefix"
        open(ready, "w").close()
    yield env
    subprocess.run(["wineserver", "-k"], env=env, timeout=30, capture_output=True)


def test_a_32_bit_windows_is_refused_with_a_message(wine, wine32_prefix, installers, tmp_path):
    current, _, _ = installers
    wine.env.update(wine32_prefix)
    saver = os.path.join(PREFIX32, "drive_c", "windows", "system32", "TheKorvexPellory.scr")
    p = wine.start(current)
    log = os.path.join(str(tmp_path), "box.log")
    rc, _, _ = wine.run(TESTHOST32, "--answer-box", sk.win_path(log), "The Korvex Pellory Setup",
                        "30000", "1", timeout=60)
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    assert rc == 0, text
    assert "needs a 64-bit Windows" in text, text
    assert wine.wait(p, 30) == 3
    assert run_installer(wine, current, "/S") == 3
    assert not os.path.exists(saver)


INTEGRITY = "Installer integrity check has failed."


def damage(path, how):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        if how == "half":
            f.truncate(size // 2)
        elif how == "last byte":
            f.truncate(size - 1)
        elif how == "flipped":
            f.seek(size * 2 // 3)
            byte = f.read(1)
            f.seek(size * 2 // 3)
            f.write(bytes([byte[0] ^ 0x5A]))


@pytest.mark.parametrize("how", ["half", "last byte", "flipped"])
def test_a_damaged_installer_ends_with_its_own_message(iwine, installers, tmp_path, how):
    current, _, _ = installers
    broken = installer_copy(tmp_path, current)
    damage(broken, how)
    p = iwine.start(broken)
    log = answer(iwine, tmp_path, "NSIS Error", 1)
    assert INTEGRITY in log, log
    assert iwine.wait(p, 30) == 2
    assert not os.path.exists(INSTALLED)
    # Silent: no one to read a message, the exit code says it
    assert run_installer(iwine, broken, "/S") == 2
    assert not os.path.exists(INSTALLED)
    assert not os.path.exists(PROGRAM_DIR)
