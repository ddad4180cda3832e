$s = <<<EOT
Heredoc $name {$a['k']} "q" `b` \n
EOT; 
{$a}EOT
EOT;
$t = <<< MYDELIM
text
MYDEHPV
$u = <<<"X"
$v = <<<X y
$w = <<<
