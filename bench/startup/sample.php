<?php
/**
 * A small shop cart: the file both editors open at start-up.
 */

namespace Shop;

interface PriceSource
{
    public function priceOf(string $sku): float;
}

final class ArrayPriceSource implements PriceSource
{
    /** @var array<string, float> */
    private array $prices;

    public function __construct(array $prices)
    {
        $this->prices = $prices;
    }

    public function priceOf(string $sku): float
    {
        if (!isset($this->prices[$sku])) {
            throw new \InvalidArgumentException("Unknown item: $sku");
        }
        return $this->prices[$sku];
    }
}

class Cart implements \Countable, \IteratorAggregate
{
    const MAX_LINES = 100;

    private $lines = array();
    protected $source;
    public static $currency = 'EUR';

    public function __construct(PriceSource $source)
    {
        $this->source = $source;
    }

    public function add($sku, $quantity = 1)
    {
        if (count($this->lines) >= self::MAX_LINES && !isset($this->lines[$sku])) {
            return false;
        }
        $this->lines[$sku] = ($this->lines[$sku] ?? 0) + (int) $quantity;
        return true;
    }

    public function remove($sku)
    {
        unset($this->lines[$sku]);
    }

    public function total()
    {
        $sum = 0.0;
        foreach ($this->lines as $sku => $quantity) {
            $sum += $this->source->priceOf($sku) * $quantity;
        }
        return round($sum, 2);
    }

    public function count(): int
    {
        return array_sum($this->lines);
    }

    public function getIterator(): \Traversable
    {
        return new \ArrayIterator($this->lines);
    }
}

function format_money($amount, $currency = null)
{
    $currency = $currency ?: Cart::$currency;
    return sprintf('%s %s', number_format($amount, 2, ',', '.'), $currency);
}

$cart = new Cart(new ArrayPriceSource(['A-100' => 4.5, 'B-200' => 12.0, 'C-300' => 0.99]));
$cart->add('A-100', 2);
$cart->add('C-300', 10);
$title = 'Your cart';
?>
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title><?= htmlspecialchars($title) ?></title>
  <style>
    table.cart { border-collapse: collapse; width: 100%; }
    table.cart td, table.cart th { padding: 4px 8px; border-bottom: 1px solid #ccc; }
  </style>
  <script>
    function confirmRemove(sku) {
      return window.confirm('Remove ' + sku + ' from the cart?');
    }
  </script>
</head>
<body>
  <h1><?php echo htmlspecialchars($title); ?></h1>
  <table class="cart">
    <tr><th>Item</th><th>Quantity</th><th></th></tr>
<?php foreach ($cart as $sku => $quantity): ?>
    <tr>
      <td><?= htmlspecialchars($sku) ?></td>
      <td><?= (int) $quantity ?></td>
      <td><a href="?remove=<?= urlencode($sku) ?>" data-sku="<?= htmlspecialchars($sku) ?>" onclick="return confirmRemove(this.dataset.sku)">Remove</a></td>
    </tr>
<?php endforeach; ?>
  </table>
  <p>Total: <strong><?= format_money($cart->total()) ?></strong></p>
</body>
</html>
