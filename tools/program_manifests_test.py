#!/usr/bin/env python3
"""Reads the application manifest (resource type 24, id 1) of every program
of the installed layouts and of each Setup, straight from the files (no
Windows needed), and fails when:
  - a program of the layout has none, or one that is not well-formed;
  - a program does not run as its invoker (requestedExecutionLevel
    "asInvoker"), or a Setup does not require an administrator;
  - a program or Setup does not name every system from Vista to Windows 10/11 among
    its supported systems;
  - a program that shows standard controls does not use version 6 of the
    common controls;
  - a program does not declare itself aware of the screen's density
    (per-monitor, "true/pm" for Windows 8.1, system-aware before).

    program_manifests_test.py SOURCE_ROOT ARCH...

An architecture whose layout (out/ARCH) has not been built is reported and
skipped with exit code 77."""
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
DPI_AWARE = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware"
DPI_AWARENESS = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}
# The suite's programs and the tools every layout must have.
REQUIRED = {"VdAgent.exe", "VdUpdate.exe", "VdDash.exe", "VdReg.exe", "VdStop.exe"}
# Programs that show the system's standard controls (dialogs with radio
# buttons, check boxes, combo boxes, message boxes, application pages).
COMMON_CONTROLS = {"VdAgent.exe", "VdUpdate.exe", "VdDash.exe", "VdAlertDemo.exe", "vghtml.exe"}


class PeError(Exception):
    pass


def section_offset(sections, rva):
    for virtual_address, virtual_size, raw_size, raw_offset in sections:
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_offset + rva - virtual_address
    raise PeError("address 0x%x lies in no section" % rva)


def resource(path, type_id, name_id):
    """The bytes of the resource type_id/name_id (first language), or None."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise PeError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    if not resource_rva:
        return None
    sections = []
    for i in range(count):
        header = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, header + 8)
        sections.append((virtual_address, virtual_size, raw_size, raw_offset))
    base = section_offset(sections, resource_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", data, base + offset + 16 + 8 * i)

    def child(offset, wanted):
        for name, target in entries(offset):
            if wanted is None or (not name & 0x80000000 and name == wanted):
                return target
        return None

    level = 0
    for wanted in (type_id, name_id, None):
        target = child(level, wanted)
        if target is None:
            return None
        if wanted is not None and not target & 0x80000000:
            raise PeError("resource tree too shallow")
        level = target & 0x7FFFFFFF
    data_rva, size = struct.unpack_from("<II", data, base + level)
    start = section_offset(sections, data_rva)
    return data[start:start + size]


def manifest_of(path):
    text = resource(path, RT_MANIFEST, 1)
    if text is None:
        raise PeError("no manifest")
    try:
        return ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise PeError("manifest not well-formed: %s" % error)


def execution_level(root):
    levels = root.findall(".//%srequestedExecutionLevel" % ASM_V3)
    return levels[0].get("level") if len(levels) == 1 else None


def faults_of_program(path):
    name = os.path.basename(path)
    root = manifest_of(path)
    faults = []
    wanted = "requireAdministrator" if name.startswith("Setup-") else "asInvoker"
    if execution_level(root) != wanted:
        faults.append("execution level %r, not %s" % (execution_level(root), wanted))
    named = {e.get("Id", "").lower() for e in root.iter("%ssupportedOS" % COMPATIBILITY)}
    if not SUPPORTED_OS <= named:
        faults.append("supported systems lack %s" % sorted(SUPPORTED_OS - named))
    dependencies = {e.get("name") for e in root.iter("%sassemblyIdentity" % ASM_V1)}
    if name in COMMON_CONTROLS and "Microsoft.Windows.Common-Controls" not in dependencies:
        faults.append("shows standard controls without version 6 of the common controls")
    if not name.startswith("Setup-"):
        aware = [e.text.strip() for e in root.iter(DPI_AWARE) if e.text]
        awareness = [e.text.strip() for e in root.iter(DPI_AWARENESS) if e.text]
        if aware != ["true/pm"] or awareness != ["PerMonitorV2, PerMonitor"]:
            faults.append("density awareness %r / %r, not true/pm / PerMonitorV2, PerMonitor" % (aware, awareness))
    return faults


def check_layout(root, arch):
    layout = os.path.join(root, "out", arch)
    programs = sorted(f for f in os.listdir(layout) if f.lower().endswith(".exe"))
    faults = ["%s: %s missing" % (arch, name) for name in sorted(REQUIRED - set(programs))]
    for name in programs:
        try:
            faults += ["%s/%s: %s" % (arch, name, fault) for fault in faults_of_program(os.path.join(layout, name))]
        except PeError as error:
            faults.append("%s/%s: %s" % (arch, name, error))
    setup = "Setup-%s.exe" % arch
    if os.path.exists(os.path.join(root, "out", setup)):
        try:
            faults += ["%s: %s" % (setup, fault) for fault in faults_of_program(os.path.join(root, "out", setup))]
        except PeError as error:
            faults.append("%s: %s" % (setup, error))
    print("%s: %d programs read" % (arch, len(programs)))
    return faults


def main():
    root, arches = sys.argv[1], sys.argv[2:]
    missing = [a for a in arches if not os.path.isdir(os.path.join(root, "out", a))]
    if missing:
        print("not built: out/%s (dev/build makes every layout)" % ", out/".join(missing))
        return 77
    faults = [fault for arch in arches for fault in check_layout(root, arch)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
