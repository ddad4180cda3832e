<?php
// Prints where PHP's own tokenizer puts comments, doc comments, strings,
// variables, inline HTML and open/close tags, as byte spans, for
// compare-php-tokens.py. Usage: php php-token-spans.php FILE...
//
// Output per file:
//   F <path>
//   S <kind> <start> <end>     a span: inline open close comment doc string var
//   X <category> <start> <end> a stretch written in syntax newer than PHP 5
//
// Spans drop the line break that PHP keeps in inline HTML, open tags and
// close tags, since the other lexer never puts line breaks into a token.

function strip_breaks(string $text, int $start, int $end, bool $lead): array
{
    while ($end > $start && ($text[$end - 1] === "\n" || $text[$end - 1] === "\r"))
        --$end;
    if ($lead)
        while ($start < $end && ($text[$start] === "\n" || $text[$start] === "\r"))
            ++$start;
    return [$start, $end];
}

function emit_spans(string $path): void
{
    $text = file_get_contents($path);
    if ($text === false) {
        fwrite(STDERR, "cannot read $path\n");
        return;
    }
    echo "F $path\n";
    $tokens = token_get_all($text);
    $n = count($tokens);
    $pos = 0;
    $offsets = [];
    foreach ($tokens as $t) {
        $offsets[] = $pos;
        $pos += strlen(is_array($t) ? $t[1] : $t);
    }
    $offsets[] = $pos;

    // Context stack: 'code' (top level or "{$" inside a string), 'dq', 'bt', 'hd'.
    $stack = [['code', 0, 0]];   // [kind, start, brace depth]
    $afterCurly = false;
    $inOffset = false;   // inside the [...] of "$name[...]" in a string
    $attrDepth = 0;
    $attrStart = 0;
    for ($i = 0; $i < $n; ++$i) {
        $t = $tokens[$i];
        $id = is_array($t) ? $t[0] : null;
        $s = is_array($t) ? $t[1] : $t;
        $a = $offsets[$i];
        $b = $offsets[$i + 1];
        $top = &$stack[count($stack) - 1];
        $inString = $top[0] !== 'code';
        $outer = count($stack) === 1;
        $wasAfterCurly = $afterCurly;
        $afterCurly = false;

        if ($attrDepth > 0) {
            if ($s === '[' || $id === T_ATTRIBUTE)
                ++$attrDepth;
            elseif ($s === ']' && --$attrDepth === 0)
                echo "X php8-attribute $attrStart $b\n";
        } elseif ($id === T_ATTRIBUTE) {
            $attrDepth = 1;
            $attrStart = $a;
        }

        if ($id === T_INLINE_HTML) {
            [$x, $y] = strip_breaks($text, $a, $b, true);
            if ($y > $x)
                echo "S inline $x $y\n";
        } elseif ($id === T_OPEN_TAG || $id === T_OPEN_TAG_WITH_ECHO) {
            echo "S open $a " . ($a + strlen(rtrim($s))) . "\n";
        } elseif ($id === T_CLOSE_TAG) {
            [$x, $y] = strip_breaks($text, $a, $b, false);
            echo "S close $x $y\n";
        } elseif ($id === T_COMMENT) {
            [$x, $y] = strip_breaks($text, $a, $b, false);
            echo "S comment $x $y\n";
        } elseif ($id === T_DOC_COMMENT) {
            echo "S doc $a $b\n";
        } elseif ($id === T_CONSTANT_ENCAPSED_STRING && !$inString) {
            if ($outer)
                echo "S string " . ($a + (($s[0] === 'b' || $s[0] === 'B') ? 1 : 0)) . " $b\n";
        } elseif ($inString && $id === null && ($s === '[' || $s === ']')) {
            $inOffset = $s === '[';
        } elseif ($id === T_VARIABLE) {
            // Inside strings only the variables of the outermost string count:
            // the other lexer reads an embedded expression as one token.
            $depth = count($stack);
            if ($outer || ($inString && $depth === 2 && !$inOffset) || ($wasAfterCurly && $depth === 3))
                echo "S var $a $b\n";
        } elseif (($s === '"' || $s === 'b"' || $s === 'B"') && $top[0] === 'dq') {
            $start = $top[1];
            array_pop($stack);
            if (count($stack) === 1)
                echo "S string $start $b\n";
        } elseif (($s === '"' || $s === 'b"' || $s === 'B"') && !$inString) {
            $stack[] = ['dq', $a + strlen($s) - 1, 0];
        } elseif ($s === '`' && $top[0] === 'bt') {
            $start = $top[1];
            array_pop($stack);
            // The other lexer lets no backslash protect a backtick.
            if (str_contains(substr($text, $start, $b - $start), '\\`'))
                echo "X backtick-escaped-backtick $start $b\n";
            if (count($stack) === 1)
                echo "S string $start $b\n";
        } elseif ($s === '`' && !$inString) {
            $stack[] = ['bt', $a, 0];
        } elseif ($id === T_START_HEREDOC) {
            $lt = strpos($s, '<<<');
            $label = str_contains($s, "'") ? 'nowdoc-label' : (str_contains($s, '"') ? 'quoted-heredoc-label' : '');
            $stack[] = ['hd', $a + $lt, 0, $label, $b];
        } elseif ($id === T_END_HEREDOC && $top[0] === 'hd') {
            $start = $top[1];
            $label = $top[3];
            $bodyStart = $top[4];
            array_pop($stack);
            if ($label !== '')
                echo "X $label $start $b\n";
            // PHP 5 wants the closing name alone at the start of its line,
            // followed by an optional ";" and the line break.
            $name = trim($s);
            $rest = substr($text, $b, 3);
            $php5End = $name === $s && ($a === 0 || $text[$a - 1] === "\n" || $text[$a - 1] === "\r")
                && preg_match('/^;?(\r|\n|$)/', $rest);
            $body = substr($text, $bodyStart, $a - $bodyStart);
            if (!$php5End)
                echo "X php73-flexible-heredoc $start $b\n";
            // The other lexer also ends a heredoc at its name when the name
            // follows an embedded variable or escape at a line's end.
            elseif (preg_match('/[^\r\n]' . preg_quote($name, '/') . ';?(\r|\n)/', $body))
                echo "X heredoc-name-inside-line $start $b\n";
            if (count($stack) === 1)
                echo "S string $start $b\n";
        } elseif ($id === T_CURLY_OPEN || $id === T_DOLLAR_OPEN_CURLY_BRACES) {
            $stack[] = ['code', $a, 0];
            $afterCurly = $id === T_CURLY_OPEN;
        } elseif (($s === '{') && count($stack) > 1 && $top[0] === 'code') {
            ++$top[2];
        } elseif (($s === '}') && count($stack) > 1 && $top[0] === 'code') {
            if ($top[2] === 0)
                array_pop($stack);
            else
                --$top[2];
        }
        unset($top);
    }
}

$files = array_slice($argv, 1);
if (count($files) === 1 && $files[0] === '-')
    $files = array_filter(array_map('rtrim', file('php://stdin')), 'strlen');
foreach ($files as $f)
    emit_spans($f);
