/**
 * Text {@link a
 b} more
 * @param int $x
 * {@see y} and @return
 */ /** @param on opener */
/**/ /**x */ /* a
 b */ # hash
// a ?> b
