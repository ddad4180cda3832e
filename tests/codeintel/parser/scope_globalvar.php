<?php // caret: 4:16
function f($p)
{
    global $a, $b
}
