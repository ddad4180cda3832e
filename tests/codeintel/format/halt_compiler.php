<?php
if($a){b();}
__halt_compiler();  raw {{ data }}
  more   raw data ?> <?php if(x){}
