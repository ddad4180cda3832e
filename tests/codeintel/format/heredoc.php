<?php
$text = <<<EOT
  Dear $name,
    {$items[0]}  stays   as it is
EOT;
$raw = <<<'RAW'
if ($x) {   not code   }
RAW;
$quoted = <<<"Q"
  quoted $a
Q;
echo str_repeat(<<<EOT
x
EOT
, 2);
$multi = "first line
   second $line
third";
after( );
