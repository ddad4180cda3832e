<?php
namespace Shop {
    class Cart
    {
        public function total(int $qty, float $price = 1.5, ?string $c = null): float
        {
            @@return $qty * $price;
        }
    }
}
