#!/usr/bin/env python3
"""Leaves a thin 64-bit Mach-O executable exporting only the symbols named, in place.

Zig's linker exports every global symbol of the C++ runtime it links in and takes no list of exports,
so the export trie is rewritten here: the kept symbols keep their entries, the trie is padded with
zeros to its old size (nothing else in the file moves), and where the file carries a code signature
(the ad-hoc one every arm64 file needs), the page hashes of its code directories are computed anew
over the changed bytes.

Usage: macho_exports.py FILE SYMBOL...
"""
import hashlib
import struct
import sys

MH_MAGIC_64 = 0xFEEDFACF
LC_DYLD_INFO = 0x22
LC_DYLD_INFO_ONLY = 0x80000022
LC_DYLD_EXPORTS_TRIE = 0x80000033
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
HASHES = {1: hashlib.sha1, 2: hashlib.sha256}


def uleb(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def to_uleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def read_trie(trie):
    """Every exported name and the bytes of its terminal information."""
    found = {}

    def walk(offset, prefix):
        size, pos = uleb(trie, offset)
        if size:
            found[prefix] = bytes(trie[pos:pos + size])
        pos += size
        children = trie[pos]
        pos += 1
        for _ in range(children):
            end = trie.index(b"\0", pos)
            edge = trie[pos:end].decode()
            child, pos = uleb(trie, end + 1)
            walk(child, prefix + edge)

    walk(0, "")
    return found


def build_trie(entries):
    """A trie of the names given (name -> terminal bytes), its edges split where names part."""

    class Node:
        def __init__(self):
            self.terminal = None
            self.children = []  # (edge, Node)
            self.offset = 0

    def grow_named(node, names, cut):
        # The names below node share their first cut characters.
        groups = {}
        for name in names:
            if len(name) > cut:
                groups.setdefault(name[cut], []).append(name)
        for _, group in sorted(groups.items()):
            common = group[0][cut:]
            for name in group[1:]:
                while not name[cut:].startswith(common):
                    common = common[:-1]
            child = Node()
            for name in group:
                if len(name) == cut + len(common):
                    child.terminal = entries[name]
            grow_named(child, group, cut + len(common))
            node.children.append((common, child))

    root = Node()
    grow_named(root, sorted(entries), 0)

    order = []

    def collect(node):
        order.append(node)
        for _, child in node.children:
            collect(child)

    collect(root)

    def encode(node):
        out = bytearray()
        if node.terminal is None:
            out += to_uleb(0)
        else:
            out += to_uleb(len(node.terminal)) + node.terminal
        out.append(len(node.children))
        for edge, child in node.children:
            out += edge.encode() + b"\0" + to_uleb(child.offset)
        return bytes(out)

    # Offsets are written as variable-length numbers: lay the nodes out until they stop moving.
    while True:
        moved = False
        offset = 0
        for node in order:
            if node.offset != offset:
                node.offset = offset
                moved = True
            offset += len(encode(node))
        if not moved:
            return b"".join(encode(node) for node in order)


def load_commands(data):
    magic, _, _, _, ncmds, _, _, _ = struct.unpack_from("<8I", data, 0)
    if magic != MH_MAGIC_64:
        sys.exit("not a thin 64-bit Mach-O file")
    pos = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<2I", data, pos)
        yield cmd, pos
        pos += size


def rehash_signature(data, dataoff):
    magic, _, count = struct.unpack_from(">3I", data, dataoff)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        sys.exit("the code signature is not an embedded signature")
    for i in range(count):
        _, blob = struct.unpack_from(">2I", data, dataoff + 12 + 8 * i)
        start = dataoff + blob
        if struct.unpack_from(">I", data, start)[0] != CSMAGIC_CODEDIRECTORY:
            continue
        (hash_offset, _, _, slots, limit) = struct.unpack_from(">IIIII", data, start + 16)
        hash_size, hash_type, _, page_shift = struct.unpack_from(">4B", data, start + 36)
        if hash_type not in HASHES:
            sys.exit(f"unknown hash type {hash_type} in the code directory")
        page = 1 << page_shift
        for slot in range(slots):
            chunk = data[slot * page:min((slot + 1) * page, limit)]
            at = start + hash_offset + slot * hash_size
            data[at:at + hash_size] = HASHES[hash_type](chunk).digest()[:hash_size]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    path, keep = sys.argv[1], sys.argv[2:]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    trie_at = signature_at = None
    for cmd, pos in load_commands(data):
        if cmd in (LC_DYLD_INFO, LC_DYLD_INFO_ONLY):
            trie_at = struct.unpack_from("<2I", data, pos + 40)
        elif cmd == LC_DYLD_EXPORTS_TRIE:
            trie_at = struct.unpack_from("<2I", data, pos + 8)
        elif cmd == LC_CODE_SIGNATURE:
            signature_at = struct.unpack_from("<I", data, pos + 8)[0]
    if trie_at is None:
        sys.exit("no export trie")
    offset, size = trie_at
    exports = read_trie(data[offset:offset + size])
    missing = [name for name in keep if name not in exports]
    if missing:
        sys.exit("not exported: " + " ".join(missing))
    trie = build_trie({name: exports[name] for name in keep})
    if len(trie) > size:
        sys.exit("the new export trie is larger than the old one")
    data[offset:offset + size] = trie + bytes(size - len(trie))
    if signature_at is not None:
        rehash_signature(data, signature_at)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(exports)} exports, kept {len(keep)}")


if __name__ == "__main__":
    main()
