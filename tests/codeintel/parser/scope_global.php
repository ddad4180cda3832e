<?php // caret: 2:3
$a = 1;
$b = 2;
function f($p) { $in = 1; }
