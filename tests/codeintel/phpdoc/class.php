<?php
abstract class Shape
{
  function area() { @@return 0; }
}
