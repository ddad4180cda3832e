<?php
// Writes the built-in PHP catalogue (data/php-catalogue.xml) from this
// interpreter's Reflection: functions, classes with their public methods,
// constants and fields, and the global constants, grouped by extension.
//
//   php scripts/gen-php-catalogue.php [--words FILE] [--output FILE]
//
// --words names the lexer's PHP word table, one entry per line in word-id
// order (blank lines and lines starting with "#" are skipped), either the
// lexer's own src/lexer/tables/php_words.tsv (ID, word, kind, versions as
// "4 5", follows; tab-separated) or plain text:
//   NAME [FLAGS]
// FLAGS is the entry's flag word (decimal or 0x hex; bit 16 PHP 4, bit 17
// PHP 5). Functions found there get their word id ("i") and their PHP 4
// validity ("v4"); without the table every "i" is -1 and "v4" is 0.
//
// The shipped document is made by scripts/gen-php-catalogue.sh, which loads
// every extension Debian packages for PHP 8.2 and passes the lexer's table.
//
// A function this PHP has is valid for the newest PHP the catalogue knows,
// so its "v5" is 1 even when the word table is older than the function.
// Internal functions carry no doc comments, so each description is the
// function's one-line signature. Every function of the lexer's own table
// (the tab-separated form, which tells functions from keywords) gets an
// entry: one this PHP no longer has (mysql_*, ereg*, ...) is listed with
// its name, the versions the table gives and its word id, without a
// description or parameters.

error_reporting(E_ALL);

// Command-line and engine internals that a web page never calls.
const SKIPPED_EXTENSIONS = ['readline', 'Zend OPcache'];

function fail(string $message): never
{
    fwrite(STDERR, "gen-php-catalogue: $message\n");
    exit(1);
}

function read_words(string $path): array
{
    $lines = @file($path, FILE_IGNORE_NEW_LINES);
    if ($lines === false) {
        fail("cannot read word table $path");
    }
    $words = [];
    $index = 0;
    foreach ($lines as $line) {
        $line = trim($line);
        if ($line === '' || $line[0] === '#') {
            continue;
        }
        $function = false;
        if (preg_match('/^(\d+)\t([^\t]+)\t([^\t]*)\t([^\t]*)/', $line, $m)) {
            // The lexer's table: its row ID must be the running index.
            if (intval($m[1]) !== $index) {
                fail("word table $path: row $m[1] where $index was expected");
            }
            $versions = preg_split('/\s+/', trim($m[4]));
            $flags = (in_array('4', $versions, true) ? 1 << 16 : 0)
                | (in_array('5', $versions, true) ? 1 << 17 : 0);
            $spelling = $m[2];
            $function = trim($m[3]) === 'function';
        } else {
            $parts = preg_split('/[\s,]+/', $line);
            $flags = isset($parts[1]) ? intval($parts[1], 0) : 0;
            $spelling = $parts[0];
        }
        $name = strtolower($spelling);
        // The first row of a name counts, except that a function row wins
        // over a keyword of the same name (isset, list, echo, ...): the
        // catalogue indexes functions.
        if (!isset($words[$name]) || ($function && !$words[$name][3])) {
            $words[$name] = [$index, $flags, $spelling, $function];
        }
        $index++;
    }
    return $words;
}

// Texts are plain ASCII: anything else in a default value is escaped.
function quote_string(string $s): string
{
    $out = '"';
    $len = strlen($s);
    for ($i = 0; $i < $len; $i++) {
        $c = $s[$i];
        $o = ord($c);
        $out .= match (true) {
            $c === "\n" => '\n',
            $c === "\r" => '\r',
            $c === "\t" => '\t',
            $c === "\v" => '\v',
            $c === "\0" => '\0',
            $c === '"' => '\"',
            $c === '\\' => '\\\\',
            $c === '$' => '\$',
            $o < 32 || $o > 126 => sprintf('\x%02X', $o),
            default => $c,
        };
    }
    return $out . '"';
}

function render_value(mixed $value): string
{
    if ($value === null) {
        return 'null';
    }
    if (is_bool($value)) {
        return $value ? 'true' : 'false';
    }
    if (is_int($value) || is_float($value)) {
        return var_export($value, true);
    }
    if (is_string($value)) {
        return quote_string($value);
    }
    if (is_array($value)) {
        $items = [];
        $list = array_is_list($value);
        foreach ($value as $k => $v) {
            $items[] = ($list ? '' : render_value($k) . ' => ') . render_value($v);
        }
        return '[' . implode(', ', $items) . ']';
    }
    return '...';
}

function type_text(?ReflectionType $type): string
{
    return $type === null ? 'mixed' : (string)$type;
}

function param_name(ReflectionParameter $p): string
{
    return ($p->isVariadic() ? '...' : '') . '$' . $p->getName();
}

function param_signature(ReflectionParameter $p): string
{
    $text = type_text($p->getType()) . ' ' . ($p->isPassedByReference() ? '&' : '') . param_name($p);
    try {
        if ($p->isDefaultValueAvailable()) {
            $text .= ' = ' . ($p->isDefaultValueConstant()
                ? $p->getDefaultValueConstantName()
                : render_value($p->getDefaultValue()));
        }
    } catch (Throwable) {
        // No default known: leave it out.
    }
    return $text;
}

function signature(ReflectionFunctionAbstract $f): string
{
    $type = $f->getReturnType() ?? ($f->hasTentativeReturnType() ? $f->getTentativeReturnType() : null);
    $params = array_map('param_signature', $f->getParameters());
    $text = ($type !== null ? "$type " : '') . $f->getName() . '(' . implode(', ', $params) . ')';
    if ($f instanceof ReflectionMethod && $f->isStatic()) {
        $text = "static $text";
    }
    return $text;
}

function xml_text(string $s): string
{
    return htmlspecialchars($s, ENT_NOQUOTES | ENT_XML1, 'UTF-8');
}

function description(ReflectionFunctionAbstract $f): string
{
    $doc = $f->getDocComment();
    if ($doc !== false) {
        $doc = trim(preg_replace(['#^/\*\*#', '#\*/$#', '#^\s*\* ?#m'], '', $doc));
        $doc = preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F]/', ' ', $doc);
        if ($doc !== '') {
            return $doc;
        }
    }
    return signature($f);
}

function function_body(ReflectionFunctionAbstract $f, int $index): string
{
    $out = '<n i="' . $index . '">' . xml_text($f->getName()) . '</n>';
    $out .= '<d>' . xml_text(description($f)) . '</d>';
    foreach ($f->getParameters() as $p) {
        $attrs = ($p->isOptional() ? ' o="1"' : '') . ($p->isPassedByReference() ? ' r="1"' : '');
        $out .= "<p$attrs><t>" . xml_text(type_text($p->getType())) . '</t><v>'
            . xml_text(param_name($p)) . '</v></p>';
    }
    return $out;
}

function by_name(array $items): array
{
    usort($items, fn($a, $b) => strcmp($a->getName(), $b->getName()));
    return $items;
}

$options = getopt('', ['words:', 'output:']);
$words = isset($options['words']) ? read_words($options['words']) : [];

$extensions = array_values(array_diff(get_loaded_extensions(), SKIPPED_EXTENSIONS));
sort($extensions, SORT_STRING);

$out = ["<?xml version=\"1.0\" encoding=\"utf-8\"?>", '<p>'];

// Global constants by extension.
$constants = get_defined_constants(true);
foreach ($extensions as $ext) {
    if (empty($constants[$ext])) {
        continue;
    }
    $names = array_keys($constants[$ext]);
    sort($names, SORT_STRING);
    $out[] = ' <constants ext="' . xml_text($ext) . '">';
    foreach ($names as $name) {
        $out[] = '  <k>' . xml_text($name) . '</k>';
    }
    $out[] = ' </constants>';
}

// Functions by extension; of the skipped extensions only those the word
// table names.
$listed = [];
$functionExtensions = get_loaded_extensions();
sort($functionExtensions, SORT_STRING);
foreach ($functionExtensions as $ext) {
    $skipped = in_array($ext, SKIPPED_EXTENSIONS, true);
    $functions = by_name(array_values(array_filter(
        (new ReflectionExtension($ext))->getFunctions(),
        fn($f) => !$skipped || isset($words[strtolower($f->getName())])
    )));
    if (!$functions) {
        continue;
    }
    $out[] = ' <functions ext="' . xml_text($ext) . '">';
    foreach ($functions as $f) {
        [$index, $flags] = $words[strtolower($f->getName())] ?? [-1, 0];
        $listed[strtolower($f->getName())] = true;
        $v4 = ($flags >> 16) & 1;
        $out[] = "  <f v4=\"$v4\" v5=\"1\">" . function_body($f, $index) . '</f>';
    }
    $out[] = ' </functions>';
}

// The word table's functions that this PHP does not have as functions.
$absent = [];
foreach ($words as $name => [$index, $flags, $spelling, $function]) {
    if ($function && !isset($listed[$name])) {
        $absent[] = [$index, $flags, $spelling];
    }
}
if ($absent) {
    usort($absent, fn($a, $b) => strcmp(strtolower($a[2]), strtolower($b[2])));
    // Removed functions, and words the table counts as functions that
    // PHP itself treats as language constructs.
    $out[] = ' <functions ext="not a function of PHP ' . PHP_MAJOR_VERSION . '.' . PHP_MINOR_VERSION . '">';
    foreach ($absent as [$index, $flags, $spelling]) {
        $v4 = ($flags >> 16) & 1;
        $v5 = ($flags >> 17) & 1;
        $out[] = "  <f v4=\"$v4\" v5=\"$v5\"><n i=\"$index\">" . xml_text($spelling) . '</n></f>';
    }
    $out[] = ' </functions>';
}

// Classes by extension, with the members a caller can reach.
foreach ($extensions as $ext) {
    $classes = by_name(array_values(array_filter(
        (new ReflectionExtension($ext))->getClasses(),
        fn(ReflectionClass $c) => !$c->isInterface() && !$c->isTrait()
    )));
    if (!$classes) {
        continue;
    }
    $out[] = ' <objects ext="' . xml_text($ext) . '">';
    foreach ($classes as $class) {
        $out[] = '  <o n="' . htmlspecialchars($class->getName(), ENT_QUOTES | ENT_XML1) . '">';
        $consts = by_name(array_filter($class->getReflectionConstants(), fn($c) => $c->isPublic()));
        if ($consts) {
            $out[] = '   <c>' . implode('', array_map(fn($c) => '<k>' . xml_text($c->getName()) . '</k>', $consts))
                . '</c>';
        }
        $methods = by_name($class->getMethods(ReflectionMethod::IS_PUBLIC));
        if ($methods) {
            $out[] = '   <f>';
            foreach ($methods as $m) {
                $out[] = '    <m' . ($m->isStatic() ? ' s="1"' : '') . '>' . function_body($m, -1) . '</m>';
            }
            $out[] = '   </f>';
        }
        $props = by_name($class->getProperties(ReflectionProperty::IS_PUBLIC));
        if ($props) {
            $out[] = '   <v>' . implode('', array_map(
                fn($p) => '<x' . ($p->isStatic() ? ' s="1"' : '') . '>' . xml_text($p->getName()) . '</x>',
                $props
            )) . '</v>';
        }
        $out[] = '  </o>';
    }
    $out[] = ' </objects>';
}

$out[] = '</p>';
$document = implode("\n", $out) . "\n";

if (isset($options['output'])) {
    $tmp = $options['output'] . '.tmp';
    if (file_put_contents($tmp, $document) === false || !rename($tmp, $options['output'])) {
        @unlink($tmp);
        fail('cannot write ' . $options['output']);
    }
} else {
    echo $document;
}
