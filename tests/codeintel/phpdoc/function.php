<?php
function f(&$a, $b = -1) {
  @@echo $a;
}
