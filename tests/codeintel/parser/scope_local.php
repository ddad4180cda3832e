<?php // caret: 7:9
class A
{
    function m($p, &$q)
    {
        $v = 1;
        $w = 2;
        $v = 3;
    }
    function other() { $no = 1; }
}
