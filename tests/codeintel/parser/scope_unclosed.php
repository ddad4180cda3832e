<?php // caret: 4:9
function f($p)
{
    $v = 1;
