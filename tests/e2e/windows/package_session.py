"""The Windows packages as a user gets them, under Wine on a private X server, with none of the
build's folders on Wine's DLL path: the installer installs silently into a folder with Cyrillic
letters; the program starts from its Start-menu shortcut's target and is used (an analysis at the
prompts, a bad value, a pasted series, a report saved as PDF); the installed trevian-batch.exe
reads a workbook; the uninstaller, started from its own shortcut, leaves no file, shortcut or
registry key behind; the zip unpacked elsewhere runs too. Between install and uninstall the
program writes nothing but its files in the user's AppData, and no registry key.

    package_session.py WINDOWS_BUILD LINUX_BATCH SCREEN_GRAB SHOTS

The packages are made afresh from the build (cpack) into a scratch folder. Runs as a Russian user
(TREVIAN_SESSION_LOCALE, default ru_RU.UTF-8), whose Windows code page, 1251, holds the folder's
name. Exits 0 when every check holds, 1 with the failed checks listed otherwise.
"""

import codecs
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_session  # noqa: E402
from wine_session import CheckFailed, wait_for  # noqa: E402

INSTALL_FOLDER = "C:\\Программы\\Тревиан"
PORTABLE_FOLDER = "C:\\Переносная программа"
MENU = "ProgramData/Microsoft/Windows/Start Menu/Programs/Тревиан"
DESKTOP = "users/Public/Desktop"
UNINSTALL_KEY = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Trevian"
# The error box's title: the installed program's file name before its dot.
ERROR_TITLE = "Trevian"
QT_FILE_DIALOG_KEY = "user.reg:Software\\\\QtProject\\\\OrganizationDefaults\\\\FileDialog"
WORKBOOK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "data",
                        "series.xlsx")


def shortcut_target(path, code_page):
    """The target of a Windows shortcut (.lnk): the local path of its link information, the
    Unicode one when the shortcut has it, else the ANSI one in the system's code page."""
    data = open(path, "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise CheckFailed(f"{path} is not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x1:  # a target ID list comes first
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if not flags & 0x2:
        raise CheckFailed(f"{path} has no link information")
    info = offset
    header_size = struct.unpack_from("<I", data, info + 4)[0]
    base_offset = struct.unpack_from("<I", data, info + 0x10)[0]
    suffix_offset = struct.unpack_from("<I", data, info + 0x18)[0]
    if header_size >= 0x24:
        start = info + struct.unpack_from("<I", data, info + 0x1C)[0]
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[start:end].decode("utf-16-le")

    def ansi(at):
        return data[at:data.index(b"\0", at)].decode(code_page)
    return ansi(info + base_offset) + ansi(info + suffix_offset)


def registry_keys(prefix):
    """Every key of the Wine prefix's registry, as the hive file names it."""
    keys = set()
    for hive in ("system.reg", "user.reg"):
        with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    keys.add(hive + ":" + line[1:line.index("]")])
    return keys


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


class PackageSession(wine_session.Session):
    def __init__(self, build, batch, grab, shots):
        super().__init__(build, batch, grab, shots, None)
        # Only what the packages hold: Wine finds no DLL of the build's or the toolchain's.
        del self.env["WINEPATH"]
        # Wine's desktop integration would write launchers into the scratch home; not needed.
        self.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        self.prefix = self.env["WINEPREFIX"]
        self.drive = os.path.join(self.prefix, "drive_c")
        self.code_page = "cp1251" if wine_session.LOCALE.startswith("ru_") else "cp1252"
        self.timings = []

    def unix(self, windows_path):
        assert windows_path[:3].upper() == "C:\\", windows_path
        return os.path.join(self.drive, *windows_path[3:].split("\\"))

    def wine_wait(self, *arguments, timeout=300):
        """Runs a Windows program to its end and until every process it started has ended."""
        result = subprocess.run([self.wine, *arguments], env=self.env, capture_output=True,
                                timeout=timeout)
        subprocess.run([self.wineserver, "--wait"], env=self.env, timeout=timeout)
        return result

    def timed(self, what, step):
        started = time.monotonic()
        value = step()
        self.timings.append((what, time.monotonic() - started))
        print(f"{what}: {time.monotonic() - started:.1f} s", flush=True)
        return value

    # --- the packages ---------------------------------------------------------------------------

    def make_packages(self):
        out = os.path.join(self.scratch, "packages")
        # Naming Ninja skips the Makefiles' preinstall step, which would build the tree again
        # beside the tests running from it.
        result = subprocess.run(
            ["cpack", "--config", os.path.join(self.build, "CPackConfig.cmake"), "-B", out,
             "-D", "CPACK_CMAKE_GENERATOR=Ninja"], capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            raise CheckFailed("cpack failed:\n" + result.stdout[-3000:] + result.stderr[-3000:])
        self.installer = os.path.join(out, "trevian-1.0-win64-setup.exe")
        self.zip = os.path.join(out, "trevian-1.0-win64.zip")
        for package in (self.installer, self.zip):
            if not os.path.isfile(package):
                raise CheckFailed(f"cpack made no {os.path.basename(package)}: "
                                  f"{sorted(os.listdir(out))}")
            print(f"  {os.path.basename(package)}: {os.path.getsize(package)} bytes", flush=True)

    def start_server(self):
        self.start_display()
        self.wine_wait("wineboot", "--init")
        self.log = open(os.path.join(self.scratch, "trevian.log"), "w")

    # --- install --------------------------------------------------------------------------------

    def install(self):
        self.before_install = (registry_keys(self.prefix), files_under(self.drive))
        result = self.wine_wait(self.installer, "/S", "/DESKTOP", "/D=" + INSTALL_FOLDER)
        self.check("the installer's exit status", result.returncode, 0)
        folder = self.unix(INSTALL_FOLDER)
        if not os.path.isdir(folder):
            raise CheckFailed(f"nothing installed in {INSTALL_FOLDER}")
        # The installed files are the zip's, byte for byte, and the uninstaller.
        with zipfile.ZipFile(self.zip) as archive:
            packed = {name.split("/", 1)[1]: archive.read(name) for name in archive.namelist()
                      if not name.endswith("/")}
        installed = files_under(folder)
        self.check("the installed files beside the uninstaller",
                   sorted(installed - {"Uninstall.exe"}), sorted(packed))
        for name, data in packed.items():
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                self.check(f"{name} as in the zip", open(path, "rb").read() == data, True)
        self.check("the Start-menu entries",
                   sorted(os.listdir(os.path.join(self.drive, MENU))),
                   ["Тревиан.lnk", "Удалить Тревиан.lnk"])
        self.check("the desktop icon asked for with /DESKTOP",
                   os.path.isfile(os.path.join(self.drive, DESKTOP, "Тревиан.lnk")), True)
        program = shortcut_target(os.path.join(self.drive, MENU, "Тревиан.lnk"), self.code_page)
        self.check("the Start-menu entry's target", program, INSTALL_FOLDER + "\\bin\\Trevian.exe")
        desktop = shortcut_target(os.path.join(self.drive, DESKTOP, "Тревиан.lnk"), self.code_page)
        self.check("the desktop icon's target", desktop, program)
        self.uninstaller = shortcut_target(os.path.join(self.drive, MENU, "Удалить Тревиан.lnk"),
                                           self.code_page)
        self.check("the uninstall entry's target", self.uninstaller,
                   INSTALL_FOLDER + "\\Uninstall.exe")
        self.program_path = self.unix(program)
        self.after_install = (registry_keys(self.prefix), files_under(self.drive))

    # --- the installed program ------------------------------------------------------------------

    def start_program(self, path, trace_files=False):
        env = dict(self.env)
        if trace_files:
            # Which files the program opens: the Qt translation is one of them.
            env["WINEDEBUG"] = "-all,trace+file"
        self.trace = os.path.join(self.scratch, "files.log") if trace_files else None
        output = open(self.trace, "w") if trace_files else self.log
        self.program = subprocess.Popen([self.wine, path], env=env, stdout=output,
                                        stderr=output, cwd=os.path.dirname(path))
        self.main = wait_for("the main window", lambda: self.visible(f"^{wine_session.MAIN_TITLE}$"))[0]
        self.origin = self.geometry(self.main)[:2]

    def close_program(self, what):
        self.point_at(self.main)
        self.xdotool("key", "alt+F4")
        try:
            self.program.wait(timeout=wine_session.DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            raise CheckFailed(f"{what} did not end when its main window was closed")
        self.check(f"{what}: exit status", self.program.returncode, 0)
        subprocess.run([self.wineserver, "--wait"], env=self.env, timeout=60)

    def translations_loaded(self):
        """The program opened Qt's Russian texts from its own folder before its window showed:
        Wine's trace names each file opened, and the next line the Linux file it became."""
        wanted = os.path.realpath(os.path.join(os.path.dirname(self.program_path), "..",
                                               "translations", "qtbase_ru.qm"))
        opened = []
        with open(self.trace, encoding="ascii", errors="replace") as f:
            lines = f.readlines()
        for line, following in zip(lines, lines[1:]):
            if "NtCreateFile" in line and "qtbase_ru.qm" in line and '-> "' in following:
                escaped = following.split('-> "', 1)[1].rsplit('"', 1)[0]
                path = codecs.escape_decode(escaped.encode("ascii"))[0].decode("utf-8", "replace")
                opened.append(os.path.realpath(path))
        self.check("Qt's Russian texts opened from the installed folder", wanted in opened, True)

    def bad_value(self):
        """A value that is not a number: the error box is titled after the program's file."""
        self.press("Начать анализ")
        self.answer("1999")
        self.answer("2002")
        prompt = self.window(wine_session.PROMPT_TITLE)
        self.point_at(prompt, dy=40)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "40", "1x")
        self.xdotool("key", "Return")
        box = self.window(ERROR_TITLE)
        self.shot("error-box", box)
        self.point_at(box)
        self.xdotool("key", "Return")
        self.gone(box, "the error box closed")
        wait_for("no prompt left", lambda: not self.visible(f"^{wine_session.PROMPT_TITLE}$"))

    def use_program(self):
        self.start_program(self.program_path, trace_files=True)
        self.translations_loaded()
        self.four_year_analysis()
        self.pasted_series()
        self.point_at(self.pasted_window)
        self.xdotool("key", "Escape")
        self.gone(self.pasted_window, "the data window closed")
        self.linux_series, self.linux_years = self.linux_figures()
        self.report()
        self.bad_value()
        self.close_program("the installed program")

    def nothing_written_outside_appdata(self):
        keys, files = registry_keys(self.prefix), files_under(self.drive)
        self.program_keys = keys - self.after_install[0]
        # Qt's file dialog keeps its last folder and view for every Qt program of the user in
        # the registry, under Qt's own name, whatever the program's settings format is.
        self.check("registry keys the program made",
                   sorted(key for key in self.program_keys if not key.lower().startswith(
                       QT_FILE_DIALOG_KEY.lower())), [])
        user = os.listdir(os.path.join(self.drive, "users"))
        appdata = [f"users/{name}/AppData/Roaming/" for name in user if name != "Public"]
        outside = sorted(f for f in files - self.after_install[1]
                         if not any(f.startswith(folder) for folder in appdata))
        self.check("files the program wrote outside the user's AppData", outside, [])
        kept = [f for f in files - self.after_install[1] if f.lower().endswith("/series.json")]
        settings = [f for f in files - self.after_install[1] if f.lower().endswith("/trevian.ini")]
        self.check("the kept table in AppData", len(kept), 1)
        self.check("the settings in AppData", len(settings), 1)
        self.user_files = set(kept) | set(settings)
        for name in sorted(self.user_files):
            print(f"  written: C:\\{name.replace('/', chr(92))}", flush=True)

    def installed_batch(self):
        batch = os.path.join(os.path.dirname(self.program_path), "trevian-batch.exe")
        result = self.wine_wait(batch, "--version", timeout=60)
        self.check("trevian-batch.exe --version: exit status", result.returncode, 0)
        self.check("trevian-batch.exe --version", b"1.0" in result.stdout, True)
        # A workbook: the batch loads the installed spreadsheet module.
        workbook = os.path.join(self.drive, "книга.xlsx")
        shutil.copy(WORKBOOK, workbook)
        result = self.wine_wait(batch, "--no-statistics", "C:\\книга.xlsx", timeout=60)
        self.check("trevian-batch.exe on a workbook: exit status, message",
                   (result.returncode, result.stderr.decode("utf-8", "replace")), (0, ""))
        linux = subprocess.run([self.batch, "--no-statistics", workbook], capture_output=True,
                               timeout=60, env=dict(self.env, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
        self.check("trevian-batch.exe on a workbook: the Linux output", result.stdout.decode(
            "utf-8", "replace"), linux.stdout.decode("utf-8", "replace"))
        os.remove(workbook)

    # --- uninstall ------------------------------------------------------------------------------

    def uninstall(self):
        result = self.wine_wait(self.uninstaller, "/S")
        self.check("the uninstaller's exit status", result.returncode, 0)
        # The uninstaller runs again from a temporary copy, which ends after the files are gone.
        wait_for("the install folder removed",
                 lambda: not os.path.exists(self.unix(INSTALL_FOLDER)), seconds=60)
        self.check("the Start-menu folder after uninstalling",
                   os.path.exists(os.path.join(self.drive, MENU)), False)
        self.check("the desktop icon after uninstalling",
                   os.path.exists(os.path.join(self.drive, DESKTOP, "Тревиан.lnk")), False)
        # The uninstaller's temporary copy goes at the next start of Windows, as it asked.
        self.wine_wait("wineboot", "--restart")
        keys, files = registry_keys(self.prefix), files_under(self.drive)
        self.check("registry keys left by the installer",
                   sorted(keys - self.before_install[0] - self.program_keys), [])
        self.check("the uninstall entry", any(UNINSTALL_KEY.lower() in key.lower() for key in keys),
                   False)
        # What the user's program wrote in AppData is the user's, and stays.
        self.check("files left by the installer",
                   sorted(files - self.before_install[1] - self.user_files), [])

    def default_install(self):
        """Silent, with nothing asked for: Program Files, and no desktop icon; then the quiet
        uninstall that "Programs and Features" offers."""
        result = self.wine_wait(self.installer, "/S")
        self.check("the default install's exit status", result.returncode, 0)
        folder = os.path.join(self.drive, "Program Files", "Тревиан")
        self.check("the default folder", os.path.isfile(os.path.join(folder, "bin", "Trevian.exe")),
                   True)
        self.check("no desktop icon unless asked for",
                   os.path.exists(os.path.join(self.drive, DESKTOP, "Тревиан.lnk")), False)
        with open(os.path.join(self.prefix, "system.reg"), encoding="utf-8") as f:
            hive = f.read()
        entry = re.search(r"^\[" + re.escape(UNINSTALL_KEY) + r"\][^\n]*\n(.*?)\n\n", hive,
                          re.M | re.S | re.I)
        quiet = entry and re.search(r'^"QuietUninstallString"="(.*)"$', entry.group(1), re.M)
        if not quiet:
            raise CheckFailed("no QuietUninstallString in the uninstall entry")
        # The hive's escapes: \\ for a backslash, \" for a quote, \x... for other letters.
        command = re.sub(r"\\x([0-9a-f]{1,4})", lambda m: chr(int(m.group(1), 16)),
                         quiet.group(1)).replace('\\"', '"').replace("\\\\", "\\")
        self.check("the quiet uninstall command", command,
                   '"C:\\Program Files\\Тревиан\\Uninstall.exe" /S')
        result = self.wine_wait(self.unix("C:\\Program Files\\Тревиан\\Uninstall.exe"), "/S")
        self.check("the quiet uninstall's exit status", result.returncode, 0)
        wait_for("the default folder removed", lambda: not os.path.exists(folder), seconds=60)

    # --- the zip --------------------------------------------------------------------------------

    def portable(self):
        folder = self.unix(PORTABLE_FOLDER)
        with zipfile.ZipFile(self.zip) as archive:
            archive.extractall(folder)
        top = os.listdir(folder)
        self.check("the zip's one folder", top, ["trevian-1.0-win64"])
        program = os.path.join(folder, "trevian-1.0-win64", "bin", "Trevian.exe")
        self.start_program(program)
        self.shot("portable-start")
        self.close_program("the program from the zip")
        result = self.wine_wait(os.path.join(os.path.dirname(program), "trevian-batch.exe"),
                                "--version", timeout=60)
        self.check("trevian-batch.exe from the zip: exit status", result.returncode, 0)


def main():
    build, batch, grab, shots = sys.argv[1:5]
    for tool in (batch, grab):
        if not os.access(tool, os.X_OK):
            print(f"missing {tool}: scripts/build release --target trevian-batch screen_grab")
            return 1
    os.makedirs(shots, exist_ok=True)
    session = PackageSession(build, batch, grab, shots)

    def steps():
        session.timed("the packages made", session.make_packages)
        session.timed("the Wine prefix made", session.start_server)
        for what, step in (("installed", session.install),
                           ("the installed program used", session.use_program),
                           ("what it wrote looked at", session.nothing_written_outside_appdata),
                           ("the installed batch", session.installed_batch),
                           ("uninstalled", session.uninstall),
                           ("installed and uninstalled as asked for nothing",
                            session.default_install),
                           ("the zip's program", session.portable)):
            print(what, flush=True)
            session.timed(what, step)

    return session.run("package session", steps,
                       (CheckFailed, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
