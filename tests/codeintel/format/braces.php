<?php
if($a){foo();}else{bar();}
function add($a,$b){return $a+$b;}
class Point extends Base implements Shape{
var $x;
function move($dx){$this->x+=$dx;}
}
interface Shape{function area();}
while($i<3){$i++;}
do{$i--;}while($i>0);
for($i=0;$i<3;$i++){echo $i;}
foreach($list as $key=>$value){echo $key;}
try{risky();}catch(Exception $e){echo 'no';}
{plain();}
