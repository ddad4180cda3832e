<?php
if ($a):
echo 1;
elseif ($b):
echo 2;
else:
echo 3;
endif;
foreach ($items as $item):
echo $item;
endforeach;
while ($i < 3):
$i++;
endwhile;
for ($i = 0; $i < 3; $i++):
echo $i;
endfor;
switch ($x):
case 1:
echo 'one';
break;
endswitch;
?>
<ul>
<?php foreach ($rows as $row): ?>
  <li><?php echo $row; ?></li>
<?php endforeach; ?>
</ul>
<?php if ($show): ?><b>shown</b><?php else: ?><i>hidden</i><?php endif; ?>
