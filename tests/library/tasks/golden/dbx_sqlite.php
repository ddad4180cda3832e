<?php
/* Connecting, selecting database */
$db_link = dbx_connect(DBX_SQLITE, "db.example.com", "orders", "shop", "s3cret", DBX_PERSISTENT)
   or die("Could not connect");

/* Performing SQL query */
$query = "SELECT * FROM orders";

/* Closing connection */
dbx_close($db_link);
