#!/usr/bin/env python3
"""Fails when a module of the installed suite imports, at load time, a
function that must be bound at run time: one that older Windows versions lack
(the module would not load there at all) or one the suite binds late by
design (access control, sockets, dial-up, IP helper, sounds, animation,
signature checks).

    late_bound_imports.py OBJDUMP FOLDER...

Every .exe and .dll of each folder is read with `OBJDUMP -p`; a folder that
does not exist is skipped with a note (the i686 layout exists only after its
build)."""
import os
import subprocess
import sys

# Whole DLLs the suite reaches only through LoadLibrary/GetProcAddress.
LATE_DLLS = {"MSIMG32.DLL", "WINMM.DLL", "WS2_32.DLL", "WSOCK32.DLL", "RASAPI32.DLL", "IPHLPAPI.DLL", "BCRYPT.DLL"}
# Single functions, by DLL.
LATE_FUNCTIONS = {
    "KERNEL32.DLL": {"TzSpecificLocalTimeToSystemTime", "CreateTimerQueueTimer", "DeleteTimerQueueTimer"},
    "SHELL32.DLL": {"SHGetSpecialFolderPathA", "SHGetFolderPathA"},
    "USER32.DLL": {"AnimateWindow", "GetTitleBarInfo"},
    "ADVAPI32.DLL": {"SetEntriesInAclA", "GetSecurityInfo", "SetSecurityInfo", "RegGetKeySecurity",
                     "RegSetKeySecurity", "GetNamedSecurityInfoA", "SetNamedSecurityInfoA",
                     "OpenProcessToken", "GetTokenInformation", "LookupAccountSidA"},
}


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    dll = None
    for line in out.splitlines():
        text = line.strip()
        if text.startswith("DLL Name:"):
            dll = text.split(":", 1)[1].strip().upper()
        elif dll and line.startswith("\t") and len(text.split()) >= 3 and text.split()[0].isalnum():
            parts = text.split()
            if parts[1].isdigit():
                yield dll, parts[2]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    objdump, folders = sys.argv[1], sys.argv[2:]
    bad, checked = [], 0
    for folder in folders:
        if not os.path.isdir(folder):
            print(f"{folder}: not built, skipped")
            continue
        for name in sorted(os.listdir(folder)):
            if not name.lower().endswith((".exe", ".dll")):
                continue
            checked += 1
            for dll, function in imports(objdump, os.path.join(folder, name)):
                if dll in LATE_DLLS or function in LATE_FUNCTIONS.get(dll, ()):
                    bad.append(f"{folder}/{name}: {dll} {function}")
    for line in bad:
        print("imported at load time, must be bound at run time:", line)
    print(f"{checked} modules checked")
    return 1 if bad or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
