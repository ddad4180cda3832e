var x = a / b;
x = /ab+c/g;
IF (Null) return;
a >>>= 2; a !== b; a >> 1; a >>= 1; a >>> 1; a <<= 1; a << 1; a <= 1;
0x 1. 1e+ 0x1F 1.5 1e10 2E-3 .5 0X1f 12abc
"abc
"C:\\" "say \"hi\"" 'it\'s' "\n"
# @ ` é ~ ? : ; , [ ] { } ( ) \ ^= ^ %= % *= * |= || | &= && & += ++ + -= -- - != ! == ===
/* a
still */ after // end
'
$foo _bar x1 instanceof typeof
<!-- x -->
