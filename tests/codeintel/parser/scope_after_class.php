<?php // caret: 6:1
class A
{
    function m() { $in = 1; }
}

class B {}
