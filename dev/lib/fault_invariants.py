#!/usr/bin/env python3
"""The invariants dev/faults checks after a program was killed many times and
one run then finished undisturbed. Reads a registry export (regedit /E, any
encoding Wine writes) and the prefix's files; prints each check and its
result, exits 1 when one fails.

  fault_invariants.py engine EXPORT NEWS_DIR TASKS_DIR JOB_PREFIX APPS TEMP_DIR...
  fault_invariants.py values EXPORT SUBKEY NAME=OLD|NEW ...
  fault_invariants.py protected EXPORT
  fault_invariants.py state EXPORT FOLDER...       (prints a fingerprint)
"""
import hashlib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import vdblob  # noqa: E402

AGENT = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VandrelNet\\Agent"
CHANNELS = ("HUB", "KDR", "TWL", "JYN", "DAW")
failures = []


def check(held, what):
    print(f"  {'held ' if held else 'BROKE'}  {what}")
    if not held:
        failures.append(what)


def read_export(path):
    """{key: {name: (kind, value)}}; kind "sz", "dword" or "hex" (bytes)."""
    raw = open(path, "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("latin-1")
    text = text.replace("\\\r\n", "").replace("\\\n", "")
    keys, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
            continue
        match = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
        if current is None or not match:
            continue
        name = "" if match.group(1) == "@" else match.group(1)[1:-1].replace('\\"', '"').replace("\\\\", "\\")
        data = match.group(2)
        if data.startswith('"'):
            current[name] = ("sz", data[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
        elif data.startswith("dword:"):
            current[name] = ("dword", int(data[6:], 16))
        elif data.startswith("hex"):
            digits = data.split(":", 1)[1].replace(" ", "")
            current[name] = ("hex", bytes(int(b, 16) for b in digits.split(",") if b))
    return keys


def protected(keys):
    """{(key, name): (type, plain)} of every protected value, and the damaged ones."""
    values, damaged = {}, []
    for key, entries in keys.items():
        for name, (kind, value) in entries.items():
            if kind != "hex" or value[:4] != b"VDRG":
                continue
            try:
                values[(key, name)] = vdblob.decode(value)
            except ValueError as error:
                damaged.append(f"{key}\\{name}: {error}")
    return values, damaged


def text_of(plain):
    return plain[1].rstrip(b"\0").decode("latin-1") if plain else None


def number_of(plain):
    return int.from_bytes(plain[1][:4], "little") if plain else None


def check_protected(keys):
    values, damaged = protected(keys)
    check(not damaged, f"all {len(values) + len(damaged)} protected values read back"
          + (": damaged " + "; ".join(damaged) if damaged else ""))
    return values


def item_of(text):
    """The round of an item id or content: "hub-7" -> 7."""
    match = re.search(r"-(\d+)\b", text or "")
    return int(match.group(1)) if match else None


def engine(export, news_dir, tasks_dir, job_prefix, apps, temp_dirs):
    keys = read_export(export)
    values = check_protected(keys)
    for channel in CHANNELS:
        key = f"{AGENT}\\SecurityNews\\{channel}"
        news_id = text_of(values.get((key, "NewsID")))
        target = text_of(values.get((key, "Content_File")))
        if news_id is None and target is None:
            continue
        name = (target or "").rsplit("\\", 1)[-1]
        path = os.path.join(news_dir, name)
        content = open(path, "rb").read().decode("latin-1") if name and os.path.isfile(path) else None
        whole = content is not None and re.fullmatch(r"item [a-z]+-\d+ [.]+\n", content) is not None
        check(whole, f"{channel}: news file '{name}' is a whole item ({content!r:.60})")
        held = whole and news_id is not None and item_of(news_id) <= item_of(content)
        check(held, f"{channel}: NewsID '{news_id}' names no newer item than the file holds")
    left = [name for name in os.listdir(news_dir) if name.lower().endswith(".tmp")]
    for folder in temp_dirs:
        if os.path.isdir(folder):
            left += [os.path.join(folder, n) for n in os.listdir(folder)
                     if n.upper() in {c + ".TMP" for c in CHANNELS}]
    check(not left, "no temporary file left in the news folder or the temporary folders"
          + (f": {left}" if left else ""))
    jobs = [n for n in os.listdir(tasks_dir) if n.lower().startswith(job_prefix.lower()) and n.lower().endswith(".job")]
    check(len(jobs) == 1, f"the job exists exactly once ({jobs})")
    last = text_of(values.get((f"{AGENT}\\Update", "LastEntryProcessed")))
    handled = apps.split("|")
    check(last in handled, f"LastEntryProcessed '{last}' names an application the run handled ({handled})")


def option_values(export, subkey, pairs):
    values = check_protected(read_export(export))
    for pair in pairs:
        name, choices = pair.split("=", 1)
        allowed = {int(c) for c in choices.split("|")}
        value = number_of(values.get((f"{AGENT}\\{subkey}" if subkey else AGENT, name)))
        check(value in allowed, f"{subkey}\\{name} = {value}, old or new ({choices})")


# Values a run may change every time: logs, times, the last check's results.
VOLATILE = re.compile(r"\\ResultLog$|LastConnected|LastChecked|LastRun|Time$|Date$", re.I)


def state(export, folders):
    keys = read_export(export)
    values, damaged = protected(keys)
    for line in damaged:
        print(f"damaged {line}")
    for key in sorted(keys):
        if VOLATILE.search(key):
            print(f"key {key} (entries change at every run)")
            continue
        print(f"key {key}")
        for name, (kind, value) in sorted(keys[key].items()):
            if VOLATILE.search(name):
                data = "<changes>"
            elif (key, name) in values:
                data = f"protected type {values[(key, name)][0]}: {values[(key, name)][1]!r}"
            else:
                data = value.hex() if isinstance(value, bytes) else value
            print(f"  {name} {kind} {data}")
    for folder in folders:
        # "names:FOLDER": the files' names only (the scheduler rewrites its
        # jobs' run times at every save)
        names_only = folder.startswith("names:")
        folder = folder[6:] if names_only else folder
        for top, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(top, name)
                digest = "" if names_only else hashlib.sha256(open(path, "rb").read()).hexdigest()[:16]
                print(f"file {os.path.relpath(path, folder)} {digest}")
        if not os.path.isdir(folder):
            print(f"absent {folder}")


def main(argv):
    command = argv[1]
    if command == "engine":
        engine(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7:])
    elif command == "values":
        option_values(argv[2], argv[3], argv[4:])
    elif command == "protected":
        check_protected(read_export(argv[2]))
    elif command == "state":
        state(argv[2], argv[3:])
        return 0
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
