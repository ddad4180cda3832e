<html><head><title><?php echo $title ?></title></head>
<p class="<?php echo 'a' ?>">text</p>
<?php
// one-line comment ?> inline text after a close tag in a comment
<?php
# hash comment
/**/ $a = 1; /**x*/ $b = 2; /** doc */ /**	tab doc */
/* multi
   line */ $c = 'single \' quote \\';
$d = "dq $a {$b} ${c} $d[0] $d[k] $d[$k] $e->f->g {$g['k']} \" \$x {$h->i[1]->j} $";
$e = `ls $a $b`;
$f = b'binary' . "$$g" . $$h . ${'i'};
$g = <<<EOT
body $a {$b->c} "quoted" `tick` \$not
EOT;
$h = <<<XYZ
more $a
XYZ
;
$n = ''; $o = ""; $p = "a
b $q
c";
/**
 * Doc with {@link http://example.org/ a link} and a tag.
 * @param int $x
 * @return int */
function f($x) { return $x; }
$r = 0x1F + 1.5e3 + .5; $s = "{$t["u"]}" . "{$t["$u"]}";
$v = '\\'; $w = '\n'; $x = "a\\" . 'b\\';
echo <<<EOT
EOT;
?>
<script>var s = "<?php echo addslashes($s) ?>";</script>
<?= $y ?>
<? echo 1 ?>
trailing text
<?php if ($z): ?>
  <li><?php echo $z; ?></li>
<?php endif;
$a = "[$b] $c[0] $d[$e] [$f]";
$xsl = <<<XSL
<xsl:template match="/">
HHZ
XS
XSLT
</xsl:template>
XSL;
$after = 'code again';
