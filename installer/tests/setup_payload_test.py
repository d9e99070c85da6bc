#!/usr/bin/env python3
"""Lists what each architecture's Setup.exe would install, without running it
(the i686 Setup cannot run here), and fails when:
  - its payload is not exactly the suite's files of the installed layout
    (build/<arch>/install_manifest_suite.txt), or lacks one of the suite's
    seven modules, or carries a stand-in of an outside program or a
    developer tool;
  - a module in it is not built for its architecture, still carries debug
    sections, or has no link to its separate debug file;
  - a module's or Setup's own version resource does not carry the suite's
    version (VD_SUITE_VERSION of cmake/suite.cmake).

    setup_payload_test.py SOURCE_ROOT OBJDUMP

A Setup that has not been built (dev/build makes both) is reported and
skipped with exit code 77."""
import os
import re
import struct
import subprocess
import sys
import tempfile

MODULES = {"VdAgent.exe", "VdUpdate.exe", "VdDash.exe", "VdScIndx.dll", "VduiLib.dll", "vdback.dll", "Vdaping.dll"}
NOT_SUITE = {"vghtml.exe", "vdupdmgr.exe", "VdUpdUI.exe", "dunzip32.dll", "VdSampleApp.exe", "vdsample.adf",
             "VdTrayPoke.exe", "VdDialogPoke.exe", "VdAlertDemo.exe", "VdCheck.exe"}
FORMATS = {"i686": "pei-i386", "x86_64": "pei-x86-64"}
# Written by Setup itself, not taken from the layout.
SETUP_OWN = ("$PLUGINSDIR/", "Uninstall.exe")


def payload(setup):
    out = subprocess.run(["7z", "l", "-slt", setup], capture_output=True, text=True, check=True).stdout
    names = {line[len("Path = "):].replace("\\", "/") for line in out.splitlines() if line.startswith("Path = ")}
    names.discard(setup)
    return {n for n in names if not n.startswith(SETUP_OWN)}


def manifest(root, arch):
    prefix = os.path.join(root, "out", arch) + "/"
    with open(os.path.join(root, "build", arch, "install_manifest_suite.txt")) as f:
        paths = (line.strip()[len(prefix):] for line in f if line.strip())
        return {p[2:] if p.startswith("./") else p for p in paths}


def suite_version(root):
    with open(os.path.join(root, "cmake", "suite.cmake")) as f:
        return re.search(r"set\(VD_SUITE_VERSION ([0-9.]+)\)", f.read()).group(1)


def file_version(path):
    """The file version of the module's fixed version record, or None."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    ms, ls = struct.unpack_from("<II", data, at + 8)
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def module_faults(objdump, path, arch, version):
    faults = []
    headers = subprocess.run([objdump, "-h", path], capture_output=True, text=True, check=True).stdout
    if "file format " + FORMATS[arch] not in headers:
        faults.append("not built for " + arch)
    if ".debug_" in headers:
        faults.append("carries debug sections")
    if ".gnu_debuglink" not in headers:
        faults.append("has no link to its debug file")
    found = file_version(path)
    if found != version:
        faults.append("has version %s, not %s" % (found, version))
    return faults


def check(root, objdump, arch):
    setup = os.path.join(root, "out", "Setup-%s.exe" % arch)
    if not os.path.isfile(setup):
        return None
    version = suite_version(root)
    faults = []
    if file_version(setup) != version:
        faults.append("%s: Setup has version %s, not %s" % (arch, file_version(setup), version))
    listed, suite = payload(setup), manifest(root, arch)
    print("%s: %d files" % (os.path.basename(setup), len(listed)))
    for name in sorted(listed):
        print("  " + name)
    faults += ["%s: missing from the payload: %s" % (arch, n) for n in sorted(suite - listed)]
    faults += ["%s: not one of the suite's files: %s" % (arch, n) for n in sorted(listed - suite)]
    names = {os.path.basename(n) for n in listed}
    faults += ["%s: module missing: %s" % (arch, n) for n in sorted(MODULES - names)]
    faults += ["%s: outside program or tool in the payload: %s" % (arch, n) for n in sorted(NOT_SUITE & names)]
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["7z", "x", "-y", "-o" + unpacked, setup], capture_output=True, check=True)
        for name in sorted(listed):
            if name.lower().endswith((".exe", ".dll")):
                faults += ["%s: %s %s" % (arch, name, f)
                           for f in module_faults(objdump, os.path.join(unpacked, name), arch, version)]
    return faults


def main():
    root, objdump = sys.argv[1], sys.argv[2]
    results = {arch: check(root, objdump, arch) for arch in ("i686", "x86_64")}
    missing = [arch for arch, faults in results.items() if faults is None]
    if missing:
        print("not built: " + ", ".join("out/Setup-%s.exe" % a for a in missing) + " (dev/build makes both)")
        return 77
    faults = [f for arch_faults in results.values() for f in arch_faults]
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
