<?php
$result = compute($alpha, $beta, $gamma, $delta, $epsilon, $zeta, $eta, $theta, $iota);
$query->where('a', '=', 1)->orderBy('created_at')->limit(10)->offset(20)->get();
if ($first_condition && $second_condition && $third_condition || $fourth_condition) { go(); }
$s = 'short';
