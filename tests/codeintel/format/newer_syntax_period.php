<?php
namespace App\Models;
use Other\Thing as Alias;
$q = $a??$b;
$r = $o?->p??null;
$v ??= 1;
$s = 2**3;
$s **= 2;
$t = foo(...$args);
function variadic(Foo ...$items) {}
$u = $a<=>$b;
$w = \Foo\Bar::baz(new \Other\Thing());
$n = 1_000_000;
$x = - -$a;
$y = + +$a;
$z = $a - -1;
$f = function ($x) use ($y) { return $x + $y; };
usort($list, function ($a, $b) { return $a <=> $b; });
$g = static fn($x) => $x * 2;
$h = $cond ? fn() => 1 : null;
