// Generates src/text/char_tables.cpp, the property and case tables, from @unicode/unicode-5.1.0.
//
// Usage: node tools/gen_char_tables.mjs [output]   (default: src/text/char_tables.cpp)
//
// Reads the npm package from ../shared/data/unicode-5.1.0/ beside the repository, checks the
// counts the library's functions depend on and fails (exit 1) when any of them differs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tarball = path.resolve(
    repoRoot, '../shared/data/unicode-5.1.0/unicode-unicode-5.1.0-2.0.7.tgz');
const output = path.resolve(process.argv[2] ?? path.join(repoRoot, 'src/text/char_tables.cpp'));

const SLOT_COUNT = 51;
const EMPTY = 0xffff;

const failures = [];
function check(what, actual, expected) {
    if (actual !== expected) failures.push(`${what}: ${actual}, expected ${expected}`);
}

// Sorted, disjoint, maximal inclusive runs of a set of code points.
function toRanges(codePoints) {
    const sorted = [...new Set(codePoints)].sort((a, b) => a - b);
    const ranges = [];
    for (const c of sorted) {
        const last = ranges[ranges.length - 1];
        if (last && last[1] === c - 1) {
            last[1] = c;
        } else {
            ranges.push([c, c]);
        }
    }
    return ranges;
}

function span(first, last) {
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
}

function size(ranges) {
    return ranges.reduce((n, [a, b]) => n + b - a + 1, 0);
}

function hex(c) {
    return '0x' + c.toString(16).toUpperCase().padStart(4, '0');
}

// Parses "U+0041..U+005A, U+00AA" as written in the library's notes into ranges.
function parseList(text) {
    return text.split(',').map((item) => {
        const [a, b] = item.trim().split('..').map((s) => parseInt(s.slice(2), 16));
        return [a, b ?? a];
    });
}

// The slots the library's functions read; their contents are fixed, so check them whole.
const expectedSlots = {
    6: 'U+0020, U+00A0, U+1680, U+180E, U+2000..U+200A, U+202F, U+205F, U+3000',
    16: 'U+01C5, U+01C8, U+01CB, U+01F2, U+1F88..U+1F8F, U+1F98..U+1F9F, U+1FA8..U+1FAF, ' +
        'U+1FBC, U+1FCC, U+1FFC',
    20: 'U+002D, U+058A, U+05BE, U+1806, U+2010..U+2015, U+2E17, U+2E1A, U+301C, U+3030, ' +
        'U+30A0, U+FE31..U+FE32, U+FE58, U+FE63, U+FF0D',
    47: 'U+00AB, U+2018, U+201B..U+201C, U+201F, U+2039, U+2E02, U+2E04, U+2E09, U+2E0C, ' +
        'U+2E1C, U+2E20',
    48: 'U+00BB, U+2019, U+201D, U+203A, U+2E03, U+2E05, U+2E0A, U+2E0D, U+2E1D, U+2E21',
};
const expectedCodePoints = { 14: 1421, 15: 1748, 16: 31, 21: 72, 22: 71, 23: 315 };

async function main() {
    if (!fs.existsSync(tarball)) throw new Error(`missing ${tarball}`);
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'gen-char-tables-'));
    try {
        execFileSync('tar', ['-xzf', tarball, '-C', tmp]);
        await generate(path.join(tmp, 'package'));
    } finally {
        fs.rmSync(tmp, { recursive: true, force: true });
    }
}

async function generate(pkg) {
    const load = async (module) =>
        (await import(pathToFileURL(path.join(pkg, module, 'code-points.mjs')).href)).default;
    const category = (name) => load(`General_Category/${name}`);
    const bidi = (...names) => Promise.all(names.map((n) => load(`Bidi_Class/${n}`)))
        .then((lists) => lists.flat());

    // Case triples, by the section rules: which simple mappings a record has decides its section.
    const lower = await load('Simple_Case_Mapping/Lowercase');
    const upper = await load('Simple_Case_Mapping/Uppercase');
    const title = await load('Simple_Case_Mapping/Titlecase');
    const sections = [[], [], []];
    for (const code of new Set([...lower.keys(), ...upper.keys()])) {
        const lo = lower.get(code);
        const up = upper.get(code);
        if (up === undefined) {
            sections[0].push([code, lo, title.get(code) ?? code]);
        } else if (lo === undefined) {
            sections[1].push([code, up, title.get(code) ?? up]);
        } else {
            sections[2].push([code, up, lo]);
        }
    }
    for (const code of title.keys()) {
        if (!lower.has(code) && !upper.has(code)) {
            failures.push(`U+${hex(code).slice(2)} has only a titlecase mapping`);
        }
    }
    for (const s of sections) s.sort((a, b) => a[0] - b[0]);
    check('upper-section triples', sections[0].length, 1019);
    check('lower-section triples', sections[1].length, 1027);
    check('title-section triples', sections[2].length, 4);
    check('upper-section length', sections[0].length * 3, 3057);
    check('lower-section length', sections[1].length * 3, 3081);

    // Hangul syllables decompose algorithmically and are not part of the decomposition slot.
    // A canonical decomposition either expands under NFD or is a singleton, and singletons are
    // all in Full_Composition_Exclusion.
    const expands = await load('Binary_Property/Expands_On_NFD');
    const decomposable = [...expands, ...(await load('Binary_Property/Full_Composition_Exclusion'))]
        .filter((c) => c < 0xac00 || c > 0xd7a3);

    // Slot s: [label, code points] or null for a slot left empty.
    const slots = new Array(SLOT_COUNT).fill(null);
    const put = async (slot, label, codePoints) => {
        slots[slot] = [label, await codePoints];
    };
    await put(0, 'Mn', category('Nonspacing_Mark'));
    await put(1, 'Mc', category('Spacing_Mark'));
    await put(2, 'Me', category('Enclosing_Mark'));
    await put(3, 'Nd', category('Decimal_Number'));
    await put(4, 'Nl', category('Letter_Number'));
    await put(5, 'No', category('Other_Number'));
    await put(6, 'Zs', category('Space_Separator'));
    await put(7, 'Zl', category('Line_Separator'));
    await put(8, 'Zp', category('Paragraph_Separator'));
    await put(9, 'Cc', category('Control'));
    await put(10, 'Cf', category('Format'));
    // The supplementary planes stand for the surrogate units that encode them.
    await put(11, 'Cs (U+10000..U+10FFFF)', span(0x10000, 0x10ffff));
    await put(12, 'Co', category('Private_Use'));
    // Slot 13 (Cn) stays empty: IsWSpace's mask selects it.
    await put(14, 'Lu', category('Uppercase_Letter'));
    await put(15, 'Ll', category('Lowercase_Letter'));
    await put(16, 'Lt', category('Titlecase_Letter'));
    await put(17, 'Lm', category('Modifier_Letter'));
    await put(18, 'Lo (CJK blocks whole)',
              category('Other_Letter').then((c) => [...c, ...span(0x4e00, 0x9fff),
                                                    ...span(0xf900, 0xfaff)]));
    await put(19, 'Pc', category('Connector_Punctuation'));
    await put(20, 'Pd', category('Dash_Punctuation'));
    await put(21, 'Ps', category('Open_Punctuation'));
    await put(22, 'Pe', category('Close_Punctuation'));
    await put(23, 'Po', category('Other_Punctuation'));
    await put(24, 'Sm', category('Math_Symbol'));
    await put(25, 'Sc', category('Currency_Symbol'));
    await put(26, 'Sk', category('Modifier_Symbol'));
    await put(27, 'So', category('Other_Symbol'));
    await put(28, 'bidi L', bidi('Left_To_Right'));
    await put(29, 'bidi R', bidi('Right_To_Left'));
    await put(30, 'bidi EN', bidi('European_Number'));
    await put(31, 'bidi ES', bidi('European_Separator'));
    await put(32, 'bidi ET', bidi('European_Terminator'));
    await put(33, 'bidi AN', bidi('Arabic_Number'));
    await put(34, 'bidi CS', bidi('Common_Separator'));
    await put(35, 'bidi B', bidi('Paragraph_Separator'));
    await put(36, 'bidi S', bidi('Segment_Separator'));
    await put(37, 'bidi WS', bidi('White_Space'));
    // The classes without a slot of their own count as other neutrals.
    await put(38, 'bidi ON (with NSM, BN, LRE, LRO, RLE, RLO, PDF)',
              bidi('Other_Neutral', 'Nonspacing_Mark', 'Boundary_Neutral',
                   'Left_To_Right_Embedding', 'Left_To_Right_Override',
                   'Right_To_Left_Embedding', 'Right_To_Left_Override',
                   'Pop_Directional_Format'));
    await put(39, 'canonical decomposition', decomposable);
    await put(46, 'defined', load('Binary_Property/Assigned'));
    await put(47, 'Pi', category('Initial_Punctuation'));
    await put(48, 'Pf', category('Final_Punctuation'));
    await put(49, 'bidi AL', bidi('Arabic_Letter'));
    await put(50, 'case triple', sections.flat().map((t) => t[0]));

    const ranges = slots.map((s) => (s ? toRanges(s[1]) : []));
    for (const [slot, n] of Object.entries(expectedCodePoints)) {
        check(`${slots[slot][0]} code points`, size(ranges[slot]), n);
    }
    for (const [slot, list] of Object.entries(expectedSlots)) {
        check(`${slots[slot][0]} ranges`, JSON.stringify(ranges[slot]),
              JSON.stringify(parseList(list)));
    }
    check('case-triple code points', size(ranges[50]), 2050);

    const offsets = [];
    let total = 0;
    for (const r of ranges) {
        offsets.push(r.length ? total : EMPTY);
        total += r.length * 2;
    }
    offsets.push(total);
    if (total >= EMPTY) failures.push(`${total} range values do not fit 16-bit offsets`);

    if (failures.length) {
        throw new Error(['checks failed:', ...failures].join('\n  '));
    }
    fs.writeFileSync(output, render(slots, ranges, offsets, sections));
    console.log(`gen_char_tables: wrote ${path.relative(process.cwd(), output)} ` +
                `(${total / 2} ranges, ${sections.flat().length} case triples)`);
}

// Values in rows of `perRow` groups of `width` values, indented for the array body.
function rows(groups, perRow) {
    const lines = [];
    for (let i = 0; i < groups.length; i += perRow) {
        lines.push('    ' + groups.slice(i, i + perRow)
            .map((g) => g.map((v) => (hex(v) + ',').padEnd(9)).join('')).join('').trimEnd());
    }
    return lines;
}

function render(slots, ranges, offsets, sections) {
    const out = [];
    out.push('// Unicode 5.1.0 property and case tables. Generated by tools/gen_char_tables.mjs from');
    out.push('// @unicode/unicode-5.1.0; do not edit.');
    out.push('#include "text/char_tables.h"');
    out.push('');
    out.push('namespace torvid::pal {');
    out.push('');
    out.push('// clang-format off');
    out.push(`const std::uint32_t g_propertyCount = ${SLOT_COUNT};`);
    out.push('');
    out.push(`const std::uint16_t g_propertyOffsets[${SLOT_COUNT + 1}] = {`);
    offsets.forEach((o, s) => {
        const label = s < SLOT_COUNT ? `${s} ${slots[s] ? slots[s][0] : '(empty)'}` : 'end';
        out.push(`    ${(o === EMPTY ? '0xFFFF' : String(o)) + ','}`.padEnd(13) + `// ${label}`);
    });
    out.push('};');
    out.push('');
    out.push(`const std::uint32_t g_propertyRanges[${offsets[SLOT_COUNT]}] = {`);
    ranges.forEach((r, s) => {
        if (!r.length) return;
        out.push(`    // ${s} ${slots[s][0]}: ${r.length} range${r.length === 1 ? '' : 's'}`);
        out.push(...rows(r, 5));
    });
    out.push('};');
    out.push('');
    const size = sections.flat().length * 3;
    out.push(`const std::uint32_t g_caseMapSize = ${size};`);
    out.push(`const std::uint16_t g_caseSectionLengths[2] = {${sections[0].length * 3}, ` +
             `${sections[1].length * 3}};`);
    out.push('');
    out.push(`const std::uint32_t g_caseMap[${size}] = {`);
    const layouts = ['upper: (code, lower, title)', 'lower: (code, upper, title)',
                     'title: (code, upper, lower)'];
    sections.forEach((s, i) => {
        out.push(`    // ${layouts[i]}: ${s.length} triples`);
        out.push(...rows(s, 3));
    });
    out.push('};');
    out.push('// clang-format on');
    out.push('');
    out.push('}  // namespace torvid::pal');
    out.push('');
    return out.join('\n');
}

main().catch((e) => {
    console.error(`gen_char_tables: ${e.message}`);
    process.exit(1);
});
