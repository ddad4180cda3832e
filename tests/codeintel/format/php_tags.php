<p><?php echo 1; ?></p>
<?php


$a = 1;
$b = 2;


?>
<?php $c = 3; ?>
