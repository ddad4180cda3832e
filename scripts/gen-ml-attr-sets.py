#!/usr/bin/python3
"""Derive the per-tag attribute sets of HTML 4.01 and XHTML 1.0 from the W3C DTDs.

Developer tool, run by hand when the data should be rebuilt (needs Debian's
w3c-sgml-lib); its output src/lexer/tables/ml_attr_sets_dtd.tsv is committed,
so the build never needs it.

    /usr/bin/python3 scripts/gen-ml-attr-sets.py [--dtd-root DIR]

It reads each DTD with its parameter entities and marked sections resolved the
way a validating parser does by default (so HTML 4.01's reserved "data*"
attributes, which sit in an IGNORE section, are left out), collects every
ATTLIST, and writes one row per dialect and tag: the attributes that the DTD
declares for it, as names of ml_attrs.tsv. It also checks that each DTD
declares exactly the tags that ml_tags.tsv marks as defined in that dialect.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, '..', 'src', 'lexer', 'tables')

# dialect -> DTD file below the root
DIALECT_DTDS = {
    0: 'REC-html401-19991224/strict.dtd',
    1: 'REC-html401-19991224/loose.dtd',
    2: 'REC-html401-19991224/frameset.dtd',
    3: 'REC-xhtml1-20020801/xhtml1-strict.dtd',
    4: 'REC-xhtml1-20020801/xhtml1-transitional.dtd',
    5: 'REC-xhtml1-20020801/xhtml1-frameset.dtd',
}
# External entities the DTDs pull in; only the ones that carry declarations we
# need are mapped, character entity sets are read as empty.
PUBLIC_IDS = {
    '-//W3C//DTD HTML 4.01 Transitional//EN': 'REC-html401-19991224/loose.dtd',
}


class Dtd:
    def __init__(self, root, path, sgml):
        self.root = root
        self.sgml = sgml
        self.entities = {}          # parameter entities, first declaration wins
        self.elements = set()
        self.attlists = {}          # element -> [attribute names]
        self.process(self.read(path))

    def read(self, rel):
        with open(os.path.join(self.root, rel), encoding='latin-1') as f:
            return f.read()

    def strip_sgml_comments(self, text):
        return re.sub(r'--.*?--', ' ', text, flags=re.S) if self.sgml else text

    def expand(self, text, depth=0):
        if depth > 50:
            raise RuntimeError('parameter entity recursion')
        def sub(m):
            name = m.group(1)
            if name not in self.entities:
                raise RuntimeError('undeclared parameter entity %' + name)
            return self.expand(self.entities[name], depth + 1)
        return re.sub(r'%([A-Za-z][A-Za-z0-9.\-_]*);?', sub, text)

    def declaration_end(self, text, i):
        """Index just past the '>' that closes the declaration starting at i."""
        quote = None
        in_comment = False
        j = i + 2
        while j < len(text):
            c = text[j]
            if quote:
                if c == quote:
                    quote = None
            elif in_comment:
                if text.startswith('--', j):
                    in_comment = False
                    j += 1
            elif self.sgml and text.startswith('--', j):
                in_comment = True
                j += 1
            elif c in '"\'':
                quote = c
            elif c == '>':
                return j + 1
            j += 1
        raise RuntimeError('unterminated declaration')

    def marked_section_end(self, text, start):
        depth = 1
        j = start
        while depth:
            o = text.find('<![', j)
            c = text.find(']]>', j)
            if c < 0:
                raise RuntimeError('unterminated marked section')
            if 0 <= o < c:
                depth += 1
                j = o + 3
            else:
                depth -= 1
                j = c + 3
        return c, j

    def process(self, text):
        i = 0
        while i < len(text):
            if text.startswith('<!--', i):
                e = text.find('-->', i + 4)
                i = e + 3
            elif text.startswith('<![', i):
                b = text.index('[', i + 3)
                keyword = self.expand(text[i + 3:b]).strip()
                inner_end, after = self.marked_section_end(text, b + 1)
                if keyword == 'INCLUDE':
                    text = text[:i] + text[b + 1:inner_end] + text[after:]
                elif keyword == 'IGNORE':
                    i = after
                else:
                    raise RuntimeError('marked section keyword ' + repr(keyword))
            elif text.startswith('<!', i):
                e = self.declaration_end(text, i)
                self.declaration(text[i + 2:e - 1])
                i = e
            elif text[i] == '%':
                m = re.match(r'%([A-Za-z][A-Za-z0-9.\-_]*);?', text[i:])
                body = self.entities.get(m.group(1))
                if body is None:
                    raise RuntimeError('undeclared parameter entity %' + m.group(1))
                text = text[:i] + body + text[i + m.end():]
            else:
                i += 1

    def declaration(self, decl):
        m = re.match(r'(\w+)\s+(.*)$', decl, re.S)
        if not m:
            return
        kind, body = m.group(1), m.group(2)
        if kind == 'ENTITY':
            self.entity(body)
        elif kind == 'ELEMENT':
            text = self.expand(self.strip_sgml_comments(body)).lstrip()
            first = self.group(text) if text.startswith('(') else text.split(None, 1)[0]
            self.elements.update(n.lower() for n in self.names(first))
        elif kind == 'ATTLIST':
            self.attlist(self.strip_sgml_comments(self.expand(self.strip_sgml_comments(body))))

    def entity(self, body):
        m = re.match(r'%\s+(\S+)\s+(.*)$', body, re.S)
        if not m:
            return                  # general entity: not needed
        name, rest = m.group(1), m.group(2).strip()
        if name in self.entities:
            return
        lit = re.match(r'(["\'])(.*?)\1', rest, re.S)
        if lit:
            self.entities[name] = lit.group(2)
            return
        ext = re.match(r'(PUBLIC|SYSTEM)\s+(["\'])(.*?)\2', rest, re.S)
        if ext:
            target = PUBLIC_IDS.get(ext.group(3)) if ext.group(1) == 'PUBLIC' else None
            self.entities[name] = self.read(target) if target else ''
            return
        raise RuntimeError('cannot read entity ' + name)

    @staticmethod
    def group(text):
        text = text.strip()
        depth = 0
        for k, c in enumerate(text):
            depth += c == '('
            depth -= c == ')'
            if depth == 0:
                return text[:k + 1]
        raise RuntimeError('unbalanced group')

    @staticmethod
    def names(text):
        return [n for n in re.split(r'[\s()|,&*+?]+', text) if n]

    def attlist(self, body):
        body = body.strip()
        if body.startswith('('):
            grp = self.group(body)
            elems = self.names(grp)
            rest = body[len(grp):]
        else:
            elems, rest = [body.split(None, 1)[0]], body.split(None, 1)[1]
        tokens = re.findall(r'"[^"]*"|\'[^\']*\'|\([^)]*\)|[^\s()"\']+', rest)
        attrs = []
        k = 0
        while k < len(tokens):
            name = tokens[k]
            k += 1
            if tokens[k] == 'NOTATION':
                k += 1
            k += 1                   # type or enumeration group
            if tokens[k] == '#FIXED':
                k += 1
            k += 1                   # default
            attrs.append(name)
        for e in elems:
            self.attlists.setdefault(e.lower(), []).extend(attrs)


def read_tsv(name):
    rows = []
    with open(os.path.join(TABLES, name), encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                rows.append(line.split('\t'))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--dtd-root', default='/usr/share/xml/w3c-sgml-lib/schema/dtd')
    ap.add_argument('--check', action='store_true', help='compare with the committed file instead of writing')
    args = ap.parse_args()

    tags = read_tsv('ml_tags.tsv')
    attr_names = [r[1] for r in read_tsv('ml_attrs.tsv')]
    attr_id = {n: i for i, n in enumerate(attr_names)}
    ok = True
    out = []
    for dialect, rel in sorted(DIALECT_DTDS.items()):
        dtd = Dtd(args.dtd_root, rel, sgml=dialect < 3)
        defined = {r[1] for r in tags if str(dialect) in r[2].split()} - {'xml'}
        if dtd.elements != defined:
            print('dialect %d: DTD elements differ from the tag table: %s' %
                  (dialect, sorted(dtd.elements ^ defined)), file=sys.stderr)
            ok = False
        for tag in sorted(dtd.attlists):
            names = []
            for a in dtd.attlists[tag]:
                if a not in attr_id:
                    print('dialect %d: attribute %s of %s is not in the attribute table' %
                          (dialect, a, tag), file=sys.stderr)
                    ok = False
                elif a not in names:
                    names.append(a)
            names.sort(key=attr_id.get)
            out.append((dialect, tag, ' '.join(names)))
    if not ok:
        return 1
    text = ('# Attributes per tag in HTML 4.01 (dialects 0-2) and XHTML 1.0 (3-5), as their DTDs declare them.\n'
            '# Generated by scripts/gen-ml-attr-sets.py from the W3C DTDs; do not edit.\n'
            '# dialect, tag, attributes\n')
    text += ''.join('\t'.join(str(c) for c in row) + '\n' for row in out)
    path = os.path.join(TABLES, 'ml_attr_sets_dtd.tsv')
    if args.check:
        with open(path, encoding='utf-8') as f:
            if f.read() != text:
                print('gen-ml-attr-sets: %s is out of date' % path, file=sys.stderr)
                return 1
        return 0
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    print('wrote', path, len(out), 'rows')
    return 0


if __name__ == '__main__':
    sys.exit(main())
