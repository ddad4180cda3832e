$s = <<<EOT
Heredoc $name {$a['k']} "q" `b` \n
EOT; 
{$a}EOT
EOT;
$t = <<< MYDELIM
text
MYDEHPV
MYDELIM;
$x = <<<XSL
HHZ
XS
XSLT
{$a}XSL
$y = <<<XS
XSL
XS
$u = <<<"X"
$v = <<<X y
$w = <<<
