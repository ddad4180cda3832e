<?php
function a() {}
class K {
  public static function b($n = 1.5) {}
}
interface I {
  function c();
}
@@
