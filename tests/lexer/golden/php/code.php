$a->b; $a::c; $$v; $ 1; @f(); @@g(); \x;
class Foo extends Bar, Baz { function count() {} }
E_ALL _ A1 TRUE true Null Echo ECHO pack packs spl_autoload_call abstract try public
$a-> /*c*/ b; $a->
b;
0x1g 0xg 0X1F 1e+ 1.5e3 .5.5 12abc 1. 0x
a !== b != ! && &= & *= * ++ += + === == => = >>= >> >= > ^= ^ || |= | <<= << <= <> < ? % %= / /= . .= - -- -= : , ; ( ) [ ] { } ~
cfunction old_function simplexml_load_file ABSTRACT
?> %> <?php </script> after
