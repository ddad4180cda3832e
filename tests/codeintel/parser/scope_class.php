<?php // caret: 5:5
class A extends B
{
    function m() {}
    
    var $f;
}
class C {}
