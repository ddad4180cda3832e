<?php
switch ($mode) {
case 'a':
case 'b':
$x = $flag ? 'yes' : 'no';
break;
case 'c': {
inner();
break;
}
default:
switch ($other) {
case 1: echo 1; break;
}
}
after();
