<?php
/**
  A doc comment without stars.
    @param int $a the value
 */
function f($a) { // opens the body
    /* a block
       comment */
    $x = 1; /* after the statement */
    # a hash comment
    return $x; // the result
}
if ($a) // why
    go();
/* before */ $y = 2;
$z = call($a, // first
  $b);
/** One line. */
class C {}
