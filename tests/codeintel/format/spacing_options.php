<?php
$a=-1;$b = $c-1;$d = -$e+(-1);
$x = array (1,2,array( 3 ));
$y = ! $z;$w = !empty( $v );
$r = @file( $path );
$n = (int) $s . 'x' . $t;
function &ref(&$p, $q = null) { foreach ($p as &$v) {} return $p; }
$t = $a ? $b : $c;
for(;;) { break; }
$o = new Foo( ) ;
$m = $obj -> method ( $arg ) [ 0 ];
$k = Foo :: BAR;
$i ++; -- $j;
$s = $a.$b;
$cmp = $a==$b&&$c!==$d||$e<=$f;
if ($a AND $b OR $c XOR $d) {}
$l = list($p, $q) = $pair;
IF ($A) { ECHO TRUE; RETURN NULL; }
echo INT, STRING, __LINE__;
