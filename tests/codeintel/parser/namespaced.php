<?php
namespace App\Http;

use Psr\Log\LoggerInterface;
use function count;
use const PHP_EOL;
use App\{Model, View};

final class Node extends \Exception implements \Countable, \IteratorAggregate
{
    private const LIMIT = 10;
    protected const int DEPTH = 2;
    public const int|string MIXED = 1, OTHER = 2;
    private ?LoggerInterface $log = null;
    protected static array $cache = [];
    public readonly \App\Clock $clock;

    public function __construct(private Store $store, $x = 1) {}

    public function visit(\Throwable $e, ?Node $next, int|float $n = 1, \Closure ...$more): ?Node
    {
        return \strlen("a") ? $next : null;
    }

    public function count(): int { return 0; }
}

trait Greets
{
    protected function hello(string $name): string { return "hi $name"; }
}

enum Suit: string implements HasLabel
{
    use Greets;
    case Hearts = 'H';
    case Spades = 'S';

    public function label(): string { return $this->name; }
}

class Client implements A, \Psr\Http\Client\ClientInterface
{
    use Greets, \App\Other { hello as protected greet; }

    function send() {}
}
