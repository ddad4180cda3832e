<?php
/**
 * Adds things.
 *
 * @param array $b the list
 * @var Widget
 */
function &add($a, array $b = array(1, 2), &$c = null)
{
    define('INSIDE', 1);
    return $a;
}

/** Defined at file level. */
define("OUTSIDE", 2);
define($name, 3);
define('');

function plain() {}

function newer(?int $a, string|int $b, ...$rest): ?string { $local = 1; }

function typed(Foo $foo, $bar = PHP_EOL . 'x', $baz = array('a' => array(1, 2)))
{
}
