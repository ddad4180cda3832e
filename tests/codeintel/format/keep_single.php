<?php
if ($a) one();
else two();
while ($x) $x--;
if ($a) if ($b) two();
foreach ($l as $i) for ($j = 0; $j < $i; $j++) x();
declare(ticks=1);
while (next($a));
