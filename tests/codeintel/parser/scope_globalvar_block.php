<?php // caret: 5:24
function f($p)
{
    if ($p) {
        global $wpdb, $post
    }
}
