#!/usr/bin/python3
"""Restart property of the lexer on a tree of files: every line, lexed again
from the range word stored for the line before, gives the tokens and end range
of the whole-file run.

Two checks per class (*.php -> phpcli, *.html/*.htm -> html, *.css -> css,
*.js -> js; *.php files are also lexed as html, so that PHP inside markup,
attribute values, style and script elements is covered):
  1. all lines of all files, in process, by kestrix-lex-restart (a fresh
     highlighter on an engine of its own for each line);
  2. a sample of lines through the command line, one fresh kestrix-lex process
     per line with --start-range (a process start costs far more than lexing,
     so this check samples: --sample lines per file, preferring lines that
     start in a state other than the class's first-line state). A range word
     inside a heredoc whose delimiter is not one of the lexer's fixed list
     holds an id that only the process which lexed the file knows; for lines
     that start or end in such a word, the process first lexes the whole file
     (--prelex), which gives the delimiters the same ids again.
Exit status 0 when both hold everywhere, 1 otherwise, 2 on a tool error.

usage: check-lexer-restart.py --build BUILD_DIR [--sample N] [--classes phpcli,html,css,js,php-as-html] DIR...
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

CLASS_OF_EXT = {'.php': 'phpcli', '.html': 'html', '.htm': 'html', '.css': 'css', '.js': 'js'}
RESET_RANGE = {'phpcli': 0, 'html': 0, 'css': 0x20000000, 'js': 0x40000000}
ROW_RE = re.compile(r'^(\d+)(:\d+ .*| range 0x[0-9A-F]{8})$')


def collect(dirs):
    by_class = collections.defaultdict(list)
    for d in dirs:
        for root, _, names in os.walk(d):
            for n in sorted(names):
                f = os.path.join(root, n)
                cls = CLASS_OF_EXT.get(os.path.splitext(n)[1].lower())
                if cls and os.path.isfile(f):
                    by_class[cls].append(f)
                    if cls == 'phpcli':
                        by_class['php-as-html'].append(f)
    return by_class


def split_lines(data):
    """The lines as kestrix-lex splits them (CR LF, LF or CR), as bytes."""
    lines = re.split(rb'\r\n|\n|\r', data)
    if lines and lines[-1] == b'':
        lines.pop()
    return lines


def rows_by_line(text):
    rows = collections.defaultdict(list)
    for row in text.split('\n'):
        if row:
            m = ROW_RE.match(row)
            if not m:
                raise RuntimeError('unreadable output line: %r' % row)
            rows[int(m.group(1))].append(m.group(2))
    return rows


def process_heredoc_id(word):
    """True when the range word is inside a heredoc whose delimiter id is process-local."""
    return word is not None and (word >> 29) >= 3 and (word >> 26) & 1 and not (word >> 25) & 1


def lex(lexer, cls, path, start=None, prelex=None):
    cmd = [lexer, '--class', cls] + (['--start-range', '0x%08X' % start] if start is not None else [])
    cmd += (['--prelex', prelex] if prelex else []) + [path]
    res = subprocess.run(cmd, capture_output=True, text=True, encoding='utf-8', errors='surrogateescape')
    if res.returncode != 0:
        raise RuntimeError('%s failed: %s' % (' '.join(cmd), res.stderr.strip()))
    return rows_by_line(res.stdout)


def sample_file(lexer, cls, path, count, rng, tmpdir):
    """Failures of the sampled lines of one file, as texts."""
    with open(path, 'rb') as fh:
        data = fh.read()
    lines = split_lines(data)
    if not lines:
        return 0, []
    whole = lex(lexer, cls, path)
    ends = {ln: int(rows[-1].split('0x')[1], 16) for ln, rows in whole.items()}
    interesting = [i for i in range(2, len(lines) + 1) if ends[i - 1] != RESET_RANGE[cls]]
    picks = set(rng.sample(interesting, min(count - 1, len(interesting)))) if count > 1 else set()
    picks.add(rng.randint(1, len(lines)))
    failures = []
    for ln in sorted(picks):
        start = ends[ln - 1] if ln > 1 else None
        with tempfile.NamedTemporaryFile(dir=tmpdir, delete=False) as tf:
            tf.write(lines[ln - 1] + b'\n')
            one = tf.name
        try:
            prelex = path if process_heredoc_id(start) or process_heredoc_id(ends[ln]) else None
            again = lex(lexer, cls, one, start, prelex).get(1, [])
        finally:
            os.unlink(one)
        if again != whole.get(ln, []):
            failures.append('FAIL %s:%d from 0x%08X:\n  line alone: %s\n  whole file: %s' % (
                path, ln, start or 0, again[:8], whole.get(ln, [])[:8]))
    return len(picks), failures


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--build', required=True, help='build folder holding src/lexer/kestrix-lex*')
    ap.add_argument('--sample', type=int, default=4, help='lines per file for the command-line check (0: none)')
    ap.add_argument('--classes', default='phpcli,html,css,js,php-as-html')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('-j', type=int, default=3)
    ap.add_argument('dirs', nargs='+')
    args = ap.parse_args()

    lexer = os.path.join(args.build, 'src/lexer/kestrix-lex')
    restart = os.path.join(args.build, 'src/lexer/kestrix-lex-restart')
    by_class = collect(args.dirs)
    ok = True
    try:
        for name in args.classes.split(','):
            files = by_class.get(name, [])
            cls = 'html' if name == 'php-as-html' else name
            if not files:
                print('%s: no files' % name)
                continue
            for i in range(0, len(files), 200):
                res = subprocess.run([restart, '--class', cls] + files[i:i + 200], capture_output=True, text=True,
                                     encoding='utf-8', errors='surrogateescape')
                if res.returncode not in (0, 1):
                    raise RuntimeError('kestrix-lex-restart failed: ' + res.stderr.strip())
                for row in res.stdout.splitlines():
                    if not row.startswith('class '):
                        print(row)
                ok &= res.returncode == 0
                summary = res.stdout.strip().splitlines()[-1]
                print('all lines, files %d-%d: %s' % (i + 1, i + len(files[i:i + 200]), summary))
            if args.sample <= 0:
                continue
            rng = random.Random(args.seed)
            seeds = [rng.randrange(1 << 30) for _ in files]
            with tempfile.TemporaryDirectory() as tmpdir, concurrent.futures.ThreadPoolExecutor(args.j) as pool:
                results = list(pool.map(
                    lambda fs: sample_file(lexer, cls, fs[0], args.sample, random.Random(fs[1]), tmpdir),
                    zip(files, seeds)))
            checked = sum(r[0] for r in results)
            failed = [f for r in results for f in r[1]]
            for f in failed[:20]:
                print(f)
            print('%s: command-line restart of %d sampled lines in %d files, failing %d' % (
                name, checked, len(files), len(failed)))
            ok &= not failed
    except (RuntimeError, OSError) as e:
        print(e, file=sys.stderr)
        return 2
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
