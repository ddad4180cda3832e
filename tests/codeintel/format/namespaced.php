<?php
namespace App\Model;
use Foo\{A, B};
use function strlen;
class Node extends \Exception implements \Countable {
  public function visit(?Node $next, int|float $n = 1): ?Node { return $next; }
  public function path(): string { return __FILE__ . ':' . __LINE__ . __CLASS__ . __FUNCTION__ . __METHOD__ . __DIR__ . __NAMESPACE__; }
}
$g = function () use ($x): int { return (string) $x . (int)$y . (array) $z; };
switch ($a) { case 1: $f = fn(?int $v): ?int => $v; break; }
echo \strlen(namespace\x), $a ? $b : $c;
