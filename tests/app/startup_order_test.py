#!/usr/bin/env python3
"""The start-up order's check against the real program: a missing name of the program's own fails
it, a missing library instantiation or compiler clone does not.

    startup_order_test.py CHECK NM PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK, NM, PROGRAM = sys.argv[1:4]
sys.path.insert(0, os.path.dirname(os.path.abspath(CHECK)))
from startup_order import is_own  # noqa: E402

PRESENT = "_ZN7trevian12TApplication10InitializeEv"  # trevian::TApplication::Initialize()

# (what it is, mangled name, the program's own)
NAMES = [
    ("member of the program's namespace", "_ZN7trevian12TApplication10InitializeEv", True),
    ("const member", "_ZNK7trevian6TChart13LegendCaptionEv", True),
    ("class outside any namespace", "_ZN6TForm1C1EP7QWidget", True),
    ("function outside any namespace", "_Z7StartUpRN7trevian12TApplicationE", True),
    ("function of the anonymous namespace", "_ZN7trevian12_GLOBAL__N_18SettingsEv", True),
    ("static function", "_ZL8Settingsv", True),
    ("the program's template, Qt's arguments",
     "_ZN7trevian4BindI11QPushButtonM15QAbstractButtonFvbE6TForm1MS4_FvvEEEN11QMetaObject10"
     "ConnectionEPT_T0_PT1_T2_", True),
    ("generated form code", "_ZN9Ui_TForm17setupUiEP7QWidget", True),
    ("static initialiser of a file", "_GLOBAL__sub_I_AnalysisRun.cpp", True),
    ("main", "main", True),
    ("thunk to the program's member", "_ZThn16_N7trevian6TChart10paintEventEP11QPaintEvent", True),
    ("standard library", "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE10_M_replaceEmmPKcm",
     False),
    ("standard library on the program's type", "_ZNSt6vectorIN7trevian9ChartTickESaIS1_EE5clearEv",
     False),
    ("Qt container", "_ZN17QArrayDataPointerIDsED1Ev", False),
    ("Qt private namespace", "_ZN9QtPrivate12QPodArrayOpsIP7QWidgetE7emplaceIJRS2_EEEvxDpOT_", False),
    ("Boost", "_ZN5boost4math6detail7erf_impIdEET_S3_", False),
    ("clone of the program's function", "_ZN7trevian12TApplication10InitializeEv.isra.0", False),
    ("constant-propagated clone", "_ZN7trevian9NiceScaleEddid.constprop.0", False),
    ("cold part", "_ZN6TForm1C2EP7QWidget.cold", False),
]


def check(names):
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as order:
        order.writelines(name + "\n" for name in names)
        order.flush()
        return subprocess.run([sys.executable, CHECK, NM, PROGRAM, order.name],
                              capture_output=True, text=True)


class OwnNames(unittest.TestCase):
    def test_each_name_is_told_apart(self):
        for what, name, own in NAMES:
            with self.subTest(what):
                self.assertEqual(is_own(name), own, name)


class Check(unittest.TestCase):
    def test_a_present_name_passes(self):
        result = check([PRESENT])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_missing_name_of_the_programs_own_fails_and_is_named(self):
        gone = "_ZN7trevian12TApplication16NoSuchFunctionXYEv"
        result = check([PRESENT, gone])
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(gone, result.stdout)
        self.assertIn("--write-order", result.stdout)

    def test_missing_library_names_and_clones_are_ignored(self):
        foreign = [name + "XY" if not name.endswith(".0") else name.replace(".0", ".7")
                   for _, name, own in NAMES if not own]
        result = check([PRESENT, *foreign])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for name in foreign:
            self.assertIn(name, result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
