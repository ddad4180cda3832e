<?php // caret: 2:10
$x = new 
$y = 1;
