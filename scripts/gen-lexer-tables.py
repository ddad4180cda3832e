#!/usr/bin/python3
"""Generate the lexer's word tables (C++) from the TSV files in src/lexer/tables/.

    /usr/bin/python3 scripts/gen-lexer-tables.py          # rewrite src/lexer/generated/
    /usr/bin/python3 scripts/gen-lexer-tables.py --check  # fail when the output is stale

The output is committed, so a build needs no Python. Every table gets its
words, their lengths, its flag column and its hash buckets: for each hash value
0..largest hash the ascending list of word IDs whose hash is that value.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..'))
TABLES = os.path.join(ROOT, 'src', 'lexer', 'tables')
OUTDIR = os.path.join(ROOT, 'src', 'lexer', 'generated')

MARKUP_DIALECTS = 9          # 0-8; XML (9) has no word data
CSS_NUMBER_CLASSES = {'negint': 21, 'posint': 22, 'negnum': 23, 'posnum': 24, 'negpct': 25,
                      'pospct': 26, 'neglen': 27, 'poslen': 28, 'time': 29, 'freq': 30, 'angle': 31}
CSS_PROP_FLAGS = {'list': 16, 'colour': 18, 'string': 19, 'freeident': 20}
CSS_VERSIONS = {'1': 0, '2.1': 1}
PHP_VERSIONS = {'4': 0, '5': 1}
PHP_KINDS = {'keyword': 1, 'function': 8}


class DataError(Exception):
    pass


def read_tsv(name, columns):
    rows = []
    path = os.path.join(TABLES, name)
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if len(cells) != columns:
                raise DataError('%s:%d: expected %d columns, got %d' % (name, n, columns, len(cells)))
            rows.append(cells)
    return rows


def indexed(name, columns):
    """Rows whose first column is the 0-based row index (the word ID)."""
    rows = read_tsv(name, columns)
    for i, r in enumerate(rows):
        if int(r[0]) != i:
            raise DataError('%s: row %d has ID %s' % (name, i, r[0]))
    return rows


def weight(c):
    o = ord(c)
    if 'a' <= c <= 'z':
        return o - ord('a') + 1
    if 'A' <= c <= 'Z':
        return o - ord('A') + 1
    if '0' <= c <= '9':
        return o - ord('0') + 27
    return {'_': 37, '-': 38, ':': 39}.get(c, 0)


def word_hash(w):
    return sum(weight(c) for c in w)


def ident(prefix, word):
    name = re.sub(r'[^A-Za-z0-9_]', '_', word).strip('_')
    name = re.sub(r'__+', '_', name)
    return prefix + '_' + name


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


class Table:
    def __init__(self, cname, words, fold_case):
        self.cname = cname
        self.words = words
        keys = [w.upper() if fold_case else w for w in words]
        if len(set(keys)) != len(keys) and cname != 'PhpWord':
            raise DataError('%s: duplicate words' % cname)
        if any(not w.isascii() or len(w) > 255 for w in words):
            raise DataError('%s: words must be ASCII, at most 255 bytes' % cname)
        self.hashes = [word_hash(w) for w in words]
        self.max_hash = max(self.hashes)
        self.buckets = [[] for _ in range(self.max_hash + 1)]
        for i, h in enumerate(self.hashes):
            self.buckets[h].append(i)

    def emit(self, out, word_array):
        c = self.cname
        out.append('const uint8_t %sLengths[%d] = {%s};' %
                   (c, len(self.words), wrap(', '.join(str(len(w)) for w in self.words))))
        starts = [0]
        for b in self.buckets:
            starts.append(starts[-1] + len(b))
        ids = [i for b in self.buckets for i in b]
        out.append('static const uint16_t %sBucketStart[%d] = {%s};' %
                   (c, len(starts), wrap(', '.join(map(str, starts)))))
        out.append('static const uint16_t %sBucketIds[%d] = {%s};' %
                   (c, len(ids), wrap(', '.join(map(str, ids)))))
        out.append('const WebLexWordTable %sTable = {%s, %sLengths, %d, %d, %sBucketStart, %sBucketIds};' %
                   (c, word_array, c, len(self.words), self.max_hash, c, c))
        out.append('')


def wrap(text, width=100):
    lines, cur = [], ''
    for item in text.split(', '):
        if cur and len(cur) + len(item) + 2 > width:
            lines.append(cur + ',')
            cur = item
        else:
            cur = cur + ', ' + item if cur else item
    lines.append(cur)
    return '\n    ' + '\n    '.join(lines) + '\n'


def words_array(out, cname, words, decl='const char* const'):
    out.append('%s %s[%d] = {%s};' % (decl, cname, len(words), wrap(', '.join(cstr(w) for w in words))))


def bitset_words(ids, nwords=4):
    v = [0] * nwords
    for i in ids:
        v[i // 32] |= 1 << (i % 32)
    return v


def hex32(v):
    return '0x%08X' % v


def dialect_list(text, limit):
    ds = [int(x) for x in text.split()]
    if any(d < 0 or d >= limit for d in ds):
        raise DataError('dialect out of range: ' + text)
    return ds


def build():
    # ------------------------------------------------------------ markup
    tags = indexed('ml_tags.tsv', 4)
    tag_names = [r[1] for r in tags]
    tag_id = {n: i for i, n in enumerate(tag_names)}
    if tag_names != sorted(tag_names):
        raise DataError('ml_tags.tsv: tags must be in ascending byte order')
    tag_data = []
    for r in tags:
        v = 0
        for d in dialect_list(r[2], MARKUP_DIALECTS):
            v |= 1 << d
        for f in r[3].split():
            if f == '-':
                continue
            v |= 1 << {'P': 29, 'N': 30, 'E': 31}[f]
        tag_data.append(v)

    attrs = indexed('ml_attrs.tsv', 2)
    attr_names = [r[1] for r in attrs]
    attr_id = {n: i for i, n in enumerate(attr_names)}
    if attr_names != sorted(attr_names):
        raise DataError('ml_attrs.tsv: attributes must be in ascending byte order')
    attr_sets = [[set() for _ in range(MARKUP_DIALECTS)] for _ in attrs]
    seen = set()
    for name in ('ml_attr_sets_dtd.tsv', 'ml_attr_sets_manual.tsv'):
        for dl, tag, names in read_tsv(name, 3):
            if tag not in tag_id:
                raise DataError('%s: unknown tag %s' % (name, tag))
            t = tag_id[tag]
            for d in dialect_list(dl, MARKUP_DIALECTS):
                if (d, t) in seen:
                    raise DataError('%s: tag %s listed twice for dialect %d' % (name, tag, d))
                seen.add((d, t))
                if not tag_data[t] >> d & 1:
                    raise DataError('%s: tag %s is not defined in dialect %d' % (name, tag, d))
                for a in names.split():
                    if a not in attr_id:
                        raise DataError('%s: unknown attribute %s' % (name, a))
                    attr_sets[attr_id[a]][d].add(t)

    ents = indexed('ml_entities.tsv', 3)
    ent_names = [r[1] for r in ents]
    ent_data = []
    for r in ents:
        v = 0
        for d in dialect_list(r[2], MARKUP_DIALECTS):
            v |= 1 << d
        ent_data.append(v)

    # ------------------------------------------------------------ css
    props = indexed('css_props.tsv', 4)
    prop_names = [r[1] for r in props]
    prop_id = {n: i for i, n in enumerate(prop_names)}
    prop_data = []
    for r in props:
        v = 0
        for ver in r[2].split():
            v |= 1 << CSS_VERSIONS[ver]
        for f in r[3].split():
            if f == '-':
                continue
            bit = CSS_PROP_FLAGS.get(f, CSS_NUMBER_CLASSES.get(f))
            if bit is None:
                raise DataError('css_props.tsv: unknown flag ' + f)
            v |= 1 << bit
        prop_data.append(v)

    groups = {}
    for g, names in read_tsv('css_prop_groups.tsv', 2):
        groups[g] = []
        for n in names.split():
            if n not in prop_id:
                raise DataError('css_prop_groups.tsv: unknown property ' + n)
            groups[g].append(prop_id[n])
    groups['all'] = list(range(len(props)))

    vals = indexed('css_values.tsv', 3)
    val_names = [r[1] for r in vals]
    val_id = {n: i for i, n in enumerate(val_names)}

    def props_of(cell):
        if cell == '-':
            return set()
        out = set()
        for item in cell.split():
            if item.startswith('@'):
                if item[1:] not in groups:
                    raise DataError('css_value_sets.tsv: unknown group ' + item)
                out |= set(groups[item[1:]])
            elif item in prop_id:
                out.add(prop_id[item])
            else:
                raise DataError('css_value_sets.tsv: unknown property ' + item)
        return out

    val_sets = [None] * len(vals)
    for names, c21, c1 in read_tsv('css_value_sets.tsv', 3):
        s21 = props_of(c21)
        s1 = s21 if c1 == '=' else props_of(c1)
        for n in names.split():
            if n not in val_id:
                raise DataError('css_value_sets.tsv: unknown value ' + n)
            if val_sets[val_id[n]] is not None:
                raise DataError('css_value_sets.tsv: value %s listed twice' % n)
            val_sets[val_id[n]] = (set(s1), set(s21))
    missing = [val_names[i] for i, s in enumerate(val_sets) if s is None]
    if missing:
        raise DataError('css_value_sets.tsv: values without sets: ' + ' '.join(missing))
    for r in vals:
        if r[2] == '1':
            for s in val_sets[int(r[0])]:
                s.add(127)

    specials = indexed('css_special.tsv', 3)
    special_data = []
    for r in specials:
        v = 0
        for b in r[2].split():
            if b != '-':
                v |= 1 << int(b)
        special_data.append(v)

    # ------------------------------------------------------------ javascript
    es = indexed('es_words.tsv', 2)

    # ------------------------------------------------------------ php
    php = indexed('php_words.tsv', 5)
    php_data = []
    for r in php:
        v = PHP_KINDS[r[2]]
        for ver in r[3].split():
            v |= 1 << (16 + PHP_VERSIONS[ver])
        follows = int(r[4])
        if follows not in (0, 1, 3) or (follows and r[2] != 'keyword'):
            raise DataError('php_words.tsv: bad follows value in row ' + r[0])
        v |= follows << 30
        php_data.append(v)
    kw_end = next(i for i, r in enumerate(php) if r[2] != 'keyword')
    if any(r[2] == 'keyword' for r in php[kw_end:]):
        raise DataError('php_words.tsv: keywords must come before the functions')
    func_keys = [r[1].upper() for r in php[kw_end:]]
    if len(set(func_keys)) != len(func_keys):
        raise DataError('php_words.tsv: two functions differ only in case')
    symbols = indexed('php_symbols.tsv', 2)

    # ------------------------------------------------------------ tables
    tables = {
        'MLTag': Table('MLTag', tag_names, fold_case=True),
        'MLAttr': Table('MLAttr', attr_names, fold_case=False),
        'MLEntity': Table('MLEntity', ent_names, fold_case=False),
        'CssProp': Table('CssProp', prop_names, fold_case=True),
        'CssVal': Table('CssVal', val_names, fold_case=True),
        'CssSpecial': Table('CssSpecial', [r[1] for r in specials], fold_case=True),
        'EsWord': Table('EsWord', [r[1] for r in es], fold_case=True),
        'PhpWord': Table('PhpWord', [r[1] for r in php], fold_case=True),
    }

    # ------------------------------------------------------------ header: IDs
    h = [GENERATED_NOTE, '#pragma once', '', '#include <string_view>', '', 'namespace kx::lexer {', '']
    h.append('inline constexpr int MLTagCount = %d;' % len(tags))
    h.append('inline constexpr int MLAttrCount = %d;' % len(attrs))
    h.append('inline constexpr int MLEntityCount = %d;' % len(ents))
    h.append('inline constexpr int CssPropCount = %d;' % len(props))
    h.append('inline constexpr int CssValCount = %d;' % len(vals))
    h.append('inline constexpr int CssSpecialCount = %d;' % len(specials))
    h.append('inline constexpr int EsWordCount = %d;' % len(es))
    h.append('inline constexpr int PhpWordCount = %d;' % len(php))
    h.append('inline constexpr int PhpKeywordCount = %d;' % kw_end)
    h.append('inline constexpr int PhpSymbolCount = %d;' % len(symbols))
    h.append('')

    def enum(name, prefix, words):
        idents = [ident(prefix, w) for w in words]
        if len(set(idents)) != len(idents):
            raise DataError('%s: two words give the same identifier' % name)
        h.append('enum %s : int {' % name)
        for i, n in enumerate(idents):
            h.append('    %s = %d,' % (n, i))
        h.append('};')
        h.append('')

    enum('MLTagId', 'MLTag', tag_names)
    enum('MLAttrId', 'MLAttr', attr_names)
    enum('CssPropId', 'CssProp', prop_names)
    enum('CssValId', 'CssVal', val_names)
    enum('CssSpecialId', 'CssSpecial', [r[1] for r in specials])
    enum('EsWordId', 'EsWord', [r[1] for r in es])
    enum('PhpKeywordId', 'PhpKw', [r[1] for r in php[:kw_end]])
    h.append('// Operator texts by symbol ID.')
    h.append('inline constexpr std::string_view PhpSymbolTexts[PhpSymbolCount] = {%s};' %
             wrap(', '.join(cstr(r[1]) for r in symbols)))
    h.append('')
    h.append('// Symbol ID of an operator text, -1 for anything else; usable at compile time.')
    h.append('constexpr int PhpSymbolId(std::string_view text)')
    h.append('{')
    h.append('    for (int i = 0; i < PhpSymbolCount; ++i)')
    h.append('        if (PhpSymbolTexts[i] == text)')
    h.append('            return i;')
    h.append('    return -1;')
    h.append('}')
    h.append('')
    h.append('} // namespace kx::lexer')
    header = '\n'.join(h) + '\n'

    # ------------------------------------------------------------ data
    c = [GENERATED_NOTE, '#include "lexer/webLexWords.h"', '', 'namespace kx::lexer {', '']
    c.append('const uint8_t HashWeights[256] = {%s};' % wrap(', '.join(str(weight(chr(b))) for b in range(256))))
    c.append('const uint32_t UpperCaseTable[256] = {%s};' %
             wrap(', '.join(str(b - 32 if ord('a') <= b <= ord('z') else b) for b in range(256))))
    c.append('const uint32_t SameCaseTable[256] = {%s};' % wrap(', '.join(str(b) for b in range(256))))
    c.append('')
    words_array(c, 'MLTags', tag_names)
    c.append('const uint32_t MLTagData[%d] = {%s};' % (len(tags), wrap(', '.join(map(hex32, tag_data)))))
    c.append('')
    words_array(c, 'MLAttrs', attr_names)
    c.append('// Per attribute and dialect 0-8: the set of tag IDs it is defined on.')
    c.append('const uint32_t MLAttrSets[%d][%d][4] = {' % (len(attrs), MARKUP_DIALECTS))
    for a, name in enumerate(attr_names):
        parts = ['{%s}' % ', '.join(map(hex32, bitset_words(attr_sets[a][d])))
                 for d in range(MARKUP_DIALECTS)]
        c.append('    // %d %s' % (a, name))
        c.append('    {%s},' % ',\n     '.join(parts))
    c.append('};')
    c.append('')
    words_array(c, 'MLEntities', ent_names)
    c.append('const uint32_t MLEntityData[%d] = {%s};' % (len(ents), wrap(', '.join(map(hex32, ent_data)))))
    c.append('')
    words_array(c, 'CssProps', prop_names)
    c.append('const uint32_t CssPropData[%d] = {%s};' % (len(props), wrap(', '.join(map(hex32, prop_data)))))
    c.append('')
    words_array(c, 'CssVals', val_names)
    c.append('// Per value: [CSS 1, CSS 2.1] sets of property IDs; bit 127 marks a function name.')
    c.append('const uint32_t CssValSets[%d][2][4] = {' % len(vals))
    for i, name in enumerate(val_names):
        s1, s21 = val_sets[i]
        c.append('    {{%s}, {%s}}, // %d %s' % (', '.join(map(hex32, bitset_words(s1))),
                                                  ', '.join(map(hex32, bitset_words(s21))), i, name))
    c.append('};')
    c.append('')
    words_array(c, 'CssSpecials', [r[1] for r in specials])
    c.append('const uint32_t CssSpecialData[%d] = {%s};' %
             (len(specials), wrap(', '.join(map(hex32, special_data)))))
    c.append('')
    words_array(c, 'EsWords', [r[1] for r in es])
    words_array(c, 'PhpWords', [r[1] for r in php])
    c.append('const uint32_t PhpWordData[%d] = {%s};' % (len(php), wrap(', '.join(map(hex32, php_data)))))
    c.append('')
    arrays = {'MLTag': 'MLTags', 'MLAttr': 'MLAttrs', 'MLEntity': 'MLEntities', 'CssProp': 'CssProps',
              'CssVal': 'CssVals', 'CssSpecial': 'CssSpecials', 'EsWord': 'EsWords', 'PhpWord': 'PhpWords'}
    for key, t in tables.items():
        t.emit(c, arrays[key])
    c.append('} // namespace kx::lexer')
    data = '\n'.join(c) + '\n'
    return {'webLexWordIds.h': header, 'webLexWordData.cpp': data}


GENERATED_NOTE = '// Generated by scripts/gen-lexer-tables.py from src/lexer/tables/*.tsv; do not edit.\n'


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', action='store_true', help='compare with the committed output instead of writing')
    args = ap.parse_args()
    try:
        files = build()
    except DataError as e:
        print('gen-lexer-tables: ' + str(e), file=sys.stderr)
        return 2
    stale = []
    for name, text in files.items():
        path = os.path.join(OUTDIR, name)
        old = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if old == text:
            continue
        if args.check:
            stale.append(name)
        else:
            os.makedirs(OUTDIR, exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            print('wrote', path)
    if stale:
        print('gen-lexer-tables: out of date: ' + ', '.join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
