<?php
interface Shape extends Countable, ArrayAccess
{
    const SIDES = 0;
    function area();
}

/** A point. */
abstract class Point extends Base implements Shape, JsonSerializable
{
    /** The x value. */
    var $x;
    public static $count = 0, $limit = array(1, 2);
    private $widget;
    const ORIGIN = 0, UNIT = 1;

    public static function Point() {}

    function __construct($x)
    {
        $this->widget = new Widget();
        $this->x = $x;
    }

    function __destruct() {}

    abstract protected function move($dx, $dy);

    final public function reset() { $done = true; }
}

final class Leaf extends Point
{
}

class Broken extends
{
}
