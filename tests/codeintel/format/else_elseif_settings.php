<?php
if ($a) {
  one();
}
else {
  two();
}
if ($a) { one(); } elseif ($b) { two(); } else if ($c) { three(); } else { four(); }
if ($a) one(); else two();
if ($a) if ($b) one(); else two();
while ($x) if ($y) { one(); } else { two(); }
after();
