#!/usr/bin/env python3
"""Gives an ELF shared library's export its decorated name.

fHtmlUnionHtml is exported as ?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z.
ELF linkers read "@@" in a symbol name as a version tag, so the library is
linked with a stand-in of the same length ('$' for every '@') and this script
writes the real name over it, then rebuilds the SysV symbol hash table (the
library is linked with --hash-style=sysv, so that table is the only one).

usage: name_decorated_export.py LIBRARY
"""
import struct
import sys

REAL = b"?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z"
STAND_IN = REAL.replace(b"@", b"$")
SHT_HASH = 5


def elf_hash(name: bytes) -> int:
    h = 0
    for b in name:
        h = ((h << 4) + b) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h


def main(path: str) -> int:
    data = bytearray(open(path, "rb").read())
    if data[:4] != b"\x7fELF":
        print(f"{path}: not an ELF file", file=sys.stderr)
        return 1
    if STAND_IN not in data:
        return 0 if REAL in data else _missing(path)
    data[:] = data.replace(STAND_IN, REAL)

    is64 = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if is64:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)

    def section(i):
        base = shoff + i * shentsize
        if is64:
            _, stype, _, _, off, size, link, _, _, entsize = struct.unpack_from(order + "IIQQQQIIQQ", data, base)
        else:
            _, stype, _, _, off, size, link, _, _, entsize = struct.unpack_from(order + "IIIIIIIIII", data, base)
        return stype, off, size, link, entsize

    hashes = [i for i in range(shnum) if section(i)[0] == SHT_HASH]
    if not hashes:
        print(f"{path}: no SysV hash table (link with --hash-style=sysv)", file=sys.stderr)
        return 1
    for h in hashes:
        _, hoff, _, dynsym_index, _ = section(h)
        _, symoff, _, dynstr_index, symentsize = section(dynsym_index)
        _, stroff, _, _, _ = section(dynstr_index)
        nbucket, nchain = struct.unpack_from(order + "II", data, hoff)
        buckets = [0] * nbucket
        chains = [0] * nchain
        for i in range(1, nchain):
            st_name, = struct.unpack_from(order + "I", data, symoff + i * symentsize)
            end = data.index(b"\0", stroff + st_name)
            b = elf_hash(bytes(data[stroff + st_name:end])) % nbucket
            chains[i] = buckets[b]
            buckets[b] = i
        struct.pack_into(order + "II" + "I" * (nbucket + nchain), data, hoff, nbucket, nchain, *buckets, *chains)
    open(path, "wb").write(data)
    return 0


def _missing(path):
    print(f"{path}: the union export is missing", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
