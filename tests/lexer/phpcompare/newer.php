<?php
// Syntax that PHP 5 lacks, and forms the lexer reads otherwise on purpose:
// every difference here must be counted apart, never as a lexer difference.
#[AllowDynamicProperties]
class A {
    #[ReturnTypeWillChange]
    public function f() { return $this?->g ?? fn($x) => $x + 1_000; }
}
$n = <<<'NOW'
nowdoc $a
NOW;
$q = <<<"QQ"
quoted $a
QQ;
$m = <<<EOT
x {$b}EOT
EOT;
$e = `ls $a \` b \` $c`;
$f = <<<EOT
    flexible $a
    EOT;
