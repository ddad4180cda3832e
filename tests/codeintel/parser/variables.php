<?php
$a = 1;
$a = 2;
$b = new Foo();
$c = new FOO;
/** @var Widget */
$d = make();
$e = new $className;
if ($a) {
    $a++;
}
function f()
{
    $inside = 1;
    global $g;
}
$str = "text $embedded text";
list($l1, $l2) = array(1, 2);
