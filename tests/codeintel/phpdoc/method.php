<?php
class C
{
  function m($x = 'a', $y = FALSE, $z = null)
  {
    @@return $x;
  }
}
