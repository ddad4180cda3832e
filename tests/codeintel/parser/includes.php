<?php
include 'a.php';
include_once("b.php");
require $dir . '/c.php';
require_once(ABSPATH . 'd.php');
require_once dirname(__FILE__) . '/e.php';
include 'f.php' . $suffix;
