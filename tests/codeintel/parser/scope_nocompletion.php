<?php // caret: 2:14
function f($a, $b)
{
}
