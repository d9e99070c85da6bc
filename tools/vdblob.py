#!/usr/bin/env python3
"""An independent implementation of the suite's protected value format, for
installers, support scripts and tests that check the C++ code against it.

  vdblob.py encode TYPE TEXT      -> hex of the protected blob of TEXT (+ NUL for type 1)
  vdblob.py decode HEX            -> "type N: <plain bytes as text or hex>"
"""
import hashlib
import struct
import sys

REGISTRY_KEY = b"{3B7F21D4-6A58-4c0e-8D12-F0A9C4E5B6D7}"
INI_KEY = b"{5B0E9C31-A4F7-4d2b-8C60-E3F1B7A92D48}"
MAGIC = b"VDRG"


class Keystream:
    def __init__(self, key, rounds=1):
        self.rounds = max(rounds, 1)
        s = list(range(256))
        j = 0
        for x in range(256):
            j = (j + s[x] + key[x % len(key)]) % 256
            s[x], s[j] = s[j], s[x]
        self.s, self.i, self.j = s, 0, 0
        self.feedback = self.next()

    def next(self):
        s = self.s
        self.i = (self.i + 1) % 256
        self.j = (self.j + s[self.i]) % 256
        s[self.i], s[self.j] = s[self.j], s[self.i]
        return s[(s[self.i] + s[self.j]) % 256]

    def encipher(self, data):
        out = bytearray()
        for p in data:
            self.feedback ^= p
            t = self.feedback
            for _ in range(self.rounds):
                t ^= self.next()
                t = (t + self.next()) % 256
            out.append(t)
        return bytes(out)

    def decipher(self, data):
        out = bytearray()
        for c in data:
            pairs = [(self.next(), self.next()) for _ in range(self.rounds)]
            t = c
            for x, a in reversed(pairs[1:]):
                t = ((t - a) % 256) ^ x
            p = self.feedback ^ pairs[0][0] ^ ((t - pairs[0][1]) % 256)
            self.feedback ^= p
            out.append(p)
        return bytes(out)


def encode(plain, reg_type):
    body = Keystream(REGISTRY_KEY).encipher(plain)
    head = MAGIC + struct.pack("<III", 1, len(plain), reg_type)
    digest = hashlib.md5(head + bytes(16) + body).digest()
    return head + digest + body


def decode(blob):
    """(type, plain) or raises ValueError, as the suite's reader refuses it."""
    if len(blob) < 32:
        raise ValueError("shorter than 32 bytes")
    if hashlib.md5(blob[:16] + bytes(16) + blob[32:]).digest() != blob[16:32]:
        raise ValueError("check value mismatch")
    _, n, reg_type = struct.unpack("<III", blob[4:16])
    if len(blob) != n + 32:
        raise ValueError("length mismatch")
    if blob[:4] != MAGIC:
        raise ValueError("wrong magic")
    return reg_type, Keystream(REGISTRY_KEY).decipher(blob[32:])


def main(argv):
    if len(argv) == 4 and argv[1] == "encode":
        reg_type = int(argv[2])
        plain = argv[3].encode("latin-1")
        if reg_type == 1:
            plain += b"\0"
        elif reg_type == 4:
            plain = struct.pack("<I", int(argv[3], 0))
        print(encode(plain, reg_type).hex())
        return 0
    if len(argv) == 3 and argv[1] == "decode":
        reg_type, plain = decode(bytes.fromhex(argv[2].replace(",", "")))
        if reg_type == 1:
            shown = plain.rstrip(b"\0").decode("latin-1")
        elif reg_type == 4:
            shown = str(struct.unpack("<I", plain)[0])
        else:
            shown = plain.hex()
        print(f"type {reg_type}: {shown}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
