<?php
class A {
function f() {
if ($x) {
// note
return 1;
}
}
}
