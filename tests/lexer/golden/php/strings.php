"Hello $name[0]->x {$obj->a['k'][1]} \x41\101\n"
"$a['k']" "{$a['k']}" "$1" "{x" "${x}" "$a->" "{$a" "\q \x" "" "\"" "$"
'it\'s \\ \n' '\'' ''
`ls $dir \`;
"open
still $x" 'open
still'
"{$a[$b[$c]]} {$a["k$x"]} {$a -> b [ 1 ] }"
