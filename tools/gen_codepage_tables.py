#!/usr/bin/env python3
# Generates the code-page tables of the OS layer:
#   src/os/posix/codepage_tables.cpp      single-byte pages
#   src/os/posix/codepage_mb_tables.cpp   multi-byte pages
#
# Usage: tools/gen_codepage_tables.py [--data DIR] [--check]
#   --data DIR  the shared data folder (default: ../shared/data beside the repository)
#   --check     compare with the committed files instead of writing them (exit 1 on a difference)
#
# Windows' own pages (874, 932, 936, 949, 950, 1250-1258, 1361) come from the
# facts in DIR/windows-codepages/cpNNN.tsv: decoding as its D lines, encoding
# as its E lines (round trips only, no best fit), the default of its I line.
# The other pages come from glibc iconv. Single-byte pages are decoded one byte
# at a time (nothing composes); a byte glibc leaves undefined decodes to U+00xx
# of its own value, and that unit encodes back to it unless another byte holds
# it. Multi-byte glibc pages (EUC-JP, EUC-KR) decode every sequence glibc
# decodes to one unit, and encode a unit only where glibc's bytes decode back.
import argparse
import ctypes
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SINGLE_OUT = "src/os/posix/codepage_tables.cpp"
MULTI_OUT = "src/os/posix/codepage_mb_tables.cpp"

WINDOWS_SINGLE = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
WINDOWS_MULTI = [932, 936, 949, 950, 1361]

# Windows code page -> glibc charset.
GLIBC_SINGLE = [
    (437, "IBM437"), (737, "CP737"), (775, "IBM775"), (850, "IBM850"), (852, "IBM852"),
    (855, "IBM855"), (857, "IBM857"), (858, "IBM858"), (860, "IBM860"), (861, "IBM861"),
    (862, "IBM862"), (863, "IBM863"), (865, "IBM865"), (866, "IBM866"), (869, "IBM869"),
    (10000, "MACINTOSH"), (20866, "KOI8-R"), (21866, "KOI8-U"),
    (28591, "ISO-8859-1"), (28592, "ISO-8859-2"), (28593, "ISO-8859-3"), (28594, "ISO-8859-4"),
    (28595, "ISO-8859-5"), (28596, "ISO-8859-6"), (28597, "ISO-8859-7"), (28598, "ISO-8859-8"),
    (28599, "ISO-8859-9"), (28603, "ISO-8859-13"), (28605, "ISO-8859-15"),
]
# Table name, glibc charset, the code pages it serves, its lead bytes.
GLIBC_MULTI = [
    ("EucJp", "EUC-JP", [20932, 51932], [0x8E] + list(range(0xA1, 0xFF))),
    ("EucKr", "EUC-KR", [51949], list(range(0xA1, 0xFF))),
]

# ---- glibc iconv through ctypes ----

libc = ctypes.CDLL("libc.so.6", use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
libc.iconv_close.argtypes = [ctypes.c_void_p]
FAILED = ctypes.c_size_t(-1).value


class Iconv:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd is None or self.cd == FAILED:
            sys.exit(f"glibc has no converter from {frm} to {to}")
        self.dst = ctypes.create_string_buffer(64)

    def run(self, data):
        """The output bytes when iconv converts all of data (and flushes), else None."""
        libc.iconv(self.cd, None, None, None, None)
        src = ctypes.create_string_buffer(data, len(data))
        in_ptr, in_left = ctypes.c_void_p(ctypes.addressof(src)), ctypes.c_size_t(len(data))
        out_ptr, out_left = ctypes.c_void_p(ctypes.addressof(self.dst)), ctypes.c_size_t(64)
        args = [ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                ctypes.byref(out_left)]
        ok = libc.iconv(self.cd, *args) != FAILED and in_left.value == 0
        # Flush what a composing converter holds back.
        ok = ok and libc.iconv(self.cd, None, None, args[2], args[3]) != FAILED
        return self.dst.raw[: 64 - out_left.value] if ok else None


def units_of(raw):
    return [int.from_bytes(raw[i : i + 2], "little") for i in range(0, len(raw), 2)]


def glibc_single(charset):
    dec = Iconv("UTF-16LE", charset)
    table, patched = [], []
    for b in range(256):
        raw = dec.run(bytes([b]))
        if raw is None:
            table.append(b)
            patched.append(b)
            continue
        units = units_of(raw)
        if len(units) != 1:
            sys.exit(f"{charset} byte {b:#04x} decodes to {len(units)} units")
        table.append(units[0])
    genuine = [u for b, u in enumerate(table) if b not in patched]
    if len(set(genuine)) != len(genuine):
        sys.exit(f"{charset}: two bytes decode to the same unit")
    return table, patched


def single_encoder(table):
    """unit -> byte: the bytes that decode to another value first, then the own-value ones
    where the unit is still free (what the compile-time builder does)."""
    enc = {}
    for b, u in enumerate(table):
        if u != b:
            enc[u] = b
    for b, u in enumerate(table):
        if u == b and u not in enc:
            enc[u] = b
    return enc


def glibc_multi(charset):
    """decode: bytes -> unit; encode: unit -> bytes (round trips of glibc's encoder)."""
    dec = Iconv("UTF-16LE", charset)
    enc = Iconv(charset, "UTF-16LE")
    decode = {}

    def one_unit(seq):
        raw = dec.run(seq)
        if raw is None:
            return None
        units = units_of(raw)
        if len(units) != 1:
            sys.exit(f"{charset} {seq.hex()} decodes to {len(units)} units")
        return units[0]

    for b1 in range(256):
        u = one_unit(bytes([b1]))
        if u is not None:
            decode[bytes([b1])] = u
            continue
        for b2 in range(256):
            u = one_unit(bytes([b1, b2]))
            if u is not None:
                decode[bytes([b1, b2])] = u
            elif b1 == 0x8F and 0xA1 <= b2 <= 0xFE:
                for b3 in range(256):
                    u = one_unit(bytes([b1, b2, b3]))
                    if u is not None:
                        decode[bytes([b1, b2, b3])] = u
    encode = {}
    for u in sorted(set(decode.values())):
        raw = enc.run(u.to_bytes(2, "little"))
        if raw is not None and decode.get(raw) == u:
            encode[u] = raw
    return decode, encode


# ---- Windows' facts ----

# Facts of the data that are plainly wrong, put right here until the data is
# mended: 932's 9F E0 is U+6E38, a JIS X 0208 kanji (so glibc's and ICU's
# tables have it); the data decodes it to U+00FC, which 932 has nowhere
# else, and leaves U+6E38 without bytes.
CORRECTIONS = {932: {b"\x9f\xe0": 0x6E38}}


def read_windows(data, cp):
    path = os.path.join(data, "windows-codepages", f"cp{cp}.tsv")
    decode, encode, leads, info = {}, {}, set(), None
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "I":
                info = (int(fields[1]), int(fields[2], 16), int(fields[3], 16))
            elif fields[0] == "L":
                leads.update(range(int(fields[1], 16), int(fields[2], 16) + 1))
            elif fields[0] == "D":
                decode[bytes.fromhex(fields[1])] = int(fields[2], 16)
            elif fields[0] == "E":
                encode[int(fields[1], 16)] = bytes.fromhex(fields[2])
            else:
                sys.exit(f"{path}: unknown line {line!r}")
    for seq, u in CORRECTIONS.get(cp, {}).items():
        encode = {v: b for v, b in encode.items() if b != seq}
        decode[seq] = u
        encode[u] = seq
    for u, seq in encode.items():
        if decode.get(seq) != u:
            sys.exit(f"{path}: E {u:04X} {seq.hex()} does not decode back")
    # The L lines may list only some lead ranges: every first byte of a pair leads.
    leads.update(seq[0] for seq in decode if len(seq) == 2)
    return decode, encode, sorted(leads), info


# ---- Output ----


def hex_units(values, per_line=16, indent="    "):
    """A char16_t array body as a u"" literal, one line per per_line values."""
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + 'u"' + "".join(f"\\x{v:X}" for v in values[i : i + per_line]) + '"')
    return "\n".join(lines) if lines else indent + 'u""'


def byte_rows(values, per_line=16, indent="    "):
    return "\n".join(
        indent + ", ".join(f"{v}" for v in values[i : i + per_line]) + ","
        for i in range(0, len(values), per_line)
    )


SINGLE_PROLOGUE = """\
#include <cstddef>

#include "os/posix/codepage_engines.h"

namespace os::detail {

namespace {

// The encoder of a page, built at compile time from its decode table:
// blocks[blockOf[u >> 8]][u & 0xFF] is the byte of unit u; block 0 maps
// nothing, so 0 there means "not in the page" for any u other than U+0000.
template <std::size_t N>
struct Encoder {
    std::uint8_t blockOf[256] = {};
    std::uint8_t blocks[N][256] = {};
};

constexpr std::size_t BlockCount(const char16_t (&toWide)[256]) {
    bool used[256] = {};
    std::size_t n = 1;
    for (char16_t u : toWide) {
        if (!used[u >> 8]) ++n;
        used[u >> 8] = true;
    }
    return n;
}

// A byte that decodes to another value holds its unit; a byte that decodes to
// its own value (an undefined byte of the charset among them) holds it only
// when no other byte does.
template <std::size_t N>
constexpr Encoder<N> BuildEncoder(const char16_t (&toWide)[256]) {
    Encoder<N> e{};
    std::uint8_t next = 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < 256; ++b) {
            unsigned u = toWide[b];
            if ((u == static_cast<unsigned>(b)) != (pass == 1)) continue;
            if (e.blockOf[u >> 8] == 0) e.blockOf[u >> 8] = next++;
            std::uint8_t& slot = e.blocks[e.blockOf[u >> 8]][u & 0xFF];
            if (slot == 0) slot = static_cast<std::uint8_t>(b);
        }
    }
    return e;
}

"""

SINGLE_EPILOGUE = """\
}  // namespace

const SingleBytePage* FindSingleBytePage(std::uint32_t codePage) {
    switch (codePage) {
CASES    }
    return nullptr;
}

}  // namespace os::detail
"""


def switch_cases(code_pages, table):
    return "".join(
        f"        case {cp}:\n            return &{table}[{i}];\n" for i, cp in enumerate(code_pages)
    )


def wrap_list(prefix, items, width=90):
    out, line = [], prefix
    for item in items:
        if len(line) + len(item) + 1 > width:
            out.append(line + "\n")
            line = "//" + " " * (len(prefix) - 2)
        line += " " + item
    out.append(line + "\n")
    return out


def gen_single(data):
    head = [
        "// Single-byte code-page tables, generated by tools/gen_codepage_tables.py.\n",
        "//\n",
        "// Do not edit; rerun the generator. Windows' own tables: "
        + ", ".join(map(str, WINDOWS_SINGLE)) + ".\n",
        "// The others come from glibc iconv; the bytes it leaves undefined decode to\n",
        "// U+00xx of their own value:\n",
    ]
    pages = []  # (code page, table)
    for cp in WINDOWS_SINGLE:
        decode, encode, leads, info = read_windows(data, cp)
        if info[0] != 1 or leads or len(decode) != 256:
            sys.exit(f"cp{cp}: not a single-byte page")
        table = [decode[bytes([b])] for b in range(256)]
        if single_encoder(table) != {u: seq[0] for u, seq in encode.items()}:
            sys.exit(f"cp{cp}: the E lines are not what the encoder builds from the D lines")
        pages.append((cp, table))
    for cp, charset in GLIBC_SINGLE:
        table, patched = glibc_single(charset)
        if patched:
            head.extend(wrap_list(f"//   {cp} ({charset}):", [f"{b:02X}" for b in patched]))
        pages.append((cp, table))
    body = []
    for cp, table in sorted(pages):
        if table[:128] != list(range(128)):
            sys.exit(f"{cp}: 0x00..0x7F are not ASCII (the encoder relies on it)")
        body.append(f"constexpr char16_t kToWide{cp}[256] = {{\n")
        for row in range(0, 256, 8):
            body.append("    " + ", ".join(f"0x{u:04X}" for u in table[row : row + 8]) + ",\n")
        body.append("};\n")
        body.append(
            f"constexpr auto kFromWide{cp} = BuildEncoder<BlockCount(kToWide{cp})>(kToWide{cp});\n\n"
        )
    body.append("constexpr SingleBytePage kPages[] = {\n")
    for cp, table in sorted(pages):
        e = f"kFromWide{cp}"
        enc = single_encoder(table)
        latin1 = all(enc.get(u) == u for u in range(0xA0, 0x100))
        body.append(f"    {{{cp}, kToWide{cp}, {e}.blockOf, {e}.blocks, {'true' if latin1 else 'false'}}},\n")
    body.append("};\n// clang-format on\n\n")
    cases = switch_cases([cp for cp, _ in sorted(pages)], "kPages")
    return ("".join(head) + SINGLE_PROLOGUE + "// clang-format off\n" + "".join(body)
            + SINGLE_EPILOGUE.replace("CASES", cases))


MULTI_PROLOGUE = """\
#include "os/posix/codepage_engines.h"

namespace os::detail {

namespace {

// clang-format off
"""

MULTI_EPILOGUE = """\
// clang-format on

}  // namespace

const MultiBytePage* FindMultiBytePage(std::uint32_t codePage) {
    switch (codePage) {
CASES    }
    return nullptr;
}

}  // namespace os::detail
"""

INVALID_BYTE = 0xFF  # the lead-of value of a byte that decodes to nothing alone
PREFIX_BYTE = 0xFE   # the lead-of value of EUC-JP's 8F, which starts three bytes
NO_CODE = 0xFFFF     # the encoder's code of a unit the page lacks


def build_multi(name, decode, encode, valid_trails, default_byte, default_unit, leads=()):
    """The C++ tables of one multi-byte page, and their size in bytes. leads: lead bytes
    besides those of the pairs (one shared empty block serves those without any)."""
    pairs = {}   # lead -> {trail: unit}
    triples = {}  # second byte -> {third: unit}
    single = [0] * 256
    lead_of = [INVALID_BYTE] * 256
    for seq, u in decode.items():
        if len(seq) == 1:
            single[seq[0]] = u
            lead_of[seq[0]] = 0
        elif len(seq) == 2:
            pairs.setdefault(seq[0], {})[seq[1]] = u
        else:
            assert seq[0] == 0x8F
            triples.setdefault(seq[1], {})[seq[2]] = u
    for b in range(256):
        if lead_of[b] == 0 and b in pairs:
            sys.exit(f"{name}: byte {b:02X} is both a character and a lead byte")
    trails = [t for block in list(pairs.values()) + list(triples.values()) for t in block]
    trail_lo, trail_hi = min(trails), max(trails)
    span = trail_hi - trail_lo + 1
    blocks = []
    for lead in sorted(pairs):
        blocks.append([pairs[lead].get(t, 0) for t in range(trail_lo, trail_hi + 1)])
        lead_of[lead] = len(blocks)
    for lead in sorted(set(leads) - set(pairs)):
        if lead_of[lead] == 0:
            sys.exit(f"{name}: byte {lead:02X} is both a character and a lead byte")
        if len(blocks) == 0 or any(blocks[-1]):
            blocks.append([0] * span)
        lead_of[lead] = len(blocks)
    third_of = [0] * 256
    for second in sorted(triples):
        blocks.append([triples[second].get(t, 0) for t in range(trail_lo, trail_hi + 1)])
        third_of[second] = len(blocks)
    if triples:
        lead_of[0x8F] = PREFIX_BYTE
    if len(blocks) >= PREFIX_BYTE:
        sys.exit(f"{name}: too many lead blocks")
    for seq, u in decode.items():
        if u == 0 and seq != b"\0":
            sys.exit(f"{name}: {seq.hex()} decodes to U+0000")

    # The encoder's codes hold the bytes in memory order, first byte lowest:
    # one byte (below 0x100), two (trail << 8 | lead; every trail byte is
    # above 0) and, in EUC-JP, three (8F, then (third & 0x7F) << 8 | second;
    # every EUC-JP pair's trail byte has its top bit set). FFFF: not in the page.
    def code_of(seq):
        if len(seq) == 1:
            return seq[0]
        if len(seq) == 2:
            return seq[1] << 8 | seq[0]
        assert seq[2] & 0x80
        return (seq[2] & 0x7F) << 8 | seq[1]

    for u, seq in encode.items():
        if len(seq) == 2 and (seq[0] == 0xFF and seq[1] == 0xFF or seq[1] == 0):
            sys.exit(f"{name}: a pair's code would read as none or as one byte")
        if len(seq) == 2 and triples and not (seq[1] & 0x80):
            sys.exit(f"{name}: a pair's code would read as three bytes")
    block_of = [0] * 256
    enc_blocks = [[NO_CODE] * 256]
    for high in sorted({u >> 8 for u in encode}):
        block = [NO_CODE] * 256
        for low in range(256):
            seq = encode.get(high << 8 | low)
            if seq is not None:
                block[low] = code_of(seq)
        block_of[high] = len(enc_blocks)
        enc_blocks.append(block)
    for u in range(0x80):
        if decode.get(bytes([u])) != u or encode.get(u) != bytes([u]) or u in pairs:
            sys.exit(f"{name}: {u:02X} is not ASCII both ways (the engine relies on it)")

    valid = [1 if t in valid_trails else 0 for t in range(256)]
    out = []
    out.append(f"constexpr char16_t kSingle{name}[] =\n{hex_units(single)};\n")
    out.append(f"constexpr std::uint8_t kLeadOf{name}[256] = {{\n{byte_rows(lead_of)}\n}};\n")
    if triples:
        out.append(f"constexpr std::uint8_t kThirdOf{name}[256] = {{\n{byte_rows(third_of)}\n}};\n")
    out.append(f"constexpr std::uint8_t kValidTrail{name}[256] = {{\n{byte_rows(valid, 32)}\n}};\n")
    flat = [u for block in blocks for u in block]
    out.append(f"constexpr char16_t kPairs{name}[] =\n{hex_units(flat)};\n")
    if len(enc_blocks) > 256:
        sys.exit(f"{name}: too many encode blocks")
    out.append(f"constexpr std::uint8_t kEncodeBlockOf{name}[256] = {{\n{byte_rows(block_of)}\n}};\n")
    flat = [c for block in enc_blocks for c in block]
    out.append(f"constexpr char16_t kEncode{name}[] =\n{hex_units(flat)};\n\n")
    size = 2 * 256 + 256 * (3 if triples else 2) + 2 * len(blocks) * span + 256 + 512 * len(enc_blocks)
    fields = (f"kSingle{name}, kLeadOf{name}, {f'kThirdOf{name}' if triples else 'nullptr'}, "
              f"kValidTrail{name}, kPairs{name}, 0x{trail_lo:02X}, {span}, kEncodeBlockOf{name}, "
              f"kEncode{name}, '\\x{default_byte:02X}', u'\\x{default_unit:04X}'")
    return "".join(out), fields, size


def gen_multi(data):
    head = [
        "// Multi-byte code-page tables, generated by tools/gen_codepage_tables.py.\n",
        "//\n",
        "// Do not edit; rerun the generator. Windows' own tables: "
        + ", ".join(map(str, WINDOWS_MULTI)) + " (932 9F E0 put right to U+6E38);\n",
        "// from glibc iconv: " + ", ".join(f"{c} ({', '.join(map(str, cps))})" for _, c, cps, _ in GLIBC_MULTI)
        + ".\n",
        "// Per page: the unit of each single byte; per byte 0 (a character), 255 (no\n",
        "// character), 254 (EUC-JP's 8F) or the block of its trail bytes; the trail\n",
        "// bytes that make an unmapped pair one character; the trail blocks (0: no\n",
        "// character); the encoder's blocks by unit >> 8 (block 0 maps nothing), whose\n",
        "// codes hold the bytes first byte lowest (FFFF: none).\n",
    ]
    body, rows, total = [], [], 0
    for cp in WINDOWS_MULTI:
        decode, encode, leads, info = read_windows(data, cp)
        if info[0] != 2:
            sys.exit(f"cp{cp}: not a double-byte page")
        for lead in leads:
            if bytes([lead]) in decode:
                sys.exit(f"cp{cp}: lead byte {lead:02X} decodes alone")
        trails = {seq[1] for seq in decode if len(seq) == 2}
        text, fields, size = build_multi(str(cp), decode, encode, trails, info[1], info[2])
        body.append(text)
        rows.append((cp, f"    {{{cp}, {fields}}},\n"))
        total += size
    for name, charset, cps, leads in GLIBC_MULTI:
        decode, encode = glibc_multi(charset)
        trails = set(range(0xA1, 0xFF))
        text, fields, size = build_multi(name, decode, encode, trails, 0x3F, 0x3F, leads)
        body.append(text)
        for cp in cps:
            rows.append((cp, f"    {{{cp}, {fields}}},\n"))
        total += size
    gen_multi.size = total
    table = ["constexpr MultiBytePage kMultiBytePages[] = {\n"]
    table.extend(row for _, row in sorted(rows))
    table.append("};\n")
    cases = switch_cases([cp for cp, _ in sorted(rows)], "kMultiBytePages")
    return ("".join(head) + MULTI_PROLOGUE + "".join(body) + "".join(table)
            + MULTI_EPILOGUE.replace("CASES", cases))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=os.path.join(ROOT, "..", "shared", "data"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.data, "windows-codepages")):
        sys.exit(f"no {os.path.join(args.data, 'windows-codepages')}")
    outputs = {SINGLE_OUT: gen_single(args.data), MULTI_OUT: gen_multi(args.data)}
    differ = False
    for rel, text in outputs.items():
        path = os.path.join(ROOT, rel)
        if args.check:
            with open(path, encoding="ascii") as f:
                if f.read() != text:
                    print(f"{rel} differs from the generator's output; rerun {sys.argv[0]}",
                          file=sys.stderr)
                    differ = True
        else:
            with open(path, "w", encoding="ascii") as f:
                f.write(text)
    if not args.check:
        print(f"multi-byte tables: {gen_multi.size} bytes", file=sys.stderr)
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
