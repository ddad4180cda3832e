<html>
<head><title><?= $title ?></title></head>
<body>
<? $short = 1; ?>
<p><% $asp = 2; %></p>
<?php
function inPage() {}
?>
<script>var notPhp = 1;</script>
<?php
class Tail
{
    function cut() {
