#!/usr/bin/python3
"""Compares where kestrix-lex --class phpcli and PHP's own tokenizer put the
beginnings and ends of comments, doc comments, strings (quoted, backtick,
heredoc), variables, inline HTML and open/close tags.

Both sides are reduced to byte spans (kind, start, end); the PHP side comes
from php-token-spans.php. Differences inside syntax that PHP 5 lacks
(attributes, flexible heredoc endings) are counted apart, as are the forms the
lexer deliberately treats otherwise (quoted heredoc labels, a heredoc name
right after an embedded variable). Exit status 0 when
no other difference remains, 1 otherwise, 2 on a usage or tool error.

usage: compare-php-tokens.py --lexer PATH [--php PATH] [--details FILE]
                             [--short-open-tag 0|1] [-j N] FILE_OR_DIR...
"""

import argparse
import collections
import concurrent.futures
import difflib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOKEN_RE = re.compile(r'^(\d+):(\d+) (\d+) (\d+) "(.*)"(?: id=(-?\d+))?$')
RANGE_RE = re.compile(r'^(\d+) range 0x([0-9A-F]{8})$')
IDENT_START = re.compile(rb'[A-Za-z_\x7f-\xff]')
VAR_IN_STRING = re.compile(r'^\{?\$[A-Za-z_\u007f-\uffff][A-Za-z0-9_\u007f-\uffff]*')

# Token kinds of the lexer.
K_TAG, K_INLINE, K_KEYWORD, K_VARIABLE = 5, 37, 39, 41
K_STRING, K_SPECIAL, K_COMMENT, K_DOC, K_DOCTAG, K_SYMBOL, K_ERROR = 43, 44, 45, 47, 48, 49, 51
ID_DOLLAR, ID_LONG_TAG, ID_ECHO_TAG, ID_HEREDOC_START, ID_HEREDOC_END = -2, -4, -5, -6, -7

# PHP ranges kept in the range word (bits 23-25, bit 26 for heredoc bodies).
RANGE_MODE = {0: 'code', 1: 'code', 2: 'comment', 3: 'doc', 4: 'dq', 5: 'sq', 6: 'bt', 7: 'hd'}
QUOTE = {'sq': "'", 'dq': '"', 'bt': '`'}

# Differences in these stretches come from syntax newer than PHP 5.
NEWER_SYNTAX = {'php8-attribute', 'php73-flexible-heredoc'}


def mode_of_range(word):
    if (word >> 29) < 3:
        return 'outside'
    if (word >> 26) & 1:
        return 'hd'
    return RANGE_MODE[(word >> 23) & 7]


def unescape(s):
    return s.replace('\\t', '\t').replace('\\"', '"').replace('\\\\', '\\')


def split_lines(data):
    """Byte offsets of the lines as kestrix-lex splits them (CR LF, LF or CR)."""
    starts, ends = [], []
    i, start, n = 0, 0, len(data)
    while i < n:
        c = data[i]
        if c == 10 or c == 13:
            starts.append(start)
            ends.append(i)
            if c == 13 and i + 1 < n and data[i + 1] == 10:
                i += 1
            start = i + 1
        i += 1
    if start < n:
        starts.append(start)
        ends.append(n)
    return starts, ends


def utf16_offsets(line):
    """Byte offset of each UTF-16 unit of a line decoded as kestrix-lex decodes
    it (UTF-8, a byte that starts no valid sequence taken as Latin-1)."""
    out = []
    i, n = 0, len(line)

    def cont(k):
        return i + k < n and (line[i + k] & 0xC0) == 0x80

    while i < n:
        b = line[i]
        size, cp = 1, b
        if 0xC2 <= b <= 0xDF and cont(1):
            size, cp = 2, 0
        elif 0xE0 <= b <= 0xEF and cont(1) and cont(2):
            cp = ((b & 0x0F) << 12) | ((line[i + 1] & 0x3F) << 6) | (line[i + 2] & 0x3F)
            size = 1 if cp < 0x800 or 0xD800 <= cp <= 0xDFFF else 3
        elif 0xF0 <= b <= 0xF4 and cont(1) and cont(2) and cont(3):
            cp = ((b & 0x07) << 18) | ((line[i + 1] & 0x3F) << 12) | ((line[i + 2] & 0x3F) << 6) | (line[i + 3] & 0x3F)
            size = 1 if cp < 0x10000 or cp > 0x10FFFF else 4
        out.append(i)
        if size == 4:
            out.append(i)  # the low surrogate of the same character
        i += size
    out.append(n)
    return out


def run_lexer(lexer, path, short_open_tag):
    cmd = [lexer, '--class', 'phpcli', '--short-open-tag', str(short_open_tag), path]
    res = subprocess.run(cmd, capture_output=True, text=True, encoding='utf-8', errors='surrogateescape')
    if res.returncode != 0:
        raise RuntimeError('%s failed: %s' % (' '.join(cmd), res.stderr.strip()))
    lines = collections.defaultdict(list)
    ranges = {}
    for row in res.stdout.split('\n'):
        if not row:
            continue
        m = TOKEN_RE.match(row)
        if m:
            ln, col, kind, length, text, wid = m.groups()
            lines[int(ln)].append((int(col), int(kind), int(length), unescape(text),
                                   int(wid) if wid is not None else None))
            continue
        m = RANGE_RE.match(row)
        if not m:
            raise RuntimeError('%s: unreadable output line: %r' % (path, row))
        ranges[int(m.group(1))] = int(m.group(2), 16)
    return lines, ranges


class OurSpans:
    """Turns the token dump into spans, following the PHP range from token to
    token and checking it against the range word at every line end."""

    def __init__(self, data, lines, ranges):
        self.data = data
        self.spans = []
        self.mismatches = []
        starts, ends = split_lines(data)
        mode = 'outside'
        self.open_start = None
        pending_dollar = None
        pending_heredoc = None
        for ln in range(1, len(starts) + 1):
            raw = data[starts[ln - 1]:ends[ln - 1]]
            offs = None if raw.isascii() else utf16_offsets(raw)
            base = starts[ln - 1]
            toks = lines.get(ln, [])
            end_mode = mode_of_range(ranges.get(ln, 0))
            for ti, (col, kind, length, text, wid) in enumerate(toks):
                if offs is None:
                    a, b = base + col - 1, base + col - 1 + length
                else:
                    a, b = base + offs[col - 1], base + offs[col - 1 + length]
                last = ti == len(toks) - 1
                mode, pending_dollar, pending_heredoc = self.step(
                    mode, kind, text, wid, a, b, last, end_mode, pending_dollar, pending_heredoc)
            if mode != end_mode and not (mode == 'code' and end_mode == 'code'):
                self.mismatches.append((ln, mode, end_mode))
                mode = end_mode
        if self.open_start is not None:
            self.add(mode_kind(mode), self.open_start, len(data))
        self.spans.sort(key=lambda s: (s[1], s[2], s[0]))

    def add(self, kind, a, b):
        if kind == 'inline' and self.spans and self.spans[-1][0] == 'inline' \
                and all(c in b'\r\n' for c in self.data[self.spans[-1][2]:a]):
            self.spans[-1] = ('inline', self.spans[-1][1], b)
            return
        self.spans.append((kind, a, b))

    def start(self, a):
        self.open_start = a

    def finish(self, kind, b):
        self.add(kind, self.open_start, b)
        self.open_start = None

    def step(self, mode, kind, text, wid, a, b, last, end_mode, dollar, heredoc):
        if mode == 'outside':
            if kind == K_INLINE:
                self.add('inline', a, b)
            elif kind == K_TAG:
                self.add('open', a, b)
                return 'code', None, None
            return mode, None, None

        if mode == 'code':
            if dollar is not None and kind == K_VARIABLE:
                self.add('var', dollar, b)
            dollar = None
            if heredoc is not None:
                if kind == K_KEYWORD and wid == ID_HEREDOC_START:
                    self.start(heredoc)
                    return 'hd', None, None
                if kind != 36:
                    heredoc = None
            if kind == K_TAG:
                if text in ('?>', '%>'):
                    self.add('close', a, b)
                    return 'outside', None, None
            elif kind == K_KEYWORD and wid in (ID_LONG_TAG, ID_ECHO_TAG):
                if self.spans and self.spans[-1][0] == 'open' and self.spans[-1][2] == a:
                    self.spans[-1] = ('open', self.spans[-1][1], b)
            elif kind == K_KEYWORD and wid == ID_DOLLAR:
                dollar = b - 1
            elif kind == K_SYMBOL and text == '<<<':
                heredoc = a
            elif kind == K_COMMENT:
                if text.startswith('/*'):
                    self.start(a)
                    return self.after_block('comment', 'comment', b, last, end_mode), None, None
                self.add('comment', a, b)
            elif kind == K_DOC:
                self.start(a)
                if len(text) >= 6 and text.endswith('*/'):
                    self.finish('doc', b)
                    return 'code', None, None
                return 'doc', None, None
            elif kind == K_STRING and text[:1] in ("'", '"', '`'):
                m = {"'": 'sq', '"': 'dq', '`': 'bt'}[text[0]]
                self.start(a)
                if len(text) >= 2 and text.endswith(text[0]):
                    self.finish('string', b)
                    return 'code', None, None
                return m, None, None
            return 'code', dollar, heredoc

        if mode == 'comment':
            return self.after_block('comment', 'comment', b, last, end_mode), None, None

        if mode == 'doc':
            if kind == K_DOC and text.endswith('*/'):
                self.finish('doc', b)
                return 'code', None, None
            return 'doc', None, None

        # Strings and heredoc bodies.
        if mode in ('dq', 'bt', 'hd') and kind in (K_SPECIAL, K_ERROR):
            m = VAR_IN_STRING.match(text)
            if m:
                skip = 1 if text[0] == '{' else 0
                # Offsets inside the token: the token's text is ASCII up to the name's end
                # unless the name holds other characters; count them in bytes.
                pre = len(text[:skip].encode('utf-8', 'surrogateescape'))
                name = len(m.group(0)[skip:].encode('utf-8', 'surrogateescape'))
                self.add('var', a + pre, a + pre + name)
        if mode == 'hd':
            if kind == K_KEYWORD and wid == ID_HEREDOC_END:
                self.finish('string', b)
                return 'code', None, None
            return 'hd', None, None
        if kind == K_STRING and text.endswith(QUOTE[mode]):
            self.finish('string', b)
            return 'code', None, None
        return mode, None, None

    def after_block(self, mode, kind, b, last, end_mode):
        # A block-comment token runs to "*/" or to the line end: it is still open
        # only when nothing follows it and the line ends inside the comment.
        if last and end_mode == mode:
            return mode
        self.finish(kind, b)
        return 'code'


def mode_kind(mode):
    return {'comment': 'comment', 'doc': 'doc', 'inline': 'inline'}.get(mode, 'string')


def read_php_spans(php, files, short_open_tag):
    out = {}
    chunk = 200
    for i in range(0, len(files), chunk):
        part = files[i:i + chunk]
        res = subprocess.run([php, '-d', 'short_open_tag=%d' % short_open_tag, '-d', 'error_reporting=0',
                              os.path.join(HERE, 'php-token-spans.php'), '-'],
                             input='\n'.join(part) + '\n', capture_output=True, text=True,
                             encoding='utf-8', errors='surrogateescape')
        if res.returncode != 0:
            raise RuntimeError('php failed: ' + res.stderr.strip())
        cur = None
        for row in res.stdout.split('\n'):
            if row.startswith('F '):
                cur = out.setdefault(row[2:], {'spans': [], 'regions': []})
            elif row.startswith('S '):
                _, kind, a, b = row.split(' ')
                cur['spans'].append((kind, int(a), int(b)))
            elif row.startswith('X '):
                _, cat, a, b = row.split(' ')
                cur['regions'].append((cat, int(a), int(b)))
    for v in out.values():
        v['spans'].sort(key=lambda s: (s[1], s[2], s[0]))
    return out


def line_of(data, pos):
    return data.count(b'\n', 0, pos) + 1


def snippet(data, span):
    text = data[span[1]:span[2]].decode('utf-8', 'replace')
    if len(text) > 60:
        text = text[:40] + '...' + text[-15:]
    return '%s@%d-%d %r' % (span[0], span[1], span[2], text)


def compare_file(path, data, ours, theirs, regions):
    """Hunks of differing spans, each with its category."""
    hunks = []
    sm = difflib.SequenceMatcher(None, ours, theirs, autojunk=False)
    inherited = None
    for op, i1, i2, j1, j2 in sm.get_opcodes():
        if op == 'equal':
            # A stretch the two sides read apart may leave the lexer out of step
            # for a span or two: such a close follower keeps the stretch's category.
            if i2 - i1 > 2:
                inherited = None
            continue
        involved = ours[i1:i2] + theirs[j1:j2]
        lo = min(s[1] for s in involved)
        hi = max(s[2] for s in involved)
        cat = None
        for rcat, ra, rb in regions:
            if ra <= hi and lo <= rb:
                cat = rcat
                break
        if cat is None:
            cat = inherited
        if cat is None:
            kinds = sorted({s[0] for s in involved})
            cat = 'lexer:' + '+'.join(kinds)
        elif not cat.startswith('lexer:'):
            inherited = cat
        hunks.append((cat, line_of(data, lo), ours[i1:i2], theirs[j1:j2]))
    return hunks


def collect(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                for n in sorted(names):
                    f = os.path.join(root, n)
                    if n.endswith('.php') and os.path.isfile(f):
                        files.append(f)
        elif os.path.isfile(p):
            files.append(p)
        else:
            print('skipped (not a readable file): %s' % p, file=sys.stderr)
    return sorted(files)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--lexer', required=True, help='path of kestrix-lex')
    ap.add_argument('--php', default='php')
    ap.add_argument('--details', help='write every differing hunk to this file')
    ap.add_argument('--short-open-tag', type=int, default=1, choices=(0, 1))
    ap.add_argument('-j', type=int, default=3)
    ap.add_argument('paths', nargs='+')
    args = ap.parse_args()

    files = collect(args.paths)
    if not files:
        print('no PHP files', file=sys.stderr)
        return 2
    try:
        php = read_php_spans(args.php, files, args.short_open_tag)
        with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
            lexed = dict(zip(files, pool.map(lambda f: run_lexer(args.lexer, f, args.short_open_tag), files)))
    except (RuntimeError, OSError) as e:
        print(e, file=sys.stderr)
        return 2

    file_cats = collections.Counter()
    hunk_cats = collections.Counter()
    span_cats = collections.Counter()
    total_spans = collections.Counter()
    same_files = 0
    extractor_faults = 0
    details = []
    for f in files:
        with open(f, 'rb') as fh:
            data = fh.read()
        ours = OurSpans(data, *lexed[f])
        theirs = php.get(f, {'spans': [], 'regions': []})
        for s in theirs['spans']:
            total_spans[s[0]] += 1
        if ours.mismatches:
            extractor_faults += 1
            details.append('%s: span reader lost the range at lines %s' % (f, ours.mismatches[:5]))
        hunks = compare_file(f, data, ours.spans, theirs['spans'], theirs['regions'])
        if not hunks:
            same_files += 1
            continue
        for cat in {h[0] for h in hunks}:
            file_cats[cat] += 1
        for cat, ln, o, t in hunks:
            hunk_cats[cat] += 1
            span_cats[cat] += max(len(o), len(t))
            details.append('%s:%d: %s\n  lexer: %s\n  php:   %s' % (
                f, ln, cat, '; '.join(snippet(data, s) for s in o[:6]) or '-',
                '; '.join(snippet(data, s) for s in t[:6]) or '-'))

    real = sum(n for c, n in hunk_cats.items() if c.startswith('lexer:'))
    print('files compared: %d' % len(files))
    print('files with identical spans: %d' % same_files)
    print('PHP spans compared: %s' % ', '.join('%s %d' % kv for kv in sorted(total_spans.items())))
    for cat in sorted(hunk_cats):
        kind = 'newer than PHP 5' if cat in NEWER_SYNTAX else \
            ('lexer difference' if cat.startswith('lexer:') else 'treated otherwise on purpose')
        print('  %-34s files %4d  hunks %5d  spans %6d  (%s)' % (cat, file_cats[cat], hunk_cats[cat],
                                                               span_cats[cat], kind))
    if extractor_faults:
        print('files where the span reader lost the range: %d' % extractor_faults)
    if args.details:
        with open(args.details, 'w', encoding='utf-8') as fh:
            fh.write('\n'.join(details) + '\n')
    return 1 if real or extractor_faults else 0


if __name__ == '__main__':
    sys.exit(main())
