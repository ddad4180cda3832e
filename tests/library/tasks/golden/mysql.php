<?php
/* Connecting, selecting database */
$db_link = mysql_connect("db.example.com", "shop", "s3cret");
if (!$db_link) {
   die("Could not connect: " . mysql_error());
}
mysql_select_db("orders") or die("Could not select database");

/* Performing SQL query */
$query = "SELECT * FROM orders";

/* Closing connection */
mysql_close($db_link);
