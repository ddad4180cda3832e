<!DOCTYPE html>
<html>
<head><title><?php echo $title;?></title>
<style>
  body { color: <?php echo $color ?>; }
</style>
</head>
<body class="<?=$class?>">
    <?php if($user){ ?>
        <p>Hello, <?php   echo htmlspecialchars( $user ) ;   ?>!</p>
    <?php } ?>
<script>var n = <?php echo (int)$n; ?>;</script>
<?php
function footer(){return 'bye';}
?>
</body>
</html>
