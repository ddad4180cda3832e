namespace App\Http; use Foo\Bar, \Baz as Q; use Foo\{A, B};
echo \strlen("a"), \PHP_EOL, namespace\x, Foo\BAR, \Foo\Bar::C;
new \Exception; class A extends \B\C implements \D, E\F {}
$a-> }
x \ y \\ \1 Foo\ $v\w;
