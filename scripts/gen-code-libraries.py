#!/usr/bin/python3
"""Generate the thirteen code-library files in data/libraries/.

    /usr/bin/python3 scripts/gen-code-libraries.py          # rewrite data/libraries/codelib_*.xml
    /usr/bin/python3 scripts/gen-code-libraries.py --check  # fail when the output is stale

PHP comes from the built-in PHP catalogue (data/php-catalogue.xml, made by
scripts/gen-php-catalogue.sh from PHP 8.2 and its extensions); HTML, CSS and
JavaScript from the lexer's word tables (src/lexer/tables/), phpDocumentor and Smarty from the insert commands' own
lists, the other languages from the short keyword lists below.

Every element is a tree node with the attributes "value", "imageindex",
"stateindex" and "selectedindex"; element names are not read. The code
library panel inserts by the node's depth, so each library puts its insertable
entries where the panel looks for them: level 2 for functions, tags,
properties and keywords, level 3 for markup and Smarty attributes and for SQL.
The picture numbers are those of the panel's image list (IMAGES below).
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..'))
TABLES = os.path.join(ROOT, 'src', 'lexer', 'tables')
OUTDIR = os.path.join(ROOT, 'data', 'libraries')
CATALOGUE = os.path.join(ROOT, 'data', 'php-catalogue.xml')

# The panel's image list (src/library/ui/codelibimages.cpp draws the same).
IMAGES = {
    'library': 0, 'group': 1, 'function': 2, 'keyword': 3, 'tag': 4, 'attribute': 5,
    'property': 6, 'doctag': 7, 'type': 10,
    'smarty': 11,  # Smarty "Comment" and "Variable": the panel's rule reads this number
    'statement': 12, 'variable': 13, 'method': 14,
    # 8 and 9 are the new-document tree's kinds of document and its root.
}


class Node:
    def __init__(self, value, image, children=None):
        self.value = value
        self.image = IMAGES[image]
        self.children = children or []


def group(value, children):
    return Node(value, 'group', children)


def leaves(words, image):
    return [Node(w, image) for w in words]


def read_tsv(name, columns):
    rows = []
    with open(os.path.join(TABLES, name), encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            cells = line.split('\t')
            if len(cells) != columns:
                sys.exit('%s:%d: expected %d columns, got %d' % (name, n, columns, len(cells)))
            rows.append(cells)
    return rows


def serialize(title, nodes):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<codelibrary name=%s>' % quoteattr(title)]

    def emit(node, depth):
        attrs = 'value=%s imageindex="%d" stateindex="-1" selectedindex="%d"' % (
            quoteattr(node.value), node.image, node.image)
        pad = '  ' * depth
        if node.children:
            out.append('%s<node %s>' % (pad, attrs))
            for child in node.children:
                emit(child, depth + 1)
            out.append('%s</node>' % pad)
        else:
            out.append('%s<node %s/>' % (pad, attrs))

    for node in nodes:
        emit(node, 1)
    out.append('</codelibrary>')
    return '\n'.join(out) + '\n'


def alphabetical(words, image, sort_key=str.lower):
    """Level-1 groups by first letter, the words below them."""
    by_letter = {}
    for w in sorted(set(words), key=sort_key):
        by_letter.setdefault(w[0].upper(), []).append(w)
    return [group(letter, leaves(ws, image)) for letter, ws in sorted(by_letter.items())]


# ---------------------------------------------------------------- PHP

def read_catalogue():
    """PHP's functions as the built-in catalogue lists them: (those of the
    PHP it was made from, the word table's functions that PHP no longer has,
    that PHP's version)."""
    root = ET.parse(CATALOGUE).getroot()
    current, absent, version = [], [], None
    for block in root.findall('functions'):
        names = [f.findtext('n') for f in block.findall('f')]
        gone = re.fullmatch(r'not a function of PHP (\S+)', block.get('ext', ''))
        if gone:
            version = gone.group(1)
            absent += names
        else:
            current += names
    if not current or version is None:
        sys.exit('%s: no functions, or no group of the functions PHP no longer has' % CATALOGUE)
    return current, absent, version


def php_groups(names):
    """Level-1 groups of related functions (str_*, array_*, a namespace),
    level-0 nodes by first letter."""
    names = sorted(set(names), key=str.lower)

    def prefix(name):
        if '\\' in name:
            return name.rsplit('\\', 1)[0].lower()
        stem = name.lstrip('_')
        return stem.split('_')[0].lower() if '_' in stem else None

    counts = {}
    for n in names:
        p = prefix(n)
        if p:
            counts[p] = counts.get(p, 0) + 1
    keys = sorted((k for k, c in counts.items() if c >= 2 and len(k) >= 2 and '\\' not in k),
                  key=len, reverse=True)

    groups = {}
    for n in names:
        p = prefix(n)
        if p not in counts or counts[p] < 2:
            # strlen joins "str", posix_x stays with "posix"; the rest by letter.
            p = next((k for k in keys if len(k) >= 3 and n.lower().startswith(k)), None)
        if p is None:
            p = (n.lstrip('_') or n)[0].lower() + ' (other)'
        groups.setdefault(p, []).append(n)

    by_letter = {}
    for key in sorted(groups, key=lambda k: (k.endswith('(other)'), k)):
        by_letter.setdefault(key[0].upper(), []).append(group(key, leaves(groups[key], 'function')))
    return by_letter


def php_library():
    # The functions of the PHP the catalogue was made from, with every
    # extension Debian packages for it; the older ones the lexer still knows
    # in a node of their own, so nobody takes them for current.
    current, absent, version = read_catalogue()
    nodes = [Node(letter, 'library', gs) for letter, gs in sorted(php_groups(current).items())]
    old = alphabetical([n for n in absent if n.lower() not in {c.lower() for c in current}], 'function')
    nodes.append(Node('Not functions of PHP %s' % version, 'library', old))
    return 'PHP', nodes


# ---------------------------------------------------------------- phpDocumentor

PHPDOC_TAGS = ['@abstract', '@access', '@author', '@category', '@copyright', '@deprecated', '@example',
               '@final', '@filesource', '@global', '@ignore', '@internal', '@license', '@link', '@name',
               '@package', '@param', '@return', '@see', '@since', '@static', '@staticvar', '@subpackage',
               '@todo', '@tutorial', '@uses', '@var', '@version']
PHPDOC_INLINE = ['{@id}', '{@internal}', '{@inheritdoc}', '{@link}', '{@source}', '{@toc}', '{@tutorial}']


def phpdoc_library():
    return 'phpDocumentor', [Node('phpDocumentor', 'library', [
        group('Tags', leaves(PHPDOC_TAGS, 'doctag')),
        group('Inline Tags', leaves(PHPDOC_INLINE, 'doctag')),
    ])]


# ---------------------------------------------------------------- Smarty

SMARTY_BUILT_IN = [
    ('{capture}', 'name assign'), ('{config_load}', 'file section scope global'),
    ('{foreach}', 'from item key name'), ('{foreachelse}', ''), ('{if}', ''), ('{elseif}', ''),
    ('{else}', ''), ('{include}', 'file assign'), ('{include_php}', 'file once assign'),
    ('{insert}', 'name assign script'), ('{ldelim}{rdelim}', ''), ('{literal}', ''), ('{php}', ''),
    ('{section}', 'name loop start step max show'), ('{sectionelse}', ''), ('{strip}', ''),
]
SMARTY_CUSTOM = [
    ('{assign}', 'var value'), ('{counter}', 'name start skip direction print assign'),
    ('{cycle}', 'name values print advance delimiter assign reset'), ('{debug}', 'output'),
    ('{eval}', 'var assign'), ('{fetch}', 'file assign'),
    ('{html_checkboxes}', 'name values output selected options separator labels'),
    ('{html_image}', 'file height width basedir alt href path_prefix'),
    ('{html_options}', 'values output selected options name'),
    ('{html_radios}', 'name values output selected options separator'),
    ('{html_select_date}', 'prefix time'), ('{html_select_time}', 'prefix time'),
    ('{html_table}', 'loop cols rows inner table_attr tr_attr td_attr trailpad hdir vdir'),
    ('{mailto}', 'address text encode cc bcc subject newsgroups followupto extra'),
    ('{math}', 'equation format var'), ('{popup_init}', 'src'), ('{popup}', 'text'),
    ('{textformat}', 'style indent indent_first indent_char wrap wrap_char wrap_cut assign value'),
]
SMARTY_CLASS_VARIABLES = (
    '$template_dir $compile_dir $config_dir $plugins_dir $debugging $debug_tpl $debugging_ctrl '
    '$autoload_filters $compile_check $force_compile $caching $cache_dir $cache_lifetime $cache_handler_func '
    '$cache_modified_check $config_overwrite $config_booleanize $config_read_hidden $config_fix_newlines '
    '$default_template_handler_func $php_template_handler_func $php_handling $security $security_dir '
    '$security_settings $trusted_dir $left_delimiter $right_delimiter $compiler_class $request_vars_order '
    '$request_use_auto_globals $error_reporting $compile_id $use_sub_dirs $default_modifiers '
    '$default_resource_type').split()
SMARTY_CLASS_METHODS = (
    'append() append_by_ref() assign() assign_by_ref() clear_all_assign() clear_all_cache() clear_assign() '
    'clear_cache() clear_compiled_tpl() clear_config() config_load() display() fetch() get_config_vars() '
    'get_registered_object() get_template_vars() is_cached() load_filter() register_block() '
    'register_compiler_function() register_function() register_modifier() register_object() '
    'register_outputfilter() register_postfilter() register_prefilter() register_resource() trigger_error() '
    'template_exists() unregister_compiler_function() unregister_function() unregister_modifier() '
    'unregister_object() unregister_outputfilter() unregister_postfilter() unregister_prefilter() '
    'unregister_resource()').split()
SMARTY_MODIFIERS = ('capitalize cat count_characters count_paragraphs count_sentences count_words date_format '
                    'default escape indent lower nl2br regex_replace replace spacify string_format strip '
                    'strip_tags truncate upper wordwrap').split()


def smarty_functions(entries):
    return [Node(name, 'function', leaves(attrs.split(), 'attribute')) for name, attrs in entries]


def smarty_library():
    return 'Smarty', [Node('Smarty', 'library', [
        group('Basics', [Node('Comment', 'smarty'), Node('Variable', 'smarty')]),
        group('Built-in Functions', smarty_functions(SMARTY_BUILT_IN)),
        group('Custom Functions', smarty_functions(SMARTY_CUSTOM)),
        group('Variable Modifiers', leaves(['|' + m for m in SMARTY_MODIFIERS], 'function')),
        group('Class Variables', leaves(SMARTY_CLASS_VARIABLES, 'variable')),
        group('Class Methods', leaves(SMARTY_CLASS_METHODS, 'method')),
    ])]


# ---------------------------------------------------------------- HTML

def html_library():
    tags = {}
    for _, name, dialects, _flags in read_tsv('ml_tags.tsv', 4):
        tags[name] = {int(d) for d in dialects.split()}
    attributes = {}
    for table, columns in (('ml_attr_sets_dtd.tsv', 3), ('ml_attr_sets_manual.tsv', 3)):
        for dialects, tag, attrs in read_tsv(table, columns):
            for d in map(int, dialects.split()):
                attributes.setdefault((d, tag), set()).update(attrs.split())

    def family(dialect_range, image_group):
        names = sorted(t for t, ds in tags.items() if ds & dialect_range and re.fullmatch(r'[a-z][a-z0-9]*', t))
        nodes = []
        for t in names:
            attrs = set()
            for d in dialect_range:
                attrs |= attributes.get((d, t), set())
            nodes.append(Node(t.upper(), 'tag', leaves(sorted(a.upper() for a in attrs), 'attribute')))
        return image_group(nodes)

    def by_letter(nodes):
        letters = {}
        for n in nodes:
            letters.setdefault(n.value[0], []).append(n)
        return [group(k, v) for k, v in sorted(letters.items())]

    html = family(set(range(0, 6)), by_letter)
    wml = family({6, 7, 8}, lambda nodes: [group('Elements', nodes)])
    return 'HTML', [Node('HTML 4.01 / XHTML 1.0', 'library', html), Node('WML 1.1 - 1.3', 'library', wml)]


# ---------------------------------------------------------------- CSS

CSS_GROUPS = [
    ('Colours and Backgrounds', lambda p: p == 'color' or p.startswith('background')),
    ('Fonts', lambda p: p.startswith('font')),
    ('Text', lambda p: p.startswith('text-') or p in ('letter-spacing', 'word-spacing', 'white-space',
                                                         'line-height', 'vertical-align')),
    ('Box Model', lambda p: p.split('-')[0] in ('margin', 'padding') or
        (p.startswith('border') and p not in ('border-collapse', 'border-spacing'))),
    ('Visual Formatting', lambda p: p in ('display', 'position', 'float', 'clear', 'z-index', 'direction',
                                          'unicode-bidi', 'top', 'right', 'bottom', 'left', 'width', 'height',
                                          'min-width', 'max-width', 'min-height', 'max-height')),
    ('Visual Effects', lambda p: p in ('overflow', 'clip', 'visibility')),
    ('Generated Content and Lists', lambda p: p in ('content', 'quotes') or p.startswith('counter-')
        or p.startswith('list-style')),
    ('Paged Media', lambda p: p.startswith('page-break') or p in ('orphans', 'widows')),
    ('Tables', lambda p: p in ('caption-side', 'table-layout', 'border-collapse', 'border-spacing',
                               'empty-cells', 'speak-header')),
    ('User Interface', lambda p: p == 'cursor' or p.startswith('outline')),
    ('Aural', lambda p: p in ('azimuth', 'elevation', 'play-during', 'richness', 'speech-rate', 'stress',
                              'voice-family', 'volume') or p.split('-')[0] in ('cue', 'pause', 'pitch', 'speak')),
]


def css_library():
    props = [r[1] for r in read_tsv('css_props.tsv', 4)]
    grouped = []
    placed = set()
    for title, member in CSS_GROUPS:
        members = sorted(p for p in props if p not in placed and member(p))
        placed.update(members)
        grouped.append(group(title, leaves(members, 'property')))
    missing = sorted(set(props) - placed)
    if missing:
        sys.exit('CSS properties in no group: ' + ' '.join(missing))
    return 'CSS', [Node('CSS 2.1', 'library', grouped)]


# ---------------------------------------------------------------- JavaScript

JS_STATEMENTS_WITH_CLAUSE = ['if', 'for', 'while', 'switch', 'catch', 'with']
JS_GROUPS = [
    ('Global Functions', 'decodeURI decodeURIComponent encodeURI encodeURIComponent escape eval isFinite isNaN '
                         'parseFloat parseInt unescape'),
    ('Window', 'alert blur clearInterval clearTimeout close confirm focus moveBy moveTo open print prompt '
               'resizeBy resizeTo scrollBy scrollTo setInterval setTimeout'),
    ('Document', 'document.createElement document.createTextNode document.getElementById '
                 'document.getElementsByName document.getElementsByTagName document.write document.writeln'),
    ('Element', 'appendChild cloneNode getAttribute hasChildNodes insertBefore removeAttribute removeChild '
                'replaceChild setAttribute'),
    ('Math', 'Math.abs Math.acos Math.asin Math.atan Math.atan2 Math.ceil Math.cos Math.exp Math.floor '
             'Math.log Math.max Math.min Math.pow Math.random Math.round Math.sin Math.sqrt Math.tan'),
    ('String', 'charAt charCodeAt concat indexOf lastIndexOf match replace search slice split substr '
               'substring toLowerCase toUpperCase String.fromCharCode'),
    ('Array', 'join pop push reverse shift sort splice unshift'),
    ('Date', 'getDate getDay getFullYear getHours getMilliseconds getMinutes getMonth getSeconds getTime '
             'getTimezoneOffset setDate setFullYear setHours setMinutes setMonth setSeconds setTime '
             'toLocaleString toUTCString Date.parse Date.UTC'),
    ('Number', 'toExponential toFixed toPrecision toString'),
]


def js_library():
    words = {r[1] for r in read_tsv('es_words.tsv', 2)}
    statements = [w for w in JS_STATEMENTS_WITH_CLAUSE if w in words]
    if len(statements) != len(JS_STATEMENTS_WITH_CLAUSE):
        sys.exit('JavaScript statements missing from es_words.tsv')
    groups = [group('Statements', leaves(statements, 'statement'))]
    groups += [group(title, leaves(names.split(), 'function')) for title, names in JS_GROUPS]
    return 'JavaScript', [Node('JavaScript', 'library', groups)]


# ---------------------------------------------------------------- VBScript

VB_GROUPS = [
    ('Conversion', 'Asc AscB AscW CBool CByte CCur CDate CDbl Chr ChrB ChrW CInt CLng CSng CStr Hex Oct'),
    ('Date and Time', 'CDate Date DateAdd DateDiff DatePart DateSerial DateValue Day FormatDateTime Hour IsDate '
                      'Minute Month MonthName Now Second Time Timer TimeSerial TimeValue Weekday WeekdayName Year'),
    ('Math', 'Abs Atn Cos Exp Fix Int Log Randomize Rnd Round Sgn Sin Sqr Tan'),
    ('String', 'Escape FormatCurrency FormatNumber FormatPercent InStr InStrRev LCase Left Len LTrim Mid '
               'Replace Right RTrim Space StrComp String StrReverse Trim UCase Unescape'),
    ('Array', 'Array Filter IsArray Join LBound Split UBound'),
    ('Objects and Variants', 'CreateObject Eval GetObject GetRef IsEmpty IsNull IsNumeric IsObject '
                             'ScriptEngine TypeName VarType'),
    ('User Interface', 'InputBox LoadPicture MsgBox RGB'),
]


def vb_library():
    return 'VBScript', [Node('VBScript', 'library',
                             [group(t, leaves(sorted(set(n.split()), key=str.lower), 'function'))
                              for t, n in VB_GROUPS])]


# ---------------------------------------------------------------- SQL

SQL = [
    ('Standard SQL', [
        ('Statements', [
            ('Data Manipulation', 'SELECT|INSERT INTO|UPDATE|DELETE FROM|MERGE INTO'),
            ('Data Definition', 'CREATE TABLE|ALTER TABLE|DROP TABLE|CREATE VIEW|DROP VIEW|CREATE INDEX|DROP INDEX'),
            ('Transactions', 'BEGIN|COMMIT|ROLLBACK|SAVEPOINT'),
            ('Access Control', 'GRANT|REVOKE'),
        ]),
        ('Clauses', [
            ('Query', 'FROM|WHERE|GROUP BY|HAVING|ORDER BY|ASC|DESC|DISTINCT|UNION|UNION ALL|AS'),
            ('Joins', 'INNER JOIN|LEFT JOIN|RIGHT JOIN|FULL JOIN|CROSS JOIN|ON|USING'),
            ('Predicates', 'AND|OR|NOT|IN|BETWEEN|LIKE|IS NULL|IS NOT NULL|EXISTS'),
        ]),
        ('Functions', [
            ('Aggregate', 'AVG()|COUNT()|MAX()|MIN()|SUM()'),
            ('String', 'CHAR_LENGTH()|LOWER()|SUBSTRING()|TRIM()|UPPER()'),
            ('Numeric', 'ABS()|MOD()'),
            ('Date and Time', 'CURRENT_DATE|CURRENT_TIME|CURRENT_TIMESTAMP'),
            ('Conditional', 'CASE|COALESCE()|NULLIF()'),
        ]),
        ('Data Types', [
            ('Numeric', 'INTEGER|SMALLINT|DECIMAL|NUMERIC|FLOAT|REAL|DOUBLE PRECISION'),
            ('Character', 'CHAR|VARCHAR'),
            ('Date and Time', 'DATE|TIME|TIMESTAMP'),
        ]),
    ]),
    ('MySQL', [
        ('Statements', [
            ('Data Manipulation', 'REPLACE INTO|INSERT IGNORE INTO|LOAD DATA INFILE'),
            ('Administration', 'SHOW DATABASES|SHOW TABLES|SHOW COLUMNS FROM|DESCRIBE|USE|OPTIMIZE TABLE'),
        ]),
        ('Clauses', [
            ('Query', 'LIMIT|ON DUPLICATE KEY UPDATE|AUTO_INCREMENT'),
        ]),
        ('Functions', [
            ('String', 'CONCAT()|CONCAT_WS()|LENGTH()|REPLACE()|LEFT()|RIGHT()|LPAD()|RPAD()'),
            ('Date and Time', 'NOW()|CURDATE()|DATE_FORMAT()|DATE_ADD()|DATE_SUB()|UNIX_TIMESTAMP()'),
            ('Other', 'IFNULL()|IF()|LAST_INSERT_ID()|MD5()|GROUP_CONCAT()'),
        ]),
        ('Data Types', [
            ('Numeric', 'TINYINT|MEDIUMINT|BIGINT'),
            ('Text', 'TEXT|MEDIUMTEXT|LONGTEXT|BLOB|ENUM|SET'),
            ('Date and Time', 'DATETIME|YEAR'),
        ]),
    ]),
]


def sql_library():
    return 'SQL', [Node(dialect, 'library',
                        [group(cat, [group(sub, leaves(text.split('|'), 'statement')) for sub, text in subs])
                         for cat, subs in cats])
                   for dialect, cats in SQL]


# ---------------------------------------------------------------- Perl, Java, C#, Python, Ruby

SIMPLE = {
    'perl': ('Perl', [
        ('Keywords', 'continue do else elsif for foreach if last local my next our package redo return sub '
                     'unless until use while'),
        ('Built-in Functions', 'chomp chop chr close defined delete die each eof exists exit grep join keys '
                               'lc length local map open pop print printf push read ref require reverse scalar '
                               'shift sort splice split sprintf substr uc undef unlink unshift values wantarray '
                               'warn'),
    ]),
    'java': ('Java', [
        ('Keywords', 'abstract assert break case catch class continue default do else enum extends final '
                     'finally for if implements import instanceof interface native new package private '
                     'protected public return static super switch synchronized this throw throws transient try '
                     'volatile while'),
        ('Types', 'boolean byte char double float int long short void String Object Integer'),
        ('Literals', 'true false null'),
    ]),
    'csharp': ('C#', [
        ('Keywords', 'abstract as base break case catch checked class const continue default delegate do else '
                     'enum event explicit extern finally fixed for foreach goto if implicit in interface '
                     'internal is lock namespace new operator out override params private protected public '
                     'readonly ref return sealed sizeof stackalloc static struct switch this throw try typeof '
                     'unchecked unsafe using virtual volatile while'),
        ('Types', 'bool byte char decimal double float int long object sbyte short string uint ulong ushort '
                  'void'),
        ('Literals', 'true false null'),
    ]),
    'python': ('Python', [
        ('Keywords', 'and as assert break class continue def del elif else except finally for from global if '
                     'import in is lambda nonlocal not or pass raise return try while with yield'),
        ('Built-in Functions', 'abs all any bool dict dir enumerate filter float format getattr hasattr hash '
                               'input int isinstance len list map max min next object open ord print range '
                               'repr reversed round set setattr sorted str sum super tuple type zip'),
        ('Constants', 'True False None'),
    ]),
    'ruby': ('Ruby', [
        ('Keywords', 'alias and begin break case class def defined? do else elsif end ensure for if in module '
                     'next not or redo rescue retry return self super then undef unless until when while yield'),
        ('Kernel Methods', 'attr_accessor attr_reader attr_writer catch gets lambda loop p print printf proc '
                           'puts raise rand require sleep sprintf throw'),
        ('Constants', 'true false nil'),
    ]),
}


def simple_library(key):
    title, groups = SIMPLE[key]
    image = {'Keywords': 'keyword', 'Types': 'type', 'Literals': 'keyword', 'Constants': 'keyword'}
    return title, [Node(title, 'library', [group(t, leaves(words.split(), image.get(t, 'function')))
                                           for t, words in groups])]


LIBRARIES = [
    ('php', php_library), ('phpdocumentor', phpdoc_library), ('smarty', smarty_library),
    ('html', html_library), ('css', css_library), ('js', js_library), ('vb', vb_library),
    ('sql', sql_library), ('perl', lambda: simple_library('perl')), ('java', lambda: simple_library('java')),
    ('csharp', lambda: simple_library('csharp')), ('python', lambda: simple_library('python')),
    ('ruby', lambda: simple_library('ruby')),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', action='store_true', help='compare with the committed files instead of writing')
    args = ap.parse_args()
    stale = []
    for name, make in LIBRARIES:
        title, nodes = make()
        text = serialize(title, nodes)
        path = os.path.join(OUTDIR, 'codelib_%s.xml' % name)
        if args.check:
            try:
                with open(path, encoding='utf-8') as f:
                    if f.read() != text:
                        stale.append(path)
            except OSError:
                stale.append(path)
        else:
            with open(path, 'w', encoding='utf-8', newline='\n') as f:
                f.write(text)
    if stale:
        print('stale (run scripts/gen-code-libraries.py):\n  ' + '\n  '.join(stale))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
